#pragma once
// The access list of the index-data screen and the handlers of its add buttons. The list mirrors
// the tab_acessos rows of this station's open package: every add and every exit from the list
// writes them again.
#include <QPlainTextEdit>
#include <string>

class QLineEdit;

// The access list: one access a line, or the access, "|" and the IMEI. Typing lets through the
// digits and "|" only; a paste by any route (keys, the selection's middle click, a drop) holding
// anything but digits and line breaks inserts nothing and leaves the clipboard as it was; lines
// are cut to their allowed length as they change; leaving the list (not for a popup or another
// window) runs ListaAcessosExit.
class TListaAcessos : public QPlainTextEdit {
 public:
  explicit TListaAcessos(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* Evento) override;
  void focusOutEvent(QFocusEvent* Evento) override;
  bool canInsertFromMimeData(const QMimeData* Origem) const override;
  void insertFromMimeData(const QMimeData* Origem) override;

 private:
  int cortando_ = 0;
};

// The list's lines (an empty list is one empty line), and the list set to lines without running
// its change handler.
std::vector<std::string> LinhasLista(const QPlainTextEdit* Lista);
void DefinirLinhasLista(QPlainTextEdit* Lista, const std::vector<std::string>& Linhas);

// ListaAcessosKeyPress: whether a typed character may reach the list.
bool ListaAcessosKeyPress(QPlainTextEdit* Lista, QChar Caractere);
// The paste check of the list's insert path: false (and the operator told, once the paste has
// returned) when the text may not go in.
bool ListaAcessosColagem(QPlainTextEdit* Lista, const std::string& Texto);
// ListaAcessosChange: every line cut to its allowed length.
void ListaAcessosChange(QPlainTextEdit* Lista);
// ListaAcessosExit: the list cleaned and every tab_acessos row of the open package written again
// from it. Without an open package the operator is told and nothing changes.
void ListaAcessosExit(QPlainTextEdit* Lista);

// The controls an add button works on: the access edit its Tag names, the IMEI edit and the list.
struct ControlesAcesso {
  QLineEdit* Acesso = nullptr;
  QLineEdit* IMEI = nullptr;
  QPlainTextEdit* Lista = nullptr;
};
// IncluirAcessoClick: adds the typed access (and IMEI) to the list and to tab_acessos.
void IncluirAcessoClick(const ControlesAcesso& Controles);

// The message of a paste refused, and of an add or exit without an open package.
std::string MensagemColagemAcessos(const std::string& CaptionMsisdn);
extern const char* const kSemPacoteAberto;
