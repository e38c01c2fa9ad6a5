#pragma once
// The mass-scan screen ("DIGMASSA"): the feeder scans a whole stack, both sides of each sheet,
// into one folder per sheet (gloDiretorioTemp + "dmp_" + sheet + "/", front page 1, back page 2);
// "F&inalizar Digitalização" turns every sheet into a package row waiting to be indexed
// (status -2, "Falta Indexar.") and leaves one open row for the next request.
#include <QFrame>
#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "workflow/digitalizacao_massa.h"

class QLabel;
struct TGrupo;
namespace ui {
class TLMDButton;
}

inline const char* const kCaptionDigitalizarMassa = "&Digitalizar";
inline const char* const kCaptionRedigitalizarMassa = "Re&digitalizar";
inline const char* const kCaptionDigitalizandoMassa = "Digitalizando...";
inline const char* const kCaptionFinalizarMassa = "F&inalizar Digitalização";
inline const char* const kPrefixoPastaMassa = "dmp_";

// The screen's panel; its components in order: title, status label, "&Digitalizar",
// "F&inalizar Digitalização".
class TPainelDigMassa : public QFrame {
 public:
  explicit TPainelDigMassa(QWidget* Container);
  QLabel* lblTitulo = nullptr;
  QLabel* lblStatus = nullptr;
  ui::TLMDButton* btnDigitalizar = nullptr;
  ui::TLMDButton* btnFinalizar = nullptr;
  // The station's first page to scan as the build read it; none when there was no page.
  std::optional<DocumentoDigMassa> Documento;
};

// The feeder run's acquisition object: its tag is the sheet number, its owner the panel.
class TLoteDigMassa : public QObject {
 public:
  explicit TLoteDigMassa(TPainelDigMassa* Painel) : QObject(Painel), painel_(Painel) {}
  TPainelDigMassa* Painel() const { return painel_; }
  int Tag = 1;
  // Why the run stopped at a page it could not write; empty while every page was written.
  std::string Falha;

 private:
  TPainelDigMassa* painel_;
};

// The builder of the "DIGMASSA" group: reads this station's first page to scan into the panel and
// builds the panel into Container. nullptr when the scan-server connection had been lost (the wizard
// restarted).
QWidget* MontarGrupoDigMassa(const TGrupo& Grupo, int Indice, QWidget* Container);

void DigitalizarMassaClick(TPainelDigMassa* Painel);
// Once per page the feeder delivers. False when the page could not be written (Sender->Falha
// says why): the feeder run stops there.
bool DigMassaAcquireBitmap(TLoteDigMassa* Sender, const QImage& Bitmap);
void FinalizarDigMassaClick(TPainelDigMassa* Painel);

// The sheet folders of gloDiretorioTemp (names starting with "dmp_"), in sheet order: dmp_2
// before dmp_10. Full paths, each ending in "/".
std::vector<std::string> PastasDigMassa();

// Puts the "DIGMASSA" builder into the wizard's table of group builders.
void InstalarGrupoDigitalizacaoMassa();
