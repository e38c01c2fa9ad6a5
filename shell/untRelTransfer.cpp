/*
 * Collects the transfer report's filter in a modal window and hands it to a search followed by a
 * preview, or to an export. FormCreate builds the controls once from the constructor, and FormShow
 * only adjusts colours when the window appears. Leaving a masked field runs its check, which warns
 * and returns the user to the field when the content is refused. Both actions read the controls
 * through Filtro and use Focar to go to the field the search or export reports. Errors of a
 * preview are gathered in errosRelatorio and shown later by TimerTimer.
 */
#include "shell/untRelTransfer.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "foundation/companion_zlt02.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untDialog.h"
#include "foundation/untValidacoes.h"
#include "platform/ui/mask_edit.h"
#include "shell/globais.h"
#include "shell/rel_transfer_planilha.h"
#include "shell/untZaltor.h"
#include "workflow/validar_ddd.h"

namespace {

// The size is adjusted last because it depends on the text and the bold font; measured earlier,
// the label could cut its caption.
QLabel* rotulo(QWidget* pai, const char* nome, const std::string& texto, int x, int y) {
  auto* l = new QLabel(QString::fromStdString(texto), pai);
  l->setObjectName(QString::fromLatin1(nome));
  QFont f(QStringLiteral("Verdana"));
  f.setBold(true);
  f.setPointSize(8);
  l->setFont(f);
  l->move(x, y);
  l->adjustSize();
  return l;
}

// The list is not editable, so its current text can only be one of the added items, which is what
// Filtro relies on.
QComboBox* lista(QWidget* pai, const char* nome, int x, int y) {
  auto* c = new QComboBox(pai);
  c->setObjectName(QString::fromLatin1(nome));
  c->setEditable(false);
  c->setGeometry(x, y, 191, 21);
  return c;
}

// The mask has three parts separated by semicolons: the pattern, whether literal characters stay
// in the text (1) or are left out (0), and the blank character.
ui::MaskEdit* mascara(QWidget* pai, const char* nome, const std::string& m, int x, int y) {
  auto* e = new ui::MaskEdit(pai);
  e->setObjectName(QString::fromLatin1(nome));
  e->setGeometry(x, y, 191, 21);
  e->setEditMask(QString::fromStdString(m));
  e->setSelectAllOnEntry(true);
  return e;
}

std::string texto(const ui::MaskEdit* e) { return e->maskedText().toStdString(); }

// The fixed column at x = 315 starts 12 pixels after the input fields, which end at 112 + 191 =
// 303. Only the height on the form varies.
QPushButton* botao(QWidget* pai, const BibliotecaCompanheira& zlt02, const char* nome, const char* texto,
                   const char* glifo, int y) {
  auto* b = new QPushButton(QString::fromUtf8(texto), pai);
  b->setObjectName(QString::fromLatin1(nome));
  b->setGeometry(315, y, 175, 29);
  AplicarGlifoBotao(b, zlt02, glifo, 1);  // the report's pictures hold one glyph each
  return b;
}

}  // namespace

