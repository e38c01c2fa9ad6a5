#pragma once
// The progress window: a small borderless window with a text and a progress bar that long
// operations (start-up, loading the rules, building and sending packages, web look-ups) show while
// they run. One at a time, user-interface thread only.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;

// The progress window is shown (read by the tray icon, which stays quiet meanwhile).
inline bool gloAguardeAtivo = false;

class TJanelaProgresso : public QWidget {
 public:
  static constexpr int kLargura = 425;
  static constexpr int kAltura = 120;

  TJanelaProgresso(QWidget* owner, const std::string& texto);

  // Callers reach the controls by position: 0 the text, 1 the bar (0 to 100, hidden until a caller
  // shows it), 2 the background picture.
  QWidget* componente(int indice) const;
  QLabel* rotulo() const { return rotulo_; }
  QProgressBar* barra() const { return barra_; }
  QLabel* fundo() const { return fundo_; }

 private:
  QLabel* rotulo_ = nullptr;
  QProgressBar* barra_ = nullptr;
  QLabel* fundo_ = nullptr;
};

// Hands in the reader of the background picture, called each time a window opens; a null image,
// or no reader, leaves the window without a picture. The program hands in the image library's
// picture (InstalarFundoProgresso, foundation/ui/fundo_progresso.h).
void DefinirFundoProgresso(std::function<QImage()> Leitor);
bool FundoProgressoDefinido();

// The progress window on screen, or null (also once its owner has taken it down with itself).
inline QPointer<TJanelaProgresso> JanelaProgresso;

// Opens the progress window with the text and lets it paint before returning. A window still open
// from an earlier call is closed first.
void MostrarProgresso(QWidget* Owner, const std::string& Texto);

// Closes the progress window, if any; gloAguardeAtivo is cleared in every case.
void FecharProgresso();

// Replaces the text of the open progress window and, when Posicao is 0 or more, moves its bar;
// then draws the window at once when either changed, and lets pending events run. Does nothing
// while no progress window is open.
void AtualizarProgresso(const std::string& Texto, int Posicao = -1);

// The same for one step of a quick series (the lines of the rules script, one after another): the
// label takes every text, but the window is drawn again, with pending events let run, only when
// kIntervaloSerieMs have passed since the series last drew it, and always for the series' first
// and last step. Each drawing costs more than a step: one per step would make the series slower
// than its work, while the operator still sees the count move in order.
inline constexpr int kIntervaloSerieMs = 40;
void AtualizarProgressoEmSerie(const std::string& Texto, bool Primeiro, bool Ultimo);

// A text with Windows line breaks as a Qt text.
QString TextoQt(const std::string& texto);
