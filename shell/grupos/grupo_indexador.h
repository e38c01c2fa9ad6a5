#pragma once
// The index-data group "INDEXADOR": the panel on which the operator types the customer's index
// data for the open package (accesses and IMEIs, CPF or CNPJ, RG, protocol, agent code, list of
// points of sale, promotional code, the operator's point of sale), and the handlers of its edits.
//
// The panel's 32 controls are created in a fixed order and found by their position
// (workflow/empilhar_indexador.h names them); the screen validation and the handlers of the
// access-list, point-of-sale and verify modules reach them through TGrupoIndexador::Componente.
// The panel calls those modules' handlers (shell/grupos/acessos_indexador.h,
// shell/grupos/verificar_indexador.h, shell/grupos/configurar_pdv.h) with its controls.
//
// The edit handlers (EditKeyDown ... EditMouseActivate) are shared with the page-count and the
// mass-indexing groups: they act by the edit's mask and find its sibling controls by position in
// the edit's parent (for a panel other than TGrupoIndexador: its direct child widgets in creation
// order). LigarEventosEdit attaches them to an edit of any panel. The keypad is the page-count
// screen's (MontarTecladoNumerico and TecladoClick, shell/grupos/grupo_paginador.h).
#include <QFrame>
#include <QPlainTextEdit>
#include <QPointer>
#include <array>
#include <string>

#include "workflow/empilhar_indexador.h"
#include "workflow/lista_documentos.h"  // gloQtdDocumentos

class QAbstractButton;
class QComboBox;
class QLabel;
class QSpinBox;
struct TGrupo;
namespace ui {
class MaskEdit;
}

// Parameters of the station the group reads (the shell fills them from the parameter row before
// each build and each validation).
struct ParametrosIndexador {
  std::string CaptionMsisdn;   // par_caption_msisdn: the word for an access
  std::string MensagemMsisdn;  // par_msg_msisdn
  std::string ListaDDD;        // par_ddd
  bool VisualizaWeb = false;   // par_visualiza_web
  int ValidaPDV = 0;           // par_valida_pdv
  bool LayoutQuiosque = false;
};
inline ParametrosIndexador gloParametrosIndexador;

// Values of the group and of the verify button.
inline std::string gloCodigoPromocao;               // the last promotional code typed
inline bool gloIrregularidadesConsultadas = false;  // the irregular documents were listed
inline bool gloInspecaoAprovada = false;            // the verify button's inspection said yes

// The masks by which the handlers tell the edits apart.
namespace mascaras_indexador {
inline const char* const kAcesso = "(99)9999-9999;0;_";
inline const char* const kCpf = "999.999.999-99;0;_";
inline const char* const kCnpj = "99.999.999/9999-99;0;_";
inline const char* const kRG = "99999999999999999999;0;_";
inline const char* const kProtocolo = "99999999999;0;_";
inline const char* const kIMEI = "999999999999999;0;_";
inline const char* const kAgenteA = ">aaaaaaaaaaaaaaaaaaaa;1;_";
inline const char* const kAgenteV = ">aa999.99999;1;_";
inline const char* const kAgenteD = ">aaa99.99999;1;_";
inline const char* const kAgenteX = ">cccccccccccccccccccc;1;_";
inline const char* const kPromocao = ">aaaaaaaaaaaaaaa;1;_";
inline const char* const kPaginas = "99;0;_";  // page-count edits of the page-count screen
}  // namespace mascaras_indexador

// The access list (position 13): a multi-line edit whose key, change and exit events go to the
// access-list handlers (shell/grupos/acessos_indexador.h).
class TListaAcessos : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TListaAcessos(QWidget* parent);
  // The lines as the list holds them (an empty list is one empty line).
  QStringList Linhas() const;

 protected:
  void keyPressEvent(QKeyEvent* evento) override;
  void focusOutEvent(QFocusEvent* evento) override;
  void contextMenuEvent(QContextMenuEvent* evento) override;
  // Every paste (keys, the selection's middle click, a drop) passes here: a text holding anything
  // but digits and line breaks inserts nothing, the clipboard stays as it was and the operator is
  // told once the paste has returned.
  bool canInsertFromMimeData(const QMimeData* origem) const override;
  void insertFromMimeData(const QMimeData* origem) override;

 private:
  int mudando_ = 0;
};