TfrmRelTransfer::TfrmRelTransfer(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmRelTransfer"));
  setWindowTitle(QStringLiteral("Relatório de Transferência - Parâmetros"));
  // Only the title is requested, without a system menu or close button, so the window is left
  // through btnSair or the Esc key that QDialog handles.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(kLargura, kAltura);
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  // The timer repeats by nature; TimerTimer stops it on its first tick, which makes each start
  // from btnVisualizarClick a single delay of half a second.
  Timer.setSingleShot(false);
  Timer.setInterval(500);
  connect(&Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
  // This must come after setFixedSize above, because FormCreate may set a smaller height for some
  // clients and the full size would otherwise overwrite it.
  FormCreate();
}

void TfrmRelTransfer::FormCreate() {
  // The pictures are copied into the controls, so the library is freed once the window is built.
  const BibliotecaCompanheira zlt02(kArquivoZlt02);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 0, kLargura, 60);
  Panel1->setAutoFillBackground(true);
  Image2 = new QLabel(Panel1);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(2, 2, 177, 54);
  Image2->setAlignment(Qt::AlignCenter);
  Image2->setCursor(Qt::PointingHandCursor);
  const QImage logo = LerBitmapZlt02(zlt02, "logo-zaltor2");
  if (!logo.isNull()) Image2->setPixmap(QPixmap::fromImage(logo));

  gpbFiltro = new QGroupBox(this);
  gpbFiltro->setObjectName(QStringLiteral("gpbFiltro"));
  gpbFiltro->setGeometry(6, 60, 505, 231);

  lblStatus = rotulo(gpbFiltro, "lblStatus", "Status:", 10, 15);
  cbxStatus = lista(gpbFiltro, "cbxStatus", 112, 14);
  cbxStatus->addItems({QStringLiteral("Todos"), QStringLiteral("Pendentes"), QStringLiteral("Enviados")});
  Label1 = rotulo(gpbFiltro, "Label1", "Tipo Operação:", 10, 40);
  cbxOperacao = lista(gpbFiltro, "cbxOperacao", 112, 39);
  // Filtro passes on the displayed text and not an index, so these captions double as filter
  // values. They are read from the client name once, when the window is built.
  for (const auto& item : ItensOperacaoRelTransfer(gloNomeCliente)) cbxOperacao->addItem(QString::fromStdString(item));
  lblUsuario = rotulo(gpbFiltro, "lblUsuario", "Usuário:", 10, 66);
  edtUsuario = new QLineEdit(gpbFiltro);
  edtUsuario->setObjectName(QStringLiteral("edtUsuario"));
  edtUsuario->setGeometry(112, 65, 191, 21);
  lblCPF = rotulo(gpbFiltro, "lblCPF", "CPF:", 10, 93);
  edtCPF = mascara(gpbFiltro, "edtCPF", "999.999.999-99;0;_", 112, 92);
  lblCNPJ = rotulo(gpbFiltro, "lblCNPJ", "CNPJ:", 10, 120);
  edtCNPJ = mascara(gpbFiltro, "edtCNPJ", "99.999.999/9999-99;0;_", 112, 119);
  lblAcesso = rotulo(gpbFiltro, "lblAcesso", gloCaptionMsisdn + ":", 10, 147);
  edtAcesso = mascara(gpbFiltro, "edtAcesso", "(##) ####-####;0;_", 112, 145);
  lblDataInicial = rotulo(gpbFiltro, "lblDataInicial", "Data Inicial:", 10, 174);
  // The dates keep their slashes in the text, so an untouched date is not an empty string; that is
  // why their exit checks use DataIncompletaRelTransfer and not empty().
  edtDataIni = mascara(gpbFiltro, "edtDataIni", "!99/99/9999;1;_", 112, 172);
  lblDataFinal = rotulo(gpbFiltro, "lblDataFinal", "Data Final:", 10, 201);
  edtDataFim = mascara(gpbFiltro, "edtDataFim", "!99/99/9999;1;_", 112, 199);

  btnVisualizar = botao(gpbFiltro, zlt02, "btnVisualizar", "&Visualizar Transferência(s)", "relVisualisar", 14);
  btnExportar = botao(gpbFiltro, zlt02, "btnExportar", "&Exportar Transferência(s)", "relExportar", 46);
  btnLimparFiltro = botao(gpbFiltro, zlt02, "btnLimparFiltro", "&Limpar Filtro do Relatório", "relLimpar", 77);
  btnSair = botao(gpbFiltro, zlt02, "btnSair", "&Sair do Relatório", "relSair", 139);

  // Clients without CNPJ and access filters: the date rows move up into their places.
  if (LayoutReduzidoRelTransfer(gloNomeCliente)) {
    // The hidden fields still exist, so code that touches them, such as btnLimparFiltroClick,
    // needs no null check. Filtro leaves their values out.
    for (QWidget* w : {static_cast<QWidget*>(lblCNPJ), static_cast<QWidget*>(edtCNPJ), static_cast<QWidget*>(lblAcesso),
                       static_cast<QWidget*>(edtAcesso)})
      w->hide();
    lblDataInicial->move(10, 120);
    edtDataIni->move(112, 119);
    lblDataFinal->move(10, 147);
    edtDataFim->move(112, 145);
    // Two rows disappear, so the group shrinks from 231 to 176 and the window from 297 to 242. The
    // last date field now ends at 145 + 21 = 166 and btnSair at 139 + 29 = 168, both still inside
    // the group.
    gpbFiltro->resize(505, 231 - 55);
    setFixedSize(kLargura, kAltura - 55);
  }

  connect(edtCPF, &ui::MaskEdit::exited, this, [this] { edtCPFExit(); });
  connect(edtCNPJ, &ui::MaskEdit::exited, this, [this] { edtCNPJExit(); });
  connect(edtAcesso, &ui::MaskEdit::exited, this, [this] { edtAcessoExit(); });
  connect(edtDataIni, &ui::MaskEdit::exited, this, [this] { edtDataIniExit(); });
  connect(edtDataFim, &ui::MaskEdit::exited, this, [this] { edtDataFimExit(); });
  connect(btnVisualizar, &QPushButton::clicked, this, [this] { btnVisualizarClick(); });
  connect(btnExportar, &QPushButton::clicked, this, [this] { btnExportarClick(); });
  connect(btnLimparFiltro, &QPushButton::clicked, this, [this] { btnLimparFiltroClick(); });
  connect(btnSair, &QPushButton::clicked, this, [this] { btnSairClick(); });
}

