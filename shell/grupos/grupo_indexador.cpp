/*
 * Builds the indexing panel and answers what the operator does in its fields. The constructor
 * creates the controls in position order and then applies the places worked out by
 * EmpilharIndexador; ConstruirGrupoIndexador afterwards fills them from the open package's rows. A
 * handler receives just the control that fired: it reaches the neighbours by position through
 * ComponenteIrmao and tells edits apart mainly by their mask, so creation order and masks decide
 * behaviour. Options and results are shared through the glo globals, which must be set before the
 * panel is built. Handlers may open messages or rebuild the screen, hence the QPointer tests after
 * such calls.
 */
#include "shell/grupos/grupo_indexador.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <memory>

#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/texto.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untCriptografia.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/untValidacoes.h"
#include "platform/ui/mask_edit.h"
#include "shell/avisar_assistente.h"
#include "shell/globais.h"
#include "shell/grupos/acessos_indexador.h"
#include "shell/grupos/configurar_pdv.h"
#include "shell/grupos/grupo_paginador.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/grupos/verificar_indexador.h"
#include "shell/validar_tela.h"
#include "workflow/atendimento.h"
#include "workflow/estado_conexao.h"
#include "workflow/lista_acessos.h"
#include "workflow/lista_documentos.h"
#include "workflow/operador.h"
#include "workflow/pacote_aberto.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/telas.h"
#include "workflow/untZaltorFuncoes.h"
#include "workflow/visao_assistente.h"

using namespace indexador;
namespace m = mascaras_indexador;

namespace {

// Dynamic property with an integer that ties controls together: an access edit holds its add
// button's position, the button holds the edit's, and the keypad buttons are looked up by it.
const char* const kTag = "Tag";

std::string texto(const ui::MaskEdit* e) { return e ? e->maskedText().toStdString() : std::string(); }

// A null object and one without the property both give 0, so 0 cannot be told from "not set".
int tag(const QObject* o) { return o ? o->property(kTag).toInt() : 0; }

// Null when the position is out of range, empty or holds a control of another type; a wrong
// position therefore shows up as a null pointer, not as a bad cast.
template <class T>
T* irmao(const QObject* Controle, int Posicao) {
  return qobject_cast<T*>(ComponenteIrmao(Controle, Posicao));
}

// An add button: the access edit its Tag names, the IMEI edit and the list.
void incluirAcessoClick(QObject* botao) {
  // The button's Tag selects the first or the second access edit, so both add buttons share this
  // code together with the one IMEI edit and the one list.
  IncluirAcessoClick({irmao<QLineEdit>(botao, tag(botao)), irmao<QLineEdit>(botao, edtIMEI),
                      irmao<QPlainTextEdit>(botao, memListaAcessos)});
}

void verificarClick(QObject* botao) {
  VerificarClick({irmao<QLineEdit>(botao, edtAcesso), irmao<QLineEdit>(botao, edtCpfCnpj),
                  irmao<QLineEdit>(botao, edtProtocolo), irmao<QAbstractButton>(botao, btnVerificar),
                  irmao<QPlainTextEdit>(botao, memListaAcessos), irmao<QLabel>(botao, lblMensagem),
                  irmao<QLineEdit>(botao, edtCodigoAgente), irmao<QComboBox>(botao, cbxListaPDV),
                  irmao<QAbstractButton>(botao, btnStatusInspecao)});
}

// isVisible is also false while a parent is hidden, so focar does nothing on a panel that is not
// on screen yet.
bool podeFocar(const QWidget* w) { return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }

void focar(QWidget* w) {
  if (podeFocar(w)) w->setFocus(Qt::OtherFocusReason);
}

// Empties an edit, as the handlers do after they took its value.
void esvaziar(ui::MaskEdit* e) {
  if (e) e->setMaskedText(QString());
}

bool inspecao() { return ModoInspecao(gloInspecaoOnline, gloEtapa); }

// A database step of a handler: a failure shows its message and ends the program.
void exigirBanco(const std::string& r) {
  // Database steps report by text: exactly "True" is success, and whatever else comes back is
  // passed on as the failure message.
  if (r != "True") FalhaFatalBancoAssistente("Indexador", r);
}

// The open package row for a handler's write: nothing to write without one (a message says so).
bool pacoteParaGravar(std::int64_t& id) {
  const std::string r = LerPacoteAberto(id);
  // This result must be tested before exigirBanco, which would treat it as a failure and end the
  // program. The id is meant for use only when the function returns true.
  if (r == kSemPacoteAberto) {
    AvisarAssistente(r);
    return false;
  }
  exigirBanco(r);
  return true;
}

// Writes one text column of the open package row, while the connection holds.
void gravarColuna(const char* coluna, const std::string& valor) {
  // True means the write must not go on; the typed value then stays in the edit and the row is
  // left as it was.
  if (VerificarConexao()) return;
  std::int64_t id = 0;
  if (!pacoteParaGravar(id)) return;
  // The column name enters the statement as it stands, so pass fixed names only; the value goes
  // through TextoSQL. For "pac_rg" and package 7 the result is UPDATE tab_pacotes SET pac_rg =
  // (the value) WHERE pac_id = 7.
  exigirBanco(AlterarPacote(std::string("UPDATE tab_pacotes SET ") + coluna + " = " + TextoSQL(valor) +
                            " WHERE pac_id = " + std::to_string(id)));
}

QIcon glifo(const char* nome) {
  const BibliotecaCompanheira zlt02(kArquivoZlt02);
  return GlifoBotao(LerBitmapZlt02(zlt02, nome), 2);
}

// Routes an edit's events to the shared handlers.
class EventosEdit : public QObject {
 public:
  // Being a child of the edit, the filter is deleted with it and needs no other owner.
  EventosEdit(ui::MaskEdit* edit, unsigned eventos) : QObject(edit), edit_(edit), eventos_(eventos) {}

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (objeto != edit_) return false;
    switch (evento->type()) {
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(evento);
        bool descartar = false;
        // EditKeyDown gets the key by reference and sets it to 0 to have it discarded.
        if (eventos_ & evKeyDown) {
          int tecla = k->key();
          EditKeyDown(edit_, tecla, static_cast<int>(k->modifiers()));
          descartar = tecla == 0;
        }
        // The character of the key still arrives when the key itself was discarded.
        if ((eventos_ & evKeyPress) && k->text().size() == 1) {
          // Only keys that produce exactly one character come here. Enter does, as "\r", which is
          // what EditKeyPress waits for; arrow keys have no text and skip this step.
          char16_t c = k->text()[0].unicode();
          QPointer<QObject> vivo(edit_);
          EditKeyPress(edit_, c);
          // EditKeyPress can click a button whose handler destroys the edit, and this filter with
          // it. Returning true at once avoids touching members and stops the delivery of the key
          // to a deleted widget.
          if (!vivo) return true;
          descartar = descartar || c == 0;
        }
        return descartar;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        if (eventos_ & evMouseActivate) return EditMouseActivate(edit_, static_cast<QMouseEvent*>(evento)->button());
        return false;
      case QEvent::MouseButtonRelease:
        // The right button's release is swallowed like its press; this comes before the evClick
        // test so that a right click does not select the text.
        if ((eventos_ & evMouseActivate) && static_cast<QMouseEvent*>(evento)->button() == Qt::RightButton) return true;
        // Queued so that the selection is made after the line edit has finished with the release,
        // which could otherwise undo it. With the edit as context, the call is dropped if the edit
        // is deleted meanwhile.
        if (eventos_ & evClick)
          QMetaObject::invokeMethod(
              edit_, [e = edit_] { EditClick(e); }, Qt::QueuedConnection);
        return false;
      default:
        return false;
    }
  }