class TGrupoIndexador : public QFrame {
  Q_OBJECT
 public:
  // Builds the panel inside Container from the current request and gloParametrosIndexador:
  // creates the 32 controls, stacks them and gives the focus. Does not read the database.
  explicit TGrupoIndexador(QWidget* Container);

  // The preload from the open package row: CPF or CNPJ, agent code and the stored accesses.
  void CarregarPacoteAberto();

  // The control at that position (0 to 31); nullptr outside.
  QWidget* Componente(int Posicao) const;
  ui::MaskEdit* Edit(int Posicao) const;  // nullptr when that control is not a mask edit
  QLabel* Rotulo(int Posicao) const;
  QAbstractButton* Botao(int Posicao) const;
  QSpinBox* Quantidade() const;
  TListaAcessos* ListaAcessos() const;
  QComboBox* ListaPDV() const;
  QWidget* Teclado() const { return Componente(indexador::pnlTeclado); }
  // The keypad's buttons: digits 0 to 9, then BackSpace.
  QAbstractButton* BotaoTeclado(int Tag) const;
  const Empilhamento& Pilha() const { return pilha_; }

  // The spin edit's change (the operator's only: a value set by the program does not call it).
  void QuantidadeChange();
  // A value the program set in the shown spin edit becomes gloQuantidade, without the list's exit.
  void QuantidadeMostrada();

 private:
  void criarControles();
  void aplicarPilha();

  std::array<QPointer<QWidget>, indexador::kQuantidadeControles> componentes_{};
  Empilhamento pilha_;
};

// The point-of-sale list (position 20). The look-up appends the service's entries and leaves the
// choice to the operator: a list that had no selected entry still has none afterwards.
void AcrescentarEntradasPDV(QComboBox* Lista, const QStringList& Entradas);
// "Editable" (after a look-up of channel "X"): the operator may type a point of sale the service
// does not know; the typed text stays typed (Enter never turns it into an entry), so the
// validation creates it on the service. The list is enabled.
void TornarListaPDVEditavel(QComboBox* Lista);

// The panel of the shown screen's first group when it is an index-data panel, else nullptr.
TGrupoIndexador* GrupoIndexadorAtual();

// The group builder for type "INDEXADOR" (see MontarGrupo).
QWidget* ConstruirGrupoIndexador(const TGrupo& Grupo, int Indice, QWidget* Container);
// Puts into the table of group builders the builder of type "INDEXADOR", which reads the
// station's parameters afresh (AtualizarParametrosIndexador) before it builds the panel.
void InstalarGrupoIndexador();
// The parameters the index-data group reads (gloParametrosIndexador), from the parameter row of
// this run.
void AtualizarParametrosIndexador();

// ---- Edit handlers. Sender is the edit (or the keypad button); a sender that is not a mask
// edit is left alone.
// Key filter of the access and IMEI edits; sets Key to 0 to discard the key.
void EditKeyDown(QObject* Sender, int& Key, int Shift);
// Enter moves the work on; sets Key to 0 to discard the character.
void EditKeyPress(QObject* Sender, char16_t& Key);
void EditChange(QObject* Sender);
void EditExit(QObject* Sender);
void EditClick(QObject* Sender);
// Answers true when the activation is refused and the click discarded (the right button).
bool EditMouseActivate(QObject* Sender, int Botao);

// Which of the handlers an edit gets.
enum EventoEdit : unsigned {
  evKeyDown = 1,
  evKeyPress = 2,
  evChange = 4,
  evExit = 8,
  evClick = 16,
  evMouseActivate = 32,
};
// Attaches the handlers named in Eventos to the edit, and an empty context menu.
void LigarEventosEdit(ui::MaskEdit* Edit, unsigned Eventos);
// The sibling of a control by its position in the control's parent (see above); nullptr outside.
QWidget* ComponenteIrmao(const QObject* Controle, int Posicao);