void TfrmRelTransfer::showEvent(QShowEvent* evento) {
  QDialog::showEvent(evento);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored; only a show requested by the program runs FormShow.
  if (!evento->spontaneous()) FormShow();
}

void TfrmRelTransfer::FormShow() {
  // Dates are written with explicit formats where they are shown; only the colours change here.
  if (frmZaltorQZ) {
    const QColor cor = frmZaltorQZ->palette().color(QPalette::Window);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(gpbFiltro), Panel1}) {
      // Each palette is copied and only its Window colour replaced, so the other colours of the
      // control survive.
      QPalette p = w->palette();
      p.setColor(QPalette::Window, cor);
      w->setPalette(p);
    }
  }
}

// The dialog belongs to the main form when there is one and to this window otherwise. The answer
// in r is ignored because OK is the only button.
void TfrmRelTransfer::Avisar(const std::string& mensagem) {
  std::string r;
  MostraDialogo(frmZaltorQZ ? static_cast<QWidget*>(frmZaltorQZ) : this, kCaptionAtencao, mensagem, {bdOk},
                idInformacao, r);
}

// ValidarCPF answers through r: "True" accepts, "False" means an invalid number, and other text is
// itself the message to show. Only an invalid number is erased; after another message the typed
// digits remain.
void TfrmRelTransfer::edtCPFExit() {
  const std::string cpf = texto(edtCPF);
  if (cpf.empty()) return;
  std::string r;
  ValidarCPF(cpf, r);
  if (r == "True") return;
  if (r == "False") {
    Avisar("CPF Inválido!");
    edtCPF->setMaskedText(QString());
  } else {
    Avisar(r);
  }
  // A control in a closed window is not visible, so this test avoids sending the focus to a field
  // that can no longer take it.
  if (edtCPF->isVisible() && edtCPF->isEnabled()) edtCPF->setFocus();
}

// Follows the same three-way answer as edtCPFExit. An empty field passes, so once an invalid
// number has been erased the user can move on without typing another.
void TfrmRelTransfer::edtCNPJExit() {
  const std::string cnpj = texto(edtCNPJ);
  if (cnpj.empty()) return;
  std::string r;
  ValidarCNPJ(cnpj, r);
  if (r == "True") return;
  if (r == "False") {
    Avisar("CNPJ Inválido!");
    edtCNPJ->setMaskedText(QString());
  } else {
    Avisar(r);
  }
  if (edtCNPJ->isVisible() && edtCNPJ->isEnabled()) edtCNPJ->setFocus();
}

// The number is checked against gloListaDDD, and the same list is shown in the warning. A refused
// number is erased before the focus returns, so the next exit finds an empty field and passes.
void TfrmRelTransfer::edtAcessoExit() {
  const std::string acesso = texto(edtAcesso);
  if (acesso.empty() || ValidarDDD(acesso, gloListaDDD)) return;
  Avisar("DDD não permitido pela operadora!\r\nDDDs disponíveis: |" + gloListaDDD);
  edtAcesso->setMaskedText(QString());
  if (edtAcesso->isVisible() && edtAcesso->isEnabled()) edtAcesso->setFocus();
}

// An incomplete date is kept as typed, unlike a refused CPF, so the user can finish it.
void TfrmRelTransfer::edtDataIniExit() {
  if (!DataIncompletaRelTransfer(texto(edtDataIni))) return;
  Avisar("Preenchimento da \"Data Inicial\" imcompleto.");
  edtDataIni->setFocus();
}