 private:
  ui::MaskEdit* edit_;
  unsigned eventos_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The access list

TListaAcessos::TListaAcessos(QWidget* parent) : QPlainTextEdit(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    // If ListaAcessosChange rewrites the text, textChanged fires again inside the handler; the
    // counter makes that inner signal return at once instead of recursing.
    if (mudando_ > 0) return;
    ++mudando_;
    ListaAcessosChange(this);
    --mudando_;
  });
}

// An empty list gives one empty line, not zero lines, so the size of the result alone does not
// tell whether there are accesses.
QStringList TListaAcessos::Linhas() const { return toPlainText().split(QLatin1Char('\n')); }

// Backspace, Enter and the arrows carry no printable character, so they go straight to the base
// class without the check.
void TListaAcessos::keyPressEvent(QKeyEvent* evento) {
  // A paste is checked in the list's own insert path (insertFromMimeData), whatever key or mouse
  // action asked for it; a typed character is checked here.
  if (evento->text().size() == 1 && evento->text()[0].isPrint() && !ListaAcessosKeyPress(this, evento->text()[0]))
    return;
  QPlainTextEdit::keyPressEvent(evento);
}

void TListaAcessos::focusOutEvent(QFocusEvent* evento) {
  QPlainTextEdit::focusOutEvent(evento);
  // Opening a popup or switching to another window is not leaving the field: the focus comes back
  // afterwards, so the exit handling must not run on a half-typed list.
  if (evento->reason() == Qt::PopupFocusReason || evento->reason() == Qt::ActiveWindowFocusReason) return;
  ListaAcessosExit(this);
}

void TListaAcessos::contextMenuEvent(QContextMenuEvent* evento) { evento->accept(); }

// Answers only whether there is text at all; its content is judged in insertFromMimeData, where a
// refusal can be explained to the operator.
bool TListaAcessos::canInsertFromMimeData(const QMimeData* origem) const { return origem && origem->hasText(); }

void TListaAcessos::insertFromMimeData(const QMimeData* origem) {
  if (!origem || !origem->hasText()) return;
  // A refused paste is dropped whole, with no part of it inserted. The message waits for the next
  // turn of the event loop, so it does not open in the middle of the paste or drop, and it is
  // cancelled if the list is gone by then.
  if (!ColagemAcessosPermitida(origem->text().toStdString())) {
    QTimer::singleShot(0, this, [] { AvisarAssistente(MensagemColagemAcessos(gloParametrosIndexador.CaptionMsisdn)); });
    return;
  }
  QPlainTextEdit::insertFromMimeData(origem);
}

// ---------------------------------------------------------------------------------------------
// The panel

TGrupoIndexador::TGrupoIndexador(QWidget* Container) : QFrame(Container) {
  setObjectName(QStringLiteral("pnlIndexador"));
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(false);
  if (Container) setGeometry(Container->rect());
  // A new panel starts with no look-up done and no inspection approved, whatever the previous one
  // left in these globals.
  gloIrregularidadesConsultadas = false;
  gloInspecaoAprovada = false;
  // The order matters: aplicarPilha measures and places the controls without null tests, so all
  // positions must already be filled.
  criarControles();
  aplicarPilha();
}

// The entries are QPointers, so a control that has been destroyed reads as null, just like a
// position out of range.
QWidget* TGrupoIndexador::Componente(int p) const {
  return p >= 0 && p < kQuantidadeControles ? componentes_[static_cast<std::size_t>(p)].data() : nullptr;
}
ui::MaskEdit* TGrupoIndexador::Edit(int p) const { return qobject_cast<ui::MaskEdit*>(Componente(p)); }
QLabel* TGrupoIndexador::Rotulo(int p) const { return qobject_cast<QLabel*>(Componente(p)); }
QAbstractButton* TGrupoIndexador::Botao(int p) const { return qobject_cast<QAbstractButton*>(Componente(p)); }
QSpinBox* TGrupoIndexador::Quantidade() const { return qobject_cast<QSpinBox*>(Componente(spnQuantidade)); }
TListaAcessos* TGrupoIndexador::ListaAcessos() const {
  return qobject_cast<TListaAcessos*>(Componente(memListaAcessos));
}
QComboBox* TGrupoIndexador::ListaPDV() const { return qobject_cast<QComboBox*>(Componente(cbxListaPDV)); }