void TfrmRelTransfer::edtDataFimExit() {
  if (!DataIncompletaRelTransfer(texto(edtDataFim))) return;
  Avisar("Preenchimento da \"Data Final\" imcompleto.");
  edtDataFim->setFocus();
}

void TfrmRelTransfer::btnLimparFiltroClick() {
  cbxStatus->setCurrentIndex(0);
  cbxOperacao->setCurrentIndex(0);
  for (ui::MaskEdit* e : {edtCPF, edtCNPJ, edtAcesso, edtDataIni, edtDataFim}) e->setMaskedText(QString());
  edtUsuario->clear();
}

void TfrmRelTransfer::btnSairClick() { close(); }

FiltroRelTransfer TfrmRelTransfer::Filtro() const {
  FiltroRelTransfer f;
  f.status = cbxStatus->currentText().toStdString();
  f.operacao = cbxOperacao->currentText().toStdString();
  f.usuario = edtUsuario->text().toStdString();
  f.cpf = texto(edtCPF);
  // isHidden tells whether the field itself was hidden, as the reduced layout does. isVisible
  // would also be false while the whole window is not shown, and would then drop the filter.
  if (!edtCNPJ->isHidden()) f.cnpj = texto(edtCNPJ);
  if (!edtAcesso->isHidden()) f.acesso = texto(edtAcesso);
  f.dataIni = texto(edtDataIni);
  f.dataFim = texto(edtDataFim);
  return f;
}

// Nenhum leaves the focus where it is. The switch has no default, so a compiler can warn when a
// new field is added to the enumeration.
void TfrmRelTransfer::Focar(CampoRelTransfer campo) {
  switch (campo) {
    case CampoRelTransfer::Acesso:
      edtAcesso->setFocus();
      break;
    case CampoRelTransfer::DataIni:
      edtDataIni->setFocus();
      break;
    case CampoRelTransfer::DataFim:
      edtDataFim->setFocus();
      break;
    case CampoRelTransfer::Nenhum:
      break;
  }
}

void TfrmRelTransfer::btnVisualizarClick() {
  DadosRelTransfer dados;
  CampoRelTransfer foco;
  const auto resultado = BuscarRelTransfer(this, Filtro(), dados, foco);
  Focar(foco);
  // Without rows to list, or while an export is running, the click ends here: no preview opens and
  // the timer is not started.
  if (resultado != ResultadoBuscaRelTransfer::Listou || exportando_) return;
  // Cleared before the preview so that messages of an earlier run cannot appear as errors of this
  // one.
  errosRelatorio.clear();
  if (!gloVisualizarRelTransfer) {
    SalvarLog("RelTransfer", gloArquivoLog, "Visualização do relatório não instalada.");
    std::string r;
    MostraDialogo(this, kCaptionRelTransfer, "Erro gerando relatório: visualização indisponível.", {bdOk}, idInformacao,
                  r);
    return;
  }
  gloVisualizarRelTransfer(this, dados, errosRelatorio);
  // The report's end: errors it collected are shown once, shortly after.
  Timer.start();
}

void TfrmRelTransfer::TimerTimer() {
  // Stopping comes before the dialog because a modal dialog keeps processing events; a timer still
  // running would tick again every 500 ms and open further copies of the message.
  Timer.stop();
  if (errosRelatorio.empty()) return;
  std::string r;
  MostraDialogo(this, kCaptionRelTransfer, "Erro gerando relatório: " + errosRelatorio, {bdOk}, idInformacao, r);
  errosRelatorio.clear();
}

void TfrmRelTransfer::btnExportarClick() {
  // The flag covers the whole export, so a preview click handled meanwhile stops before opening
  // its report.
  exportando_ = true;
  CampoRelTransfer foco = CampoRelTransfer::Nenhum;
  ExportarRelTransfer(this, Filtro(), gloUsaIMEI, gloDiretorioTemp, AbrirNoProgramaPadrao, &foco,
                      EscolherDestinoPlanilha);
  exportando_ = false;
  Focar(foco);
}

void AbrirRelTransfer(QWidget* owner) {
  // The window lives on the stack: exec returns when it closes, and its controls are freed with it
  // on leaving the function.
  TfrmRelTransfer form(owner);
  form.exec();
}