// Searches the direct children of the keypad and returns the first with this Tag; null when there
// is no keypad or no match.
QAbstractButton* TGrupoIndexador::BotaoTeclado(int Tag) const {
  const QWidget* teclado = Teclado();
  if (!teclado) return nullptr;
  for (QAbstractButton* b : teclado->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
    if (tag(b) == Tag) return b;
  return nullptr;
}

namespace {

// Creates the panel's controls in their positions' order, each hidden under its object name:
// labels, mask edits with their events, and picture buttons.
class FabricaControles {
 public:
  // Keeps a reference to the panel's own array, so the factory must not outlive the panel;
  // criarControles uses it as a local.
  FabricaControles(QWidget* Painel, std::array<QPointer<QWidget>, kQuantidadeControles>& Componentes)
      : painel_(Painel), componentes_(Componentes) {}

  QWidget* Painel() const { return painel_; }

  template <typename W>
  W* guardar(W* w, const char* nome) {
    w->setObjectName(QString::fromLatin1(nome));
    w->hide();
    // The position is simply the count of calls so far. An added, dropped or moved call shifts the
    // controls after it away from the constants the handlers use.
    componentes_[static_cast<std::size_t>(n_++)] = w;
    return w;
  }
  QLabel* rotulo(const std::string& t, const char* nome) {
    auto* l = new QLabel(QString::fromStdString(t), painel_);
    l->adjustSize();
    return guardar(l, nome);
  }
  ui::MaskEdit* edit(const char* mascara, const char* nome, unsigned eventos) {
    auto* e = new ui::MaskEdit(painel_);
    e->resize(150, e->sizeHint().height());
    e->setSelectAllOnEntry(true);
    // A null mask leaves the edit without one, and the handlers that recognise edits by mask then
    // pass it by.
    if (mascara) e->setEditMask(QString::fromLatin1(mascara));
    guardar(e, nome);
    // Linked last, when the mask is set and the position filled, so that setup fires no handler
    // and later handlers can identify the edit.
    LigarEventosEdit(e, eventos);
    return e;
  }
  QPushButton* botao(const char* figura, const char* nome) {
    auto* b = new QPushButton(painel_);
    b->setIcon(glifo(figura));
    return guardar(b, nome);
  }

 private:
  QWidget* painel_;
  std::array<QPointer<QWidget>, kQuantidadeControles>& componentes_;
  int n_ = 0;
};

constexpr unsigned kEventosComuns = evChange | evClick | evMouseActivate;

// 0, 1: the quantity sold.
void criarQuantidade(FabricaControles& f, TGrupoIndexador* painel, const std::string& caption) {
  // With caption "X" and a maximum of 5 the label reads "X(s) Vendido(s) (Max. 5)"; a blank
  // caption gives an empty label.
  f.rotulo(
      Aparar(caption).empty() ? std::string() : caption + "(s) Vendido(s) (Max. " + std::to_string(gloQtdMaxAcesso) + ")",
      "lblQuantidade");
  auto* spin = new QSpinBox(painel);
  spin->resize(150, spin->sizeHint().height());
  {
    const QSignalBlocker bloqueio(spin);
    spin->setMinimum(1);
    // At least 1, so the range stays valid when gloQtdMaxAcesso is 0. The box starts at its
    // maximum: a limit of 5 gives the range 1 to 5 with 5 shown.
    spin->setMaximum(std::max(1, gloQtdMaxAcesso));
    spin->setValue(spin->maximum());
  }
  if (auto* linha = spin->findChild<QLineEdit*>()) {
    linha->setReadOnly(true);  // the buttons only
    // Room for the digits of the maximum: 10 gives two characters.
    linha->setMaxLength(static_cast<int>(std::to_string(spin->maximum()).size()));
  }
  spin->setContextMenuPolicy(Qt::NoContextMenu);
  f.guardar(spin, "spnQuantidade");
  // valueChanged fires for the program's changes too; the operator's steps come as edits.
  QObject::connect(spin, &QSpinBox::valueChanged, painel, [painel] { painel->QuantidadeChange(); });
}

// An access edit (its Enter presses the add button that follows it) and that button.
void criarAcesso(FabricaControles& f, const std::string& rotulo, const char* nomeRotulo, const char* nomeEdit,
                 const char* nomeBotao, unsigned eventos, int posicaoEdit, int posicaoBotao) {
  f.rotulo(rotulo, nomeRotulo);
  auto* acesso = f.edit(m::kAcesso, nomeEdit, eventos | kEventosComuns);
  // The two Tags point at each other: for the first access the edit holds btnIncluirAcesso and the
  // button holds edtAcesso. incluirAcesso follows one and incluirAcessoClick the other; a wrong
  // position makes the cast there give null.
  acesso->setProperty(kTag, posicaoBotao);
  auto* incluir = f.botao("db_register16_hd", nomeBotao);
  incluir->setProperty(kTag, posicaoEdit);
  // Captures the button alone, because the factory no longer exists when the click comes.
  QObject::connect(incluir, &QPushButton::clicked, f.Painel(), [incluir] { incluirAcessoClick(incluir); });
}

// 5 to 15: CPF or CNPJ, RG (its exit writes pac_rg), the protocol with its verify button, the
// access list and the IMEI.
void criarCliente(FabricaControles& f, const std::string& caption) {
  // "F" selects the CPF mask and any other value the CNPJ mask. EditChange and EditExit go by that
  // mask, so gloTipoPessoa has to be right before the panel is built.
  const bool pessoaFisica = gloTipoPessoa == "F";
  f.rotulo(pessoaFisica ? "CPF" : "CNPJ", "lblCpfCnpj");
  f.edit(pessoaFisica ? m::kCpf : m::kCnpj, "edtCpfCnpj", evExit | kEventosComuns);

  f.rotulo("RG", "lblRG");
  f.edit(m::kRG, "edtRG", evExit | kEventosComuns);

  f.rotulo("Protocolo Origem", "lblProtocolo");
  // evKeyPress is what makes Enter in this field press the verify button, through EditKeyPress.
  f.edit(m::kProtocolo, "edtProtocolo", evKeyPress | kEventosComuns);
  auto* verificar = f.botao("db_find16_hd", "btnVerificar");
  QObject::connect(verificar, &QPushButton::clicked, f.Painel(), [verificar] { verificarClick(verificar); });

  // Caption "X" with IMEI in use gives "X(s)|IMEI(s)", the same access|IMEI form the list's lines
  // have.
  std::string legendaLista = caption;
  if (!Aparar(caption).empty()) legendaLista += "(s)";
  if (gloUsaIMEI) legendaLista += "|IMEI(s)";
  f.rotulo(legendaLista, "lblListaAcessos");
  auto* lista = new TListaAcessos(f.Painel());
  lista->resize(200, lista->height());
  f.guardar(lista, "memListaAcessos");

  f.rotulo("IMEI", "lblIMEI");
  f.edit(m::kIMEI, "edtIMEI", evKeyDown | evKeyPress | evExit | kEventosComuns);
}

// 16: the message label.
void criarMensagem(FabricaControles& f) {
  auto* mensagem = new QLabel(f.Painel());
  mensagem->resize(340, 250);
  QFont fonte = mensagem->font();
  fonte.setBold(true);
  fonte.setPointSize(12);
  mensagem->setFont(fonte);
  mensagem->setStyleSheet(QStringLiteral("color: red;"));
  mensagem->setAlignment(Qt::AlignCenter);
  mensagem->setWordWrap(true);
  f.guardar(mensagem, "lblMensagem");
}

// 17 to 20: the agent, retailer or distributor code and the list of points of sale.
void criarCanal(FabricaControles& f) {
  const std::string& canal = gloTipoCanal;
  // Another channel gives a null mask, which edit() takes as no mask, and both labels of this
  // group stay empty.
  const char* mascaraAgente = canal == "A"   ? m::kAgenteA
                              : canal == "V" ? m::kAgenteV
                              : canal == "D" ? m::kAgenteD
                              : canal == "X" ? m::kAgenteX
                                             : nullptr;
  f.rotulo(canal == "A"   ? "Código de Agente Credenciado"
           : canal == "V" ? "Código de Varejista"
           : canal == "D" ? "Código do Distribuidor"
           : canal == "X" ? "Código do Distribuidor/Varejista/Agente"
                          : "",
           "lblCodigoAgente");
  f.edit(mascaraAgente, "edtCodigoAgente", evKeyPress | evExit | kEventosComuns);

  f.rotulo(canal == "V"   ? "Lista de Promotores"
           : canal == "D" ? "Lista de PDVs"
           : canal == "X" ? "Lista de PDVs/Promotores"
                          : "",
           "lblListaPDV");
  // Not editable until a look-up of channel "X" makes it so (TornarListaPDVEditavel).
  auto* pdvs = new QComboBox(f.Painel());
  // Once the list becomes editable, text typed into it is not added as an entry.
  pdvs->setInsertPolicy(QComboBox::NoInsert);
  pdvs->setItemDelegate(new QStyledItemDelegate(pdvs));
  pdvs->setContextMenuPolicy(Qt::NoContextMenu);
  f.guardar(pdvs, "cbxListaPDV");
}

// 21 to 23: the promotional code and the inspection status button.
void criarPromocao(FabricaControles& f) {
  f.rotulo("Promoção", "lblPromocao");
  auto* promocao = f.edit(m::kPromocao, "edtPromocao", evKeyPress | evExit | kEventosComuns);
  // Starts from the global, so a rebuilt panel shows the code entered before; EditExit stores it
  // back there.
  promocao->setMaskedText(QString::fromStdString(gloCodigoPromocao));

  auto* status = f.botao("report", "btnStatusInspecao");
  status->resize(120, 21);
}

// 24 to 27: the operator's point of sale, its code typed in upper case.
void criarPdvOperador(FabricaControles& f) {
  f.rotulo("Código PDV", "lblCodPDV");
  // Created without a mask, so EditChange knows this edit by its object name; renaming it would
  // cut off the point-of-sale look-up.
  auto* codPDV = f.edit(nullptr, "edtCodPDV", evClick | evChange | evMouseActivate);
  // textEdited comes only from the operator's typing, so the setText below does not call this
  // again. setText also sends the cursor to the end, hence the saved position.
  QObject::connect(codPDV, &QLineEdit::textEdited, codPDV, [codPDV](const QString& t) {
    const QString maiusculo = t.toUpper();
    if (maiusculo == t) return;
    const int cursor = codPDV->cursorPosition();
    codPDV->setText(maiusculo);
    codPDV->setCursorPosition(cursor);
  });
  f.rotulo("Nome PDV", "lblNomePDV");
  auto* nomePDV = f.edit(nullptr, "edtNomePDV", evClick | evMouseActivate);
  QFont negrito = nomePDV->font();
  negrito.setBold(true);
  nomePDV->setFont(negrito);
  nomePDV->setReadOnly(true);
  nomePDV->setStyleSheet(QStringLiteral("background-color: silver;"));
}

}  // namespace

void TGrupoIndexador::criarControles() {
  const std::string& caption = gloParametrosIndexador.CaptionMsisdn;
  FabricaControles f(this, componentes_);
  // The calls from here to the keypad must keep this order, since guardar numbers the controls as
  // they come, from 0 here to 31 for the keypad.
  criarQuantidade(f, this, caption);
  // 2, 3, 4: the access and its add button.
  criarAcesso(f, " " + caption + " " + gloLabelCompAcesso, "lblAcesso", "edtAcesso", "btnIncluirAcesso",
              evKeyDown | evKeyPress | evExit, edtAcesso, btnIncluirAcesso);
  criarCliente(f, caption);
  criarMensagem(f);
  criarCanal(f);
  criarPromocao(f);
  criarPdvOperador(f);
  // 28, 29, 30: the second access and its add button.
  criarAcesso(f, " " + caption + " " + gloLabelCompAcesso2, "lblAcesso2", "edtAcesso2", "btnIncluirAcesso2",
              evKeyPress | evExit, edtAcesso2, btnIncluirAcesso2);
  // 31: the keypad of the kiosk layout.
  f.guardar(MontarTecladoNumerico(this, 600, 55), "pnlTeclado");
}

// Collects the request's options and some real measurements, lets EmpilharIndexador compute the
// whole layout as data, and then only applies it. The panel must already have its final size,
// which the constructor takes from the container.
void TGrupoIndexador::aplicarPilha() {
  DadosEmpilhamento d;
  d.TipoOperacao = gloTipoOperacao;
  d.TipoCanal = gloTipoCanal;
  d.UsaIMEI = gloUsaIMEI;
  d.ExigeAcesso = gloExigeAcesso;
  d.ExigeAcesso2 = gloExigeAcesso2;
  d.ExigeCpfCnpj = gloExigeCpfCnpj;
  d.ExigeRG = gloExigeRG;
  d.ExigeProtocolo = gloExigeProtocolo;
  d.ExigePdvDig = gloExigePdvDig;
  d.ExigePdvCom = gloExigePdvCom;
  d.ExigeCodPromocao = gloExigeCodPromocao;
  d.InspecaoOnline = gloInspecaoOnline;
  d.Etapa = gloEtapa;
  d.VisualizaWeb = gloParametrosIndexador.VisualizaWeb;
  d.ValidaPDV = gloParametrosIndexador.ValidaPDV;
  d.LayoutQuiosque = gloParametrosIndexador.LayoutQuiosque;
  d.LarguraPainel = width();
  d.AlturaPainel = height();
  // Measured on the created controls, so the layout follows the font in use; the access edit's
  // height stands for the edits in general.
  d.AlturaRotulo = Rotulo(lblAcesso)->sizeHint().height();
  d.AlturaRotuloLista = Rotulo(lblListaAcessos)->sizeHint().height();
  d.AlturaEdit = Edit(edtAcesso)->height();
  pilha_ = EmpilharIndexador(d);

  for (int p = 0; p < kQuantidadeControles; ++p) {
    QWidget* w = Componente(p);
    const LugarControle& l = pilha_.Controles[static_cast<std::size_t>(p)];
    const bool rotulo = qobject_cast<QLabel*>(w) && p != lblMensagem;
    // A negative width or height keeps the control's own size: -1 leaves an edit at the 150 pixels
    // it was created with, while 0 is taken literally. Labels use the size their text needs,
    // except the message label, whose box is fixed and wraps.
    const int largura = rotulo ? w->sizeHint().width() : (l.Width >= 0 ? l.Width : w->width());
    const int altura = rotulo ? w->sizeHint().height() : (l.Height >= 0 ? l.Height : w->height());
    w->setGeometry(l.Left, l.Top, largura, altura);
    w->setEnabled(l.Habilitado);
    w->setVisible(l.Visivel);
  }
  if (!pilha_.LegendaVerificar.empty()) Botao(btnVerificar)->setText(QString::fromStdString(pilha_.LegendaVerificar));
  if (!pilha_.LegendaStatusInspecao.empty())
    Botao(btnStatusInspecao)->setText(QString::fromStdString(pilha_.LegendaStatusInspecao));
  {
    QSpinBox* spin = Quantidade();
    // Without the blocker, a raised minimum could change the value and run QuantidadeChange, and
    // with it the list's exit handling, while the panel is still being built.
    const QSignalBlocker bloqueio(spin);
    // Capped because a minimum above the maximum would make the spin box raise its maximum: a
    // wanted minimum of 5 with a maximum of 3 becomes 3.
    spin->setMinimum(std::min(pilha_.QuantidadeMinima, spin->maximum()));
    spin->setSingleStep(pilha_.IntervaloQuantidade);
  }
  // The signals were blocked, so the resulting value is copied to gloQuantidade by hand.
  QuantidadeMostrada();
  // Its change handler shows the operator's point-of-sale name.
  if (gloParametrosIndexador.ValidaPDV > 0) Edit(edtCodPDV)->setMaskedText(QString::fromStdString(gloCodigoPDV));
  // Links neighbouring pairs: an order of 3, 6, 8 joins 3 to 6 and 6 to 8. An order with fewer
  // than two entries links nothing.
  for (std::size_t i = 1; i < pilha_.OrdemTab.size(); ++i)
    QWidget::setTabOrder(Componente(pilha_.OrdemTab[i - 1]), Componente(pilha_.OrdemTab[i]));
  if (pilha_.Foco >= 0) Componente(pilha_.Foco)->setFocus(Qt::OtherFocusReason);
}

void TGrupoIndexador::CarregarPacoteAberto() {
  QPointer<TGrupoIndexador> vivo(this);
  // vivo is tested after the call because the connection check may let the panel be destroyed
  // before it returns.
  if (VerificarConexao() || !vivo) return;
  auto consulta = CriarQueryDB("qryIndexador");
  std::string r;
  ConsultarDB(nullptr, "SELECT * FROM tab_pacotes WHERE pac_owner = " + DonoSQL() + " AND pac_status = -1",
              gloArquivoLog, gloNomeDB, ChaveDados, consulta.get(), r);
  exigirBanco(r);
  consulta->first();
  // With no open package the panel stays as the constructor left it.
  if (consulta->eof()) return;
  // Copied out now, because the same query object is used again below for the accesses and then no
  // longer holds this row.
  const std::int64_t id = consulta->fieldByName("pac_id").asLargeInt();
  Edit(edtCpfCnpj)->setMaskedText(QString::fromStdString(consulta->fieldByName("pac_cpfcnpj").asString()));
  Edit(edtCodigoAgente)->setMaskedText(QString::fromStdString(consulta->fieldByName("pac_pdv").asString()));
  // Filling the CPF or CNPJ edit runs EditChange, which reports and empties a complete but invalid
  // number. Such a message can outlast the panel, so vivo is tested before the connection check
  // and again after it.
  if (!vivo || VerificarConexao() || !vivo) return;
  ConsultarDB(nullptr, "SELECT * FROM tab_acessos WHERE pac_id = " + std::to_string(id), gloArquivoLog, gloNomeDB,
              ChaveDados, consulta.get(), r);
  exigirBanco(r);
  QStringList linhas;
  for (consulta->first(); !consulta->eof(); consulta->next()) {
    const std::string acesso = consulta->fieldByName("ace_acesso").asString();
    const std::string imei = consulta->fieldByName("ace_imei").asString();
    // Access "1" with IMEI "2" becomes the line "1|2"; with an empty IMEI it is just "1".
    linhas << QString::fromStdString(imei.empty() ? acesso : acesso + "|" + imei);
  }
  // The stored accesses' count; a package without accesses keeps the maximum.
  if (!linhas.isEmpty()) {
    // Unblocked, setValue would run ListaAcessosExit on a list that is not filled yet. The box
    // also holds the count to its range: 7 stored accesses with a maximum of 5 show 5.
    const QSignalBlocker bloqueio(Quantidade());
    Quantidade()->setValue(static_cast<int>(linhas.size()));
    QuantidadeMostrada();
  }
  // Set after the quantity, because the new text runs ListaAcessosChange and the list limits
  // itself to gloQuantidade.
  ListaAcessos()->setPlainText(linhas.join(QLatin1Char('\n')));
}

void TGrupoIndexador::QuantidadeMostrada() {
  // The list limits itself to gloQuantidade: a value the program put in the shown box is the
  // quantity too. A hidden box leaves the request's quantity alone.
  if (pilha_.Controles[spnQuantidade].Visivel) gloQuantidade = Quantidade()->value();
}

void TGrupoIndexador::QuantidadeChange() {
  // Stored first, so that the list's exit handling below already works with the new quantity.
  gloQuantidade = Quantidade()->value();
  ListaAcessosExit(ListaAcessos());
}

void AcrescentarEntradasPDV(QComboBox* Lista, const QStringList& Entradas) {
  if (!Lista) return;
  // Must be read before the entries are added, since adding can change the selection. A choice
  // already made is kept.
  const bool semEscolha = Lista->currentIndex() < 0;
  // Adding to an empty list selects its first entry by itself.
  Lista->addItems(Entradas);
  if (semEscolha) Lista->setCurrentIndex(-1);
}

void TornarListaPDVEditavel(QComboBox* Lista) {
  if (!Lista) return;
  Lista->setInsertPolicy(QComboBox::NoInsert);
  Lista->setEditable(true);
  Lista->setEnabled(true);
}

TGrupoIndexador* GrupoIndexadorAtual() {
  // Null when there is no wizard view or when its group 0 is another kind of panel.
  return gloVisaoAssistente ? qobject_cast<TGrupoIndexador*>(gloVisaoAssistente->ControleGrupo(0)) : nullptr;
}

QWidget* ConstruirGrupoIndexador(const TGrupo&, int, QWidget* Container) {
  auto* painel = new TGrupoIndexador(Container);
  // Loading can show messages during which the panel is destroyed; the caller then gets null
  // instead of a dangling pointer.
  QPointer<TGrupoIndexador> vivo(painel);
  painel->CarregarPacoteAberto();
  return vivo.data();
}

// Must run before the constructor, which reads captions and layout options from
// gloParametrosIndexador. It copies, so a later change of the globals does not reach a panel
// already built.
void AtualizarParametrosIndexador() {
  ParametrosIndexador& p = gloParametrosIndexador;
  p.CaptionMsisdn = gloCaptionMsisdn;
  p.MensagemMsisdn = gloMensagemMsisdn;
  p.ListaDDD = gloListaDDD;
  p.VisualizaWeb = gloVisualizaWeb;
  p.ValidaPDV = gloValidaPDV;
  p.LayoutQuiosque = gloLayoutQuiosque;
}

void InstalarGrupoIndexador() {
  gloConstrutoresGrupo()["INDEXADOR"] = [](const TGrupo& Grupo, int Indice, QWidget* Container) {
    // Done at each build and not at registration, so every new panel gets the values the globals
    // hold at that moment.
    AtualizarParametrosIndexador();
    return ConstruirGrupoIndexador(Grupo, Indice, Container);
  };
}

// ---------------------------------------------------------------------------------------------
// Shared edit handlers

QWidget* ComponentePainel(QWidget* Painel, int Posicao) {
  if (auto* painel = qobject_cast<TGrupoIndexador*>(Painel)) return painel->Componente(Posicao);
  if (!Painel || Posicao < 0) return nullptr;
  // Other panels have no position table, so the order of their direct child widgets counts. An
  // inserted child, or one moved by raise or lower, shifts the positions there.
  const QList<QWidget*> filhos = Painel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  return Posicao < filhos.size() ? filhos[Posicao] : nullptr;
}

QWidget* ComponenteIrmao(const QObject* Controle, int Posicao) {
  // The control's direct parent is taken as the panel; a control nested in an inner frame would
  // find only that frame's children.
  return ComponentePainel(Controle ? qobject_cast<QWidget*>(Controle->parent()) : nullptr, Posicao);
}

namespace {

ui::MaskEdit* irmaoEdit(const QObject* c, int p) { return qobject_cast<ui::MaskEdit*>(ComponenteIrmao(c, p)); }

// Compares the whole mask text, so edits with the same mask are treated alike; this is how the
// second access edit shares the rules of the first.
bool mascara(const ui::MaskEdit* e, const char* m) { return e->editMask() == QLatin1String(m); }

// Clicks the add button named by the access edit's Tag, then empties it and the IMEI edit.
void incluirAcesso(ui::MaskEdit* edit, ui::MaskEdit* imei) {
  QPointer<ui::MaskEdit> vivo(edit);
  // click() runs the button's handler before it returns, and that handler reads both edits, so
  // they can be emptied only afterwards. They are emptied whatever the handler did with the line.
  if (auto* b = qobject_cast<QAbstractButton*>(ComponenteIrmao(edit, tag(edit)))) b->click();
  if (!vivo) return;
  esvaziar(edit);
  esvaziar(imei);
}

void cpfCnpjMudou(ui::MaskEdit* e, bool cpf) {
  const std::string t = texto(e);
  // Only a complete number is checked: after ten digits of a CPF nothing happens, the eleventh
  // brings ValidarCPF. Blanks or separators in the text also keep it from being checked.
  if (static_cast<int>(t.size()) == (cpf ? 11 : 14) && SomenteDigitos(t)) {
    std::string r;
    if (cpf)
      ValidarCPF(t, r);
    else
      ValidarCNPJ(t, r);
    // The validators answer "True" or "False"; any other text means the check itself failed, which
    // ends the program.
    if (r != "True" && r != "False") FalhaFatalBancoAssistente("EditChange", r);
    if (r == "False") {
      AvisarAssistente(cpf ? "CPF Inválido!" : "CNPJ Inválido!");
      // Emptying fires EditChange once more, but the empty text fails the test above, so there is
      // no second message.
      esvaziar(e);
      focar(e);
    }
  }
}

}  // namespace

void EditKeyDown(QObject* Sender, int& Key, int Shift) {
  auto* e = qobject_cast<ui::MaskEdit*>(Sender);
  if (!e) return;
  const QString atual = e->maskedText();
  // Closes the gaps before the key is applied: "12 34" becomes "1234". It stands before the mask
  // test and so works for whichever edit is sent here.
  if (atual.contains(QLatin1Char(' '))) {
    QString semBrancos = atual;
    semBrancos.remove(QLatin1Char(' '));
    e->setMaskedText(semBrancos);
  }
  if (!mascara(e, m::kAcesso) && !mascara(e, m::kIMEI)) return;
  (void)Shift;  // digits of the main keys and of the numeric keypad alike
  const bool digito = Key >= Qt::Key_0 && Key <= Qt::Key_9;
  const bool permitida = digito || Key == Qt::Key_Backspace || Key == Qt::Key_Delete || Key == Qt::Key_Return ||
                         Key == Qt::Key_Enter || Key == Qt::Key_Tab || Key == Qt::Key_Backtab;
  // 0 tells the event filter to discard the key. Letters, arrows and Home go this way, and so does
  // Ctrl+V, since the modifiers are not looked at.
  if (!permitida) Key = 0;
}

void EditKeyPress(QObject* Sender, char16_t& Key) {
  auto* e = qobject_cast<ui::MaskEdit*>(Sender);
  // Only Enter has an effect here; other characters pass unchanged, because Key is never set to 0.
  if (!e || Key != u'\r') return;
  if (mascara(e, m::kAcesso)) {
    const std::string acesso = texto(e);
    // An access is complete at ten characters; with nine, Enter does nothing and the focus stays.
    if (acesso.size() != 10) return;
    auto* imei = irmaoEdit(e, edtIMEI);
    auto* lista = ComponenteIrmao(e, memListaAcessos);
    // isHidden tells whether the control itself was hidden by the layout, even while the whole
    // panel is off screen, where isVisible would be false for each control.
    const bool imeiOculto = !imei || imei->isHidden();
    // The line is added when an IMEI has been typed, or when the layout hides the IMEI edit and
    // shows the list. Otherwise Enter leads on to the IMEI edit, and focar does nothing if that
    // one is hidden.
    if ((imei && !Aparar(texto(imei)).empty()) || (imeiOculto && lista && !lista->isHidden())) {
      QPointer<ui::MaskEdit> vivo(e);
      incluirAcesso(e, imei);
      if (vivo) focar(e);
    } else {
      focar(imei);
    }
  } else if (mascara(e, m::kIMEI)) {
    if (Aparar(texto(e)).empty()) return;
    auto* acesso = irmaoEdit(e, edtAcesso);
    // An IMEI goes with the first access edit. If that holds ten characters, the pair is added and
    // the focus moves on to the CPF or CNPJ; if not, it goes back to the access.
    if (acesso && texto(acesso).size() == 10) {
      QPointer<ui::MaskEdit> vivo(e);
      incluirAcesso(acesso, e);
      if (vivo) focar(ComponenteIrmao(e, edtCpfCnpj));
    } else {
      focar(acesso);
    }
  } else if (mascara(e, m::kProtocolo)) {
    if (auto* b = qobject_cast<QAbstractButton*>(ComponenteIrmao(e, btnVerificar))) b->click();
  }
}

void EditChange(QObject* Sender) {
  auto* e = qobject_cast<ui::MaskEdit*>(Sender);
  if (!e) return;
  const bool cpf = mascara(e, m::kCpf), cnpj = mascara(e, m::kCnpj);
  if (cpf || cnpj) cpfCnpjMudou(e, cpf);
  if (cpf || cnpj || mascara(e, m::kProtocolo)) {
    // What was looked up belongs to the old number: changing the document or the protocol discards
    // the message, the document count and the irregularities result, and in inspection mode the
    // approval as well.
    if (OperacaoAdicional(gloTipoOperacao)) {
      if (auto* l = qobject_cast<QLabel*>(ComponenteIrmao(e, lblMensagem))) l->clear();
      gloQtdDocumentos = 0;
      gloIrregularidadesConsultadas = false;
    }
    if (inspecao()) gloInspecaoAprovada = false;
    return;
  }
  if (e->objectName() == QLatin1String("edtCodPDV")) {
    const std::string t = e->maskedText().toStdString();
    const std::string aparado = Aparar(t);
    auto* nome = irmaoEdit(e, edtNomePDV);
    // A full four-character code that differs from the current one starts ConfigurarPDV, if
    // validation is on. With "AB12" current, "AB1" clears the name, "AB12" shows gloNomePDV and
    // "CD34" calls ConfigurarPDV.
    if (gloParametrosIndexador.ValidaPDV > 0 && aparado != gloCodigoPDV && !aparado.empty() && t.size() == 4) {
      ConfigurarPDV();
    } else if (nome) {
      nome->setMaskedText(t == gloCodigoPDV ? QString::fromStdString(gloNomePDV) : QString());
    }
  }
}

void EditExit(QObject* Sender) {
  auto* e = qobject_cast<ui::MaskEdit*>(Sender);
  if (!e) return;
  if (mascara(e, m::kAcesso) || mascara(e, m::kIMEI)) {
    // The mouse pressed on the add button that this Enter would click: the button takes the focus
    // at the press and adds the line itself when the press is released. Adding it here as well
    // would leave that click an emptied field to refuse.
    const int botao = mascara(e, m::kAcesso) ? tag(e) : btnIncluirAcesso;
    if ((QGuiApplication::mouseButtons() & Qt::LeftButton) && QApplication::focusWidget() != nullptr &&
        QApplication::focusWidget() == ComponenteIrmao(e, botao))
      return;
    // Leaving the field counts as Enter, so a complete access is added or the focus goes on to the
    // IMEI without the key being pressed.
    char16_t enter = u'\r';
    EditKeyPress(e, enter);
    return;
  }
  if (mascara(e, m::kCpf) && gloTipoPessoa == "F") {
    const std::string t = texto(e);
    // A partial CPF, 1 to 10 characters, is dropped; an empty one is left alone. Nothing is
    // written to the package row in this branch.
    if (!t.empty() && t.size() <= 10) esvaziar(e);
    return;
  }
  if (mascara(e, m::kCnpj) && gloTipoPessoa == "J") {
    const std::string t = texto(e);
    // From 1 to 13 characters the edit is emptied and the row keeps its earlier value. A full CNPJ
    // is written, and so is an empty one, which clears the column.
    if (!t.empty() && t.size() <= 13) {
      esvaziar(e);
      return;
    }
    gravarColuna("pac_cpfcnpj", t);
    return;
  }
  if (mascara(e, m::kRG)) {
    gravarColuna("pac_rg", Aparar(texto(e)));
    return;
  }
  if (mascara(e, m::kAgenteA)) {
    const std::string t = Aparar(texto(e));
    // A blank code is refused with the message and not written, so the row keeps what it had.
    if (t.empty()) {
      AvisarAssistente("O Atributo \"Código do Agente Credenciado\" é de preenchimento obrigatório.");
      return;
    }
    gravarColuna("pac_pdv", texto(e));
    return;
  }
  if (mascara(e, m::kPromocao)) {
    // The global is set first and holds the new code even when gravarColuna stops for want of a
    // connection or an open package.
    gloCodigoPromocao = Aparar(texto(e));
    gravarColuna("pac_codigo_auxiliar", gloCodigoPromocao);
    return;
  }
  // The page-count edits of the page-count screen: the edit's Tag is its document's line.
  if (mascara(e, m::kPaginas))
    if (auto* grupo = qobject_cast<TGrupoPaginador*>(e->parentWidget())) EditExitContagemPaginas(grupo, tag(e));
}

void EditClick(QObject* Sender) {
  if (auto* e = qobject_cast<ui::MaskEdit*>(Sender)) e->selectAll();
}

bool EditMouseActivate(QObject* Sender, int Botao) {
  if (!qobject_cast<ui::MaskEdit*>(Sender)) return false;
  return Botao == Qt::RightButton;
}

// Call it once per edit: a second call would add another filter and further connections, and each
// handler would run twice.
void LigarEventosEdit(ui::MaskEdit* Edit, unsigned Eventos) {
  if (!Edit) return;
  Edit->setContextMenuPolicy(Qt::NoContextMenu);
  Edit->installEventFilter(new EventosEdit(Edit, Eventos));
  if (Eventos & evChange) QObject::connect(Edit, &QLineEdit::textChanged, Edit, [Edit] { EditChange(Edit); });
  if (Eventos & evExit) {
    // A handler's dialog or focus change does not run the exit again while it runs.
    auto emCurso = std::make_shared<bool>(false);
    // The flag belongs to this one edit and is held by the connection. It matters because EditExit
    // can open a message or move the focus, which makes the edit report an exit again.
    QObject::connect(Edit, &ui::MaskEdit::exited, Edit, [Edit, emCurso] {
      if (*emCurso) return;
      *emCurso = true;
      QPointer<ui::MaskEdit> vivo(Edit);
      EditExit(Edit);
      // If the handler destroyed the edit, there is no later exit to allow, so the flag is left
      // alone.
      if (vivo) *emCurso = false;
    });
  }
}
