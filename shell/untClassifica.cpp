/*
 * Shows the scanned pages of the station's open package as thumbnails, six to a screen, and lets
 * the operator turn, preview, print and reassign them to documents. FormCreate reads the pages and
 * fills parallel vectors, where index i is one page throughout. Files lie enciphered in the
 * package folder and are deciphered while one is loaded. A menu choice changes pending names and
 * captions; btnConfClick turns them into renames, btnNConfClick drops them, and btnOkClick, after
 * a confirmed change, stores the files under the numbers in their names. The result is mrOk,
 * mrRetry for going back, or mrCancel.
 */
#include "shell/untClassifica.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/texto.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/imaging/image_file.h"
#include "platform/imaging/rotation.h"
#include "platform/ui/code_button.h"
#include "platform/ui/image_view.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/paginas_digitalizadas.h"
#include "workflow/paginas_organizacao.h"
#include "workflow/parametros.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

// Heights in pixels of the bottom bar, a caption and the rotation bar. FormCreate also takes the
// bottom bar off the screen height when it sizes the thumbnails, so a change here moves both
// layouts.
constexpr int kAlturaPnBaixo = 40;
constexpr int kAlturaRotulo = 29;
constexpr int kAlturaPnG = 40;

const std::string kSemImagens = "Sem imagens na digitalização do Protocolo.";
const std::string kFalhaLerImagem = "Problemas pra pra ler a Imagem.";
const std::string kNenhumaPagina = "Nenhuma página selecionada para impressão.";
const std::string kFalhaImpressora = "Falha na comunicação com a impressora.";
const std::string kFalhaAtualizar = "Problemas Autalizando as alterações do arquivo:";

// A prefix test that ignores case: "Foto - Pag: 1" passes, "Minha foto" does not. prcRedesenha
// judges by the caption because the caption travels with a menu choice, while documentos_ stays
// with the position.
bool paginaFoto(const std::string& Legenda) { return Maiusculas(Legenda).rfind("FOTO", 0) == 0; }

// The picture of an unassigned menu entry.
QIcon iconeSemDono() {
  // A new pixmap has undefined content, so it is filled as transparent first; the red disc then
  // stands alone with a margin of 3 pixels on each side.
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter pintor(&p);
  pintor.setRenderHint(QPainter::Antialiasing);
  pintor.setBrush(QColor(200, 0, 0));
  pintor.setPen(Qt::NoPen);
  pintor.drawEllipse(3, 3, 10, 10);
  return QIcon(p);
}

// Each picture holds the normal glyph and its disabled copy side by side.
void glifo(QAbstractButton* botao, const BibliotecaCompanheira& zlt02, const char* nome) {
  AplicarGlifoBotao(botao, zlt02, nome);
}

// A number of a page-file name: digits only, within an int.
std::optional<int> numeroDoNome(const std::string& Texto) {
  // Nine digits at most keep std::stoi from overflowing: 999999999 fits a 32-bit int, while ten
  // digits might not. The test for empty text is needed because all_of holds for an empty range.
  if (Texto.empty() || Texto.size() > 9 || !std::all_of(Texto.begin(), Texto.end(), ::isdigit)) return std::nullopt;
  return std::stoi(Texto);
}

QColor corPrincipal() {
  // The main form's colour: the application's window colour.
  return QApplication::palette().color(QPalette::Window);
}

}  // namespace

// ---- Thumbnails ----------------------------------------------------------------------------------

void TMiniatura::wheelEvent(QWheelEvent* Evento) { Evento->ignore(); }

// The empty body keeps the base class's mouse-move handling from running on a thumbnail.
void TMiniatura::mouseMoveEvent(QMouseEvent* /*Evento*/) {}

// ---- Page-file names -----------------------------------------------------------------------------

std::string RetirarPasta(const std::string& Caminho) {
  // The prefix is cut only when the path starts with it; other paths come back merely trimmed.
  // With gloDiretorioTemp "/tmp/z/", the path "/tmp/z/12-3.jpg" gives "12-3.jpg". A subfolder
  // below it would remain, which does no harm to the two functions below since they look at the
  // file name alone.
  std::string resto = Caminho;
  if (!gloDiretorioTemp.empty() && resto.rfind(gloDiretorioTemp, 0) == 0) resto = resto.substr(gloDiretorioTemp.size());
  return ApararUnicode(resto);
}

// The text before the first hyphen: "12-3.jpg" gives "12". Without a hyphen the whole name comes
// back, extension included, so "12.jpg" stays "12.jpg" and numeroDoNome refuses it.
std::string DocumentoArquivo(const std::string& Caminho) {
  const std::string nome = std::filesystem::path(Caminho).filename().string();
  return nome.substr(0, nome.find('-'));
}

// The text between the first hyphen and the next dot. For "12-3.jpg" the hyphen is at 2 and the
// dot at 4, so 4 - 2 - 1 = 1 character is taken: "3". Without a hyphen the result is empty;
// without a dot it runs to the end of the name.
std::string PaginaArquivo(const std::string& Caminho) {
  const std::string nome = std::filesystem::path(Caminho).filename().string();
  const std::size_t traco = nome.find('-');
  if (traco == std::string::npos) return {};
  const std::size_t ponto = nome.find('.', traco);
  return nome.substr(traco + 1, ponto == std::string::npos ? std::string::npos : ponto - traco - 1);
}

// ---- Printer -------------------------------------------------------------------------------------

struct ImpressoraPaginasQt::Pintor {
  // Active from a successful Iniciar until Finalizar or the destructor; isActive() is how the
  // methods below tell whether a job is open.
  QPainter pintor;
};

// Takes over the printer but opens no job; that waits for Iniciar. The order of calls is Iniciar,
// ImprimirPagina once per page, Finalizar, and each answers "OK" or the text of the failure.
ImpressoraPaginasQt::ImpressoraPaginasQt(std::unique_ptr<QPrinter> Impressora)
    : impressora_(std::move(Impressora)), pintor_(std::make_unique<Pintor>()) {}

// A painter still active means the job was not finished, for example because a page failed. The
// job is aborted before end(), which would otherwise complete and send it. Both calls run while
// the printer still exists, as members are destroyed after this body.
ImpressoraPaginasQt::~ImpressoraPaginasQt() {
  if (pintor_->pintor.isActive()) {
    impressora_->abort();
    pintor_->pintor.end();
  }
}

// The orientation is set before begin() so that it applies to the first sheet, which begin()
// opens.
std::string ImpressoraPaginasQt::Iniciar() {
  impressora_->setPageOrientation(QPageLayout::Portrait);
  if (!pintor_->pintor.begin(impressora_.get())) return "Não foi possível iniciar o documento na impressora";
  primeira_ = true;
  return "OK";
}

// Draws one image on one sheet, centred. Any answer other than "OK" makes the caller stop, and the
// destructor then aborts the open job.
std::string ImpressoraPaginasQt::ImprimirPagina(const QImage& Imagem) {
  if (!pintor_->pintor.isActive()) return "O documento não foi iniciado na impressora";
  if (Imagem.isNull()) return "Página sem imagem";
  // The first sheet is already open after Iniciar; asking for a new one there would put a blank
  // sheet in front.
  if (!primeira_ && !impressora_->newPage()) return "A impressora recusou uma nova folha";
  primeira_ = false;
  QPainter& p = pintor_->pintor;
  const QRect folha = p.viewport();
  // The page at its own resolution, shrunk only when it does not fit on the sheet.
  const double escalaX =
      Imagem.dotsPerMeterX() > 0 ? impressora_->logicalDpiX() / (Imagem.dotsPerMeterX() * 0.0254) : 1;
  // Dots per metre times 0.0254 gives dots per inch. An image without a resolution gets the factor
  // 1, one printer dot per pixel.
  const double escalaY =
      Imagem.dotsPerMeterY() > 0 ? impressora_->logicalDpiY() / (Imagem.dotsPerMeterY() * 0.0254) : 1;
  // The size in printer dots. An image 1654 pixels wide at 7874 dots per metre (about 200 dpi), on
  // a printer of 600 dpi, has a factor of about 3 and becomes 4962 dots wide.
  QSize tamanho(static_cast<int>(Imagem.width() * escalaX), static_cast<int>(Imagem.height() * escalaY));
  if (tamanho.width() > folha.width() || tamanho.height() > folha.height())
    tamanho.scale(folha.size(), Qt::KeepAspectRatio);
  // Half of the space left over goes to each side: a sheet 4800 wide and an image 4000 wide leave
  // 400 on the left.
  const QRect alvo(folha.x() + (folha.width() - tamanho.width()) / 2,
                   folha.y() + (folha.height() - tamanho.height()) / 2, tamanho.width(), tamanho.height());
  p.drawImage(alvo, Imagem);
  // drawImage returns nothing, so a refusal by the printer shows only in its state.
  if (impressora_->printerState() == QPrinter::Error) return "A impressora recusou a página";
  return "OK";
}

// Ending the painter hands the job over. The painter is inactive afterwards, so the destructor
// aborts nothing and a second call answers that no document was started.
std::string ImpressoraPaginasQt::Finalizar() {
  if (!pintor_->pintor.isActive()) return "O documento não foi iniciado na impressora";
  if (!pintor_->pintor.end() || impressora_->printerState() == QPrinter::Error)
    return "Falha ao enviar o documento para a impressora";
  return "OK";
}

// Returns null when the operator cancels the dialog, which btnImprimirClick takes as nothing to
// do. The dialog writes its choices into the printer, which then passes to the returned object.
std::unique_ptr<ImpressoraPaginas> DialogoImpressaoPaginas(QWidget* Pai) {
  auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialogo(impressora.get(), Pai);
  dialogo.setOption(QAbstractPrintDialog::PrintToFile, false);
  if (dialogo.exec() != QDialog::Accepted) return nullptr;
  return std::make_unique<ImpressoraPaginasQt>(std::move(impressora));
}

// The form is the window's owner and, with ComRotacao, also the third argument; a null there opens
// the view without the form's part in turning the page.
void VisualizacaoSobreClassifica(TfrmClassifica* Dono, const std::string& ArquivoPagina, bool ComRotacao) {
  ::AbrirVisualizacao(Dono, ArquivoPagina, ComRotacao ? Dono : nullptr);
}

// ---- The form ------------------------------------------------------------------------------------

TfrmClassifica::TfrmClassifica(QWidget* parent, AbrirVisualizacaoPagina AbrirVisualizacao,
                               EscolherImpressoraPaginas EscolhaImpressora)
    : QDialog(parent),
      escolherImpressora_(std::move(EscolhaImpressora)),
      abrirVisualizacao_(std::move(AbrirVisualizacao)) {
  setObjectName(QStringLiteral("frmClassifica"));
  setWindowTitle(QStringLiteral("Organização"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

  PnPrincipal = new QWidget(this);
  PnPrincipal->setObjectName(QStringLiteral("PnPrincipal"));
  imgPrincipal = new ui::ImageView(PnPrincipal);
  imgPrincipal->setObjectName(QStringLiteral("imgPrincipal"));
  pnG = new QWidget(PnPrincipal);
  pnG->setObjectName(QStringLiteral("pnG"));
  // The tag is captured by value and picks the turn in BtnG2Click: 3 to the left, 4 half a turn, 5
  // to the right.
  auto girar = [this](const char* nome, const char* texto, int tag) {
    auto* b = new ui::TLMDButton(pnG);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(QString::fromUtf8(texto));
    connect(b, &QAbstractButton::clicked, this, [this, tag] { BtnG2Click(tag); });
    return b;
  };
  btnG1 = girar("btnG1", "90º Esq.", 3);
  btnG2 = girar("btnG2", "180º", 4);
  btnG3 = girar("btnG3", "90º Dir.", 5);

  PnBaixo = new QWidget(this);
  PnBaixo->setObjectName(QStringLiteral("PnBaixo"));
  // Sets the size here because FormResize only moves these buttons; the rotation buttons, in
  // contrast, get their width there.
  auto botao = [](QWidget* pai, const char* nome, const char* texto, int largura) {
    auto* b = new ui::TLMDButton(pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setText(QString::fromUtf8(texto));
    b->resize(largura, 30);
    return b;
  };
  btnCancelatudo = botao(PnBaixo, "btnCancelatudo", "Cancelar Cadastro", 150);
  btnCancelar = botao(PnBaixo, "btnCancelar", "&Voltar", 110);
  btnImprimir = botao(PnBaixo, "btnImprimir", "&Imprimir Selecionados", 190);
  btnOk = botao(PnBaixo, "btnOk", "&Confirmar e Enviar", 180);
  btnOk->setDefault(true);
  connect(btnCancelatudo, &QAbstractButton::clicked, this, [this] { btnCancelatudoClick(); });
  connect(btnCancelar, &QAbstractButton::clicked, this, [this] { btnCancelarClick(); });
  connect(btnImprimir, &QAbstractButton::clicked, this, [this] { btnImprimirClick(); });
  connect(btnOk, &QAbstractButton::clicked, this, [this] { btnOkClick(); });

  pnlImagem = new QWidget(this);
  pnlImagem->setObjectName(QStringLiteral("pnlImagem"));
  shpBox = new QWidget(pnlImagem);
  shpBox->setObjectName(QStringLiteral("shpBox"));
  // selecionar raises this frame above the selected thumbnail. Were it to take the mouse, the
  // second click that opens the preview would not reach the thumbnail below.
  shpBox->setAttribute(Qt::WA_TransparentForMouseEvents);
  shpBox->setStyleSheet(QStringLiteral("#shpBox { border: 2px solid red; background: transparent; }"));
  shpBox->setAttribute(Qt::WA_StyledBackground);
  shpBox->hide();
  // Stays hidden and serves as a measure: each page's menu button copies its size, and
  // ExibirMiniatura takes its width off the caption's.
  btnPadrao = new QToolButton(pnlImagem);
  btnPadrao->setObjectName(QStringLiteral("btnPadrao"));
  btnPadrao->resize(22, kAlturaRotulo);
  btnPadrao->hide();
  btnAnt = botao(pnlImagem, "btnAnt", "Página &Anterior", 150);
  btnPro = botao(pnlImagem, "btnPro", "&Próxima Página", 150);
  btnNConf = botao(pnlImagem, "btnNConf", "&Cancelar Alterações", 170);
  btnConf = botao(pnlImagem, "btnConf", "C&onfirmar Alterações", 170);
  // The pair appears while a menu choice awaits confirmation; prcMenuItemClick shows it, and
  // confirming or cancelling hides it again.
  btnNConf->hide();
  btnConf->hide();
  connect(btnAnt, &QAbstractButton::clicked, this, [this] { btnAntClick(); });
  connect(btnPro, &QAbstractButton::clicked, this, [this] { btnProClick(); });
  connect(btnNConf, &QAbstractButton::clicked, this, [this] { btnNConfClick(); });
  connect(btnConf, &QAbstractButton::clicked, this, [this] { btnConfClick(); });

  popDocumento = new QMenu(this);
  popDocumento->setObjectName(QStringLiteral("popDocumento"));
  // -1 stands for no page having opened the menu; prcMenuItemClick ignores a choice made in that
  // state.
  popDocumento->setProperty("Tag", -1);

  // Comes last because it uses the panels, buttons and menu created above.
  FormCreate();
}

TfrmClassifica::~TfrmClassifica() = default;

// The constructor cannot end a dialog that is not running yet, so the wish is noted here and
// exec() carries it out. Setting fechandoPorBotao_ keeps done() from asking the operator.
void TfrmClassifica::fecharNaCriacao() {
  fechandoPorBotao_ = true;
  fecharAoAbrir_ = true;
  setResult(mrCancel);
}

// Answers mrCancel without showing the window when creation found no pages to organise; the
// message was given then.
int TfrmClassifica::exec() {
  if (fecharAoAbrir_) return mrCancel;
  return QDialog::exec();
}

// When nothing could be read it returns with the vectors empty, and resizeEvent then leaves the
// layout alone.
void TfrmClassifica::FormCreate() {
  const std::optional<PaginasParaOrganizar> lidas = lerPaginasDoPacote();
  if (!lidas) return;

  // 4. The thumbnails.
  const QRect tela =
      QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
  resize(tela.size());
  const int larguraEsquerda = tela.width() / 3;
  // Three columns by two rows in the right two thirds of the screen. On 1920 x 1080 the left part
  // is 640, a thumbnail is 1280 / 3 - 20 = 406 wide and (1080 - 40 - 20) / 3 = 340 high.
  // FormResize does not alter this size later.
  const QSize tamanhoMini(2 * larguraEsquerda / 3 - 20, (tela.height() - kAlturaPnBaixo - 20) / 3);
  // The folder is joined directly to the file name in criarMiniatura, so its text has to end in a
  // separator.
  const std::string pasta = PastaPacote(pacId_);
  QDir().mkpath(QString::fromStdString(pasta));
  int i = 0;
  for (const PaginaParaOrganizar& pagina : lidas->Paginas) criarMiniatura(i++, pagina, pasta, tamanhoMini);
  // The starting point for pending changes: a page counts as changed when pendentes_[k] differs
  // from arquivos_[k], and btnNConfClick goes back to the two confirmed copies. They are taken
  // once all thumbnails exist.
  pendentes_ = arquivos_;
  legendasConfirmadas_ = legendas_;
  entradasConfirmadas_ = entradas_;

  aplicarGlifos();
  FormResize();
}

// Gives nullopt after a failed read and for a package without pages, in both cases after telling
// the operator and marking the form to close. The failure is tested first so that it is not
// reported as an empty package. pacId_ later names the folder and pacOwner_ the station the pages
// are stored under.
std::optional<PaginasParaOrganizar> TfrmClassifica::lerPaginasDoPacote() {
  // 1. and 2. The open package of this station and its pages.
  alterado_ = false;
  fechandoPorBotao_ = false;
  PaginasParaOrganizar lidas = LerPaginasParaOrganizar(NomeComputador());
  pacId_ = lidas.PacId;
  pacOwner_ = lidas.PacOwner;
  if (!lidas.Lidas()) {
    MostraAviso(this, kCaptionAtencao, lidas.Resultado);
    fecharNaCriacao();
    return std::nullopt;
  }
  // 3.
  if (lidas.SemPaginas()) {
    MostraAviso(this, kCaptionAtencao, kSemImagens);
    fecharNaCriacao();
    return std::nullopt;
  }
  return lidas;
}

// Builds the widgets of page i and appends one item to each parallel vector. Calls must come with
// i = 0, 1, 2 and so on, because ExibirMiniatura(i) at the end reads the items just appended.
void TfrmClassifica::criarMiniatura(int i, const PaginaParaOrganizar& Pagina, const std::string& Pasta,
                                    const QSize& TamanhoMini) {
  const IdPagina& id = Pagina.Id;
  const int codigo = id.Documento;
  const int pagina = id.Pagina;
  const std::string legenda = Pagina.Titulo + " - Pag: " + std::to_string(pagina);
  const std::string arquivo = Pasta + NomeArquivoPagina(id, Pagina.Extensao);
  QAction* entrada = nullptr;
  // Document 1 is the photo. It gets no menu entry, so its place in entradas_ is null and no other
  // page can take over its name.
  if (codigo != 1) {
    entrada = popDocumento->addAction(QString::fromStdString(legenda));
    entrada->setToolTip(QString::fromStdString(legenda));
    entrada->setProperty("Tag", i);
    entrada->setProperty("Legenda", QString::fromStdString(legenda));
    entrada->setProperty("Documento", codigo);
    entrada->setProperty("PaginaDoc", pagina);
    // The name this document and page had at loading. It stays with the entry, and a page that
    // takes the entry takes this name as its pending one.
    entrada->setProperty("Arquivo", QString::fromStdString(arquivo));
    connect(entrada, &QAction::triggered, this, [this, entrada] { prcMenuItemClick(entrada); });
  }
  // Pages i and i + 6 share the same cell; prcRedesenha shows the thumbnails of one screen at a
  // time.
  const int p = i % 6;
  const int larguraMini = TamanhoMini.width();
  const int alturaMini = TamanhoMini.height();
  auto* mini = new TMiniatura(pnlImagem);
  mini->setObjectName(QStringLiteral("imgMiniatura%1").arg(i));
  mini->Tag = i;
  // With thumbnails of 406 x 340, page 10 has p = 4, column 1 of row 1: x = 20 + 406 = 426 and y =
  // 340 + 51 + 17 = 408. The first row's caption and print box end at 10 + 340 + 52 = 402, just
  // above it.
  mini->setGeometry(p % 3 == 0 ? 10 : (p % 3 == 1 ? 20 + larguraMini : 30 + 2 * larguraMini),
                    p / 3 == 0 ? 10 : alturaMini + 51 + 17, larguraMini, alturaMini);
  connect(mini, &ui::ImageView::clicked, this, [this, i] { Img1Click(i); });
  auto* rotulo = new QLabel(pnlImagem);
  rotulo->setObjectName(QStringLiteral("lblPagina%1").arg(i));
  rotulo->setAlignment(Qt::AlignCenter);
  rotulo->setWordWrap(true);
  rotulo->setAutoFillBackground(true);
  rotulo->setStyleSheet(QStringLiteral("QLabel { color: black; background: white; }"));
  QFont fonte(QStringLiteral("Verdana"), 8);
  fonte.setBold(true);
  rotulo->setFont(fonte);
  auto* botaoDoc = new QToolButton(pnlImagem);
  botaoDoc->setObjectName(QStringLiteral("btnDocumento%1").arg(i));
  botaoDoc->setArrowType(Qt::DownArrow);
  botaoDoc->setStyleSheet(QStringLiteral("QToolButton { background: silver; }"));
  botaoDoc->resize(btnPadrao->size());
  botaoDoc->setProperty("Tag", i);
  botaoDoc->setEnabled(false);
  connect(botaoDoc, &QToolButton::clicked, this, [this, botaoDoc] {
    // The tag is read at the click, not captured, because ExibirMiniatura may set it to -1 for a
    // photo page.
    const int tag = botaoDoc->property("Tag").toInt();
    if (tag < 0) return;
    // Has to run before the menu opens: the handler of the chosen entry learns from the menu's tag
    // which page takes the document.
    btnPadraoDropDown(tag);
    popDocumento->exec(botaoDoc->mapToGlobal(QPoint(0, botaoDoc->height())));
  });
  auto* caixa = new QCheckBox(QStringLiteral("Imprimir"), pnlImagem);
  caixa->setObjectName(QStringLiteral("chkImprimir%1").arg(i));
  caixa->setStyleSheet(QStringLiteral("QCheckBox { color: black; font-weight: bold; }"));
  caixa->setVisible(gloImprimir);
  // The appends come before the file is fetched and shown, since ExibirMiniatura finds the widgets
  // and the file name by index.
  miniaturas_.push_back(mini);
  rotulos_.push_back(rotulo);
  botoes_.push_back(botaoDoc);
  imprimir_.push_back(caixa);
  legendas_.push_back(legenda);
  arquivos_.push_back(arquivo);
  documentos_.push_back(codigo);
  paginasDoc_.push_back(pagina);
  entradas_.push_back(entrada);
  // The stored page, as stored (enciphered), through the layer's file routine.
  std::string copia;
  RecuperarPagina(id, arquivo, copia);
  // A failed copy is logged and the page keeps its place, so the vectors stay aligned.
  // ExibirMiniatura then tries the file and tells the operator if it cannot be read.
  if (copia != "True") SalvarLog("FormCreate", gloArquivoLog, "Página " + arquivo + ": " + copia);
  ExibirMiniatura(i, legenda, codigo);
}

void TfrmClassifica::aplicarGlifos() {
  const BibliotecaCompanheira zlt02(kArquivoZlt02);
  glifo(btnG1, zlt02, "clr90esq");
  glifo(btnG2, zlt02, "clr180girar");
  glifo(btnG3, zlt02, "clr90dir");
  glifo(btnAnt, zlt02, "clrPaginaAnterior");
  glifo(btnPro, zlt02, "clrProximaPagina");
  glifo(btnNConf, zlt02, "cancel");
  glifo(btnCancelatudo, zlt02, "cancel");
  glifo(btnConf, zlt02, "clrConfirmarAlteracoes");
  glifo(btnCancelar, zlt02, "voltar");
  glifo(btnImprimir, zlt02, "clrImprimir");
  glifo(btnOk, zlt02, "clrConfirmarEnvio");
}

// Deciphers the file in place, loads it and enciphers it again. False means there is no image to
// use, or that the file could not be enciphered again even though the image was read; callers then
// show nothing or stop.
bool TfrmClassifica::carregarPagina(const std::string& Arquivo, QImage& Imagem) {
  std::string resultado;
  CryptFile(false, Arquivo, PastaPacote(pacId_), ChaveDados, resultado);
  if (resultado != "True") {
    SalvarLog("ClassificaImagem", gloArquivoLog, resultado);
    // Leaves before the second CryptFile, which would otherwise encipher a file that was not
    // deciphered.
    return false;
  }
  std::string erro;
  Imagem = imaging::LoadImage(Arquivo, &erro);
  // Runs before the image is checked, so an unreadable image does not leave its file plain.
  CryptFile(true, Arquivo, PastaPacote(pacId_), ChaveDados, resultado);
  if (Imagem.isNull()) SalvarLog("ClassificaImagem", gloArquivoLog, Arquivo + ": " + erro);
  if (resultado != "True") SalvarLog("ClassificaImagem", gloArquivoLog, resultado);
  return !Imagem.isNull() && resultado == "True";
}

// Brings the widgets of page i in line with its caption, code and file. Code 1 marks a photo, and
// the tag -1 given to it is what other methods test to refuse turning, preview and the document
// menu.
void TfrmClassifica::ExibirMiniatura(int i, const std::string& Legenda, int Codigo) {
  const auto k = static_cast<std::size_t>(i);
  TMiniatura* mini = miniaturas_[k];
  QLabel* rotulo = rotulos_[k];
  QToolButton* botao = botoes_[k];
  QCheckBox* caixa = imprimir_[k];
  const bool foto = Codigo == 1;
  if (foto) {
    mini->Tag = -1;
    botao->setProperty("Tag", -1);
    botao->setEnabled(false);
    botao->hide();
  } else {
    botao->setEnabled(true);
    botao->show();
    mini->Tag = i;
    botao->setProperty("Tag", i);
  }
  rotulo->setGeometry(mini->x(), mini->y() + mini->height() + 3, mini->width() + margem_ - btnPadrao->width() - 5,
                      kAlturaRotulo);
  rotulo->setText(QString::fromStdString(Legenda));
  rotulo->setToolTip(QString::fromStdString(Legenda));
  botao->setGeometry(rotulo->x() + rotulo->width(), rotulo->y(), btnPadrao->width(), kAlturaRotulo);
  caixa->setGeometry(rotulo->x(), rotulo->y() + kAlturaRotulo + 3, rotulo->width(), 17);
  QImage imagem;
  if (carregarPagina(arquivos_[k], imagem))
    mini->setImage(imagem);
  else {
    // Without this the thumbnail would go on showing an earlier picture beside the new caption.
    mini->clear();
    MostraAviso(this, kCaptionAtencao, kFalhaLerImagem, idErro);
  }
  // A photo page is never printed.
  if (foto) {
    caixa->setChecked(false);
    caixa->hide();
    // prcRedesenha shows the print boxes again on each redraw; this mark keeps a photo's box
    // hidden there.
    caixa->setProperty("Removida", true);
  } else {
    caixa->setProperty("Removida", false);
  }
}

void TfrmClassifica::resizeEvent(QResizeEvent* Evento) {
  QDialog::resizeEvent(Evento);
  // Until thumbnails exist there is nothing to lay out, and FormCreate calls FormResize itself at
  // its end.
  if (!miniaturas_.empty()) FormResize();
}

// Places the panels and buttons for the current size, then returns to the first screen of
// thumbnails, which also selects its first page. The thumbnails keep their place and size.
void TfrmClassifica::FormResize() {
  const QColor cor = corPrincipal();
  imgPrincipal->setBackground(cor);
  for (QWidget* w : {static_cast<QWidget*>(this), PnPrincipal, pnlImagem}) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, cor);
    w->setPalette(p);
    w->setAutoFillBackground(true);
  }
  const int larguraEsquerda = width() / 3;
  PnPrincipal->setGeometry(0, 0, larguraEsquerda, height() - kAlturaPnBaixo);
  pnG->setGeometry(0, PnPrincipal->height() - kAlturaPnG, larguraEsquerda, kAlturaPnG);
  imgPrincipal->setGeometry(0, 0, larguraEsquerda, PnPrincipal->height() - kAlturaPnG);
  PnBaixo->setGeometry(0, height() - kAlturaPnBaixo, width(), kAlturaPnBaixo);
  pnlImagem->setGeometry(larguraEsquerda, 0, width() - larguraEsquerda, height() - kAlturaPnBaixo);
  for (TMiniatura* m : miniaturas_) m->setBackground(cor);

  // The buttons of the thumbnail area, 3 pixels above its foot.
  const int esquerda = miniaturas_.empty() ? 10 : miniaturas_[0]->x();
  const int topo = pnlImagem->height() - 3 - btnAnt->height();
  btnAnt->move(esquerda, topo);
  btnPro->move(btnAnt->x() + btnAnt->width() + 10, topo);
  btnNConf->move(btnPro->x() + btnPro->width() + 10, topo);
  btnConf->move(btnNConf->x() + btnNConf->width() + 10, topo);

  // Rotation buttons: a third of pnG each, 3 pixels apart.
  const int largura = pnG->width() / 3 - 3;
  btnG1->setGeometry(0, 5, largura, 30);
  btnG2->setGeometry(largura + 3, 5, largura, 30);
  btnG3->setGeometry(2 * (largura + 3), 5, largura, 30);

  // Rounds up: 6 pages give 5 / 6 + 1 = 1 screen, 7 pages give 6 / 6 + 1 = 2.
  paginasTela_ = (QuantidadePaginas() - 1) / 6 + 1;
  paginaTela_ = 1;
  const int meio = PnBaixo->width() / 2;
  const int y = (kAlturaPnBaixo - btnImprimir->height()) / 2;
  btnImprimir->move(meio, y);
  btnCancelar->move(meio - 15 - btnCancelar->width(), y);
  btnOk->move(btnImprimir->x() + btnImprimir->width() + 15, y);
  btnCancelatudo->move(10, y);
  prcRedesenha(false);
}

// Redraws the current screen. Recarregar also rereads captions and files through ExibirMiniatura,
// needed after captions or names changed; turning to another screen does without it, since the
// thumbnails keep their pictures.
void TfrmClassifica::prcRedesenha(bool Recarregar) {
  shpBox->hide();
  for (int i = 0; i < QuantidadePaginas(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    miniaturas_[k]->hide();
    rotulos_[k]->hide();
    botoes_[k]->hide();
    imprimir_[k]->hide();
  }
  if (Recarregar)
    for (int i = 0; i < QuantidadePaginas(); ++i) {
      const auto k = static_cast<std::size_t>(i);
      // The caption decides first: one starting with "FOTO" passes code 1, whatever document the
      // position had at loading. Otherwise a position loaded as document 1 passes 0, and the rest
      // pass their own code.
      ExibirMiniatura(i, legendas_[k], paginaFoto(legendas_[k]) ? 1 : documentos_[k] == 1 ? 0 : documentos_[k]);
    }
  // Screen 2 starts at index 6; with 8 pages the loop shows indexes 6 and 7 and stops at the page
  // count.
  const int primeira = (paginaTela_ - 1) * 6;
  int primeiraMostrada = -1;
  for (int i = primeira; i < std::min(primeira + 6, QuantidadePaginas()); ++i) {
    const auto k = static_cast<std::size_t>(i);
    miniaturas_[k]->show();
    rotulos_[k]->show();
    if (botoes_[k]->property("Tag").toInt() >= 0) botoes_[k]->show();
    imprimir_[k]->setVisible(gloImprimir && !imprimir_[k]->property("Removida").toBool());
    if (primeiraMostrada < 0) primeiraMostrada = i;
  }
  // Comes after the thumbnails are shown, because selecionar frames no hidden one. False keeps a
  // mere redraw from opening the preview.
  if (primeiraMostrada >= 0) selecionar(primeiraMostrada, false);
  shpBox->setVisible(primeiraMostrada >= 0);
  // With a single screen both buttons disappear; with more, the one that leads nowhere is
  // disabled.
  btnPro->setVisible(paginasTela_ > 1);
  btnAnt->setVisible(paginasTela_ > 1);
  btnPro->setEnabled(paginaTela_ < paginasTela_);
  btnAnt->setEnabled(paginaTela_ > 1);
}

void TfrmClassifica::Img1Click(int Pagina) { selecionar(Pagina, true); }

// Frames a page and loads it into the large view. A click on the page already framed opens the
// preview first, so one click selects and a second enlarges. An index out of range is ignored.
void TfrmClassifica::selecionar(int Pagina, bool AbrirVisualizacao) {
  if (Pagina < 0 || Pagina >= QuantidadePaginas()) return;
  const auto k = static_cast<std::size_t>(Pagina);
  TMiniatura* mini = miniaturas_[k];
  for (auto* b : {btnG1, btnG2, btnG3}) b->setEnabled(mini->Tag != -1);
  // The frame must be visible and carry this page's tag. The test for tag >= 0 keeps a photo page,
  // whose tag is -1, from matching and opening the preview.
  if (AbrirVisualizacao && !shpBox->isHidden() && quadroTag_ == mini->Tag && mini->Tag >= 0) {
    const bool comRotacao = paginaPrincipal_ >= 0;
    abrirVisualizacao_(this, arquivos_[k], comRotacao);
  }
  if (mini->isHidden()) return;
  // Two pixels larger on each side, so the border of 2 pixels lies around the picture and not over
  // it.
  shpBox->setGeometry(mini->x() - 2, mini->y() - 2, mini->width() + 4, mini->height() + 4);
  quadroTag_ = mini->Tag;
  shpBox->show();
  shpBox->raise();
  // Loaded anew after the preview call has returned, so the large view shows what the file holds
  // by then.
  QImage imagem;
  if (carregarPagina(arquivos_[k], imagem))
    imgPrincipal->setImage(imagem);
  else
    imgPrincipal->clear();
  // Set even when the image could not be loaded; that is why BtnG2Click also checks for an empty
  // image.
  paginaPrincipal_ = Pagina;
}

int TfrmClassifica::PaginaPrincipal() const { return paginaPrincipal_; }

// Empty when no page is selected or the selected one is a photo. The name is the confirmed one: a
// document chosen in the menu but not yet confirmed does not show here.
std::string TfrmClassifica::ArquivoPaginaAtual() const {
  const int i = paginaPrincipal_;
  if (i < 0 || i >= QuantidadePaginas() || miniaturas_[static_cast<std::size_t>(i)]->Tag < 0) return {};
  return arquivos_[static_cast<std::size_t>(i)];
}

// Refreshes both pictures of the selected page from a file that is already plain, so CryptFile is
// not involved. If it cannot be read, the old pictures stay and the failure is logged.
void TfrmClassifica::PaginaGirada(const std::string& ArquivoPlano) {
  const int i = paginaPrincipal_;
  if (i < 0 || i >= QuantidadePaginas()) return;
  std::string erro;
  const QImage imagem = imaging::LoadImage(ArquivoPlano, &erro);
  if (imagem.isNull()) {
    SalvarLog("PaginaGirada", gloArquivoLog, ArquivoPlano + ": " + erro);
    return;
  }
  imgPrincipal->setImage(imagem);
  miniaturas_[static_cast<std::size_t>(i)]->setImage(imagem);
}

// Turns the selected page and rewrites its file. It starts from the image in the large view, so
// the file need not be deciphered first. Photo pages, with tag -1, are left as they are.
void TfrmClassifica::BtnG2Click(int Tag) {
  const int i = paginaPrincipal_;
  if (i < 0 || i >= QuantidadePaginas() || miniaturas_[static_cast<std::size_t>(i)]->Tag < 0) return;
  if (imgPrincipal->image().isNull()) return;
  const imaging::Rotation giro =
      Tag == 3 ? imaging::Rotation::Left90 : (Tag == 4 ? imaging::Rotation::Half : imaging::Rotation::Right90);
  const QImage girada = imaging::Rotate(imgPrincipal->image(), giro);
  const std::string& arquivo = arquivos_[static_cast<std::size_t>(i)];
  imaging::SaveSettings ajustes;
  // The resolution goes along with the turned image; ImprimirPagina derives the printed size from
  // it.
  ajustes.dpi = imaging::DpiFromDotsPerMeter(girada.dotsPerMeterX());
  ajustes.jpegQuality = 90;
  std::string erro;
  // The file is written plain over the enciphered one, then enciphered again.
  if (!imaging::SaveImage(girada, arquivo, ajustes, &erro)) {
    SalvarLog("BtnG2Click", gloArquivoLog, arquivo + ": " + erro);
    MostraAviso(this, kCaptionAtencao, kFalhaLerImagem, idErro);
    return;
  }
  // Read back while the file is still plain; after CryptFile the image loader could not make sense
  // of it. The screen thus shows what was saved.
  const QImage salva = imaging::LoadImage(arquivo, &erro);
  std::string resultado;
  CryptFile(true, arquivo, PastaPacote(pacId_), ChaveDados, resultado);
  if (resultado != "True") {
    SalvarLog("BtnG2Click", gloArquivoLog, resultado);
    MostraAviso(this, kCaptionAtencao, resultado, idErro);
  }
  imgPrincipal->setImage(salva);
  miniaturas_[static_cast<std::size_t>(i)]->setImage(salva);
}

// prcRedesenha selects the first page of the new screen. Pending document choices survive the
// change of screen, as they live in the vectors and not in the view.
void TfrmClassifica::btnAntClick() {
  if (paginaTela_ <= 1) return;
  --paginaTela_;
  prcRedesenha(false);
}

void TfrmClassifica::btnProClick() {
  if (paginaTela_ >= paginasTela_) return;
  ++paginaTela_;
  prcRedesenha(false);
}

void TfrmClassifica::btnPadraoDropDown(int Pagina) { popDocumento->setProperty("Tag", Pagina); }

// Gives the first entry with this caption. Captions may repeat, so the overload by document and
// page is the one to use where the exact entry matters.
QAction* TfrmClassifica::EntradaMenu(const std::string& Legenda) const {
  for (QAction* a : popDocumento->actions())
    if (a->property("Legenda").toString().toStdString() == Legenda) return a;
  return nullptr;
}

// Null when no entry has both numbers, which includes photo pages, as they have no entry.
QAction* TfrmClassifica::EntradaMenu(int Documento, int Pagina) const {
  for (QAction* a : popDocumento->actions())
    if (a->property("Documento").toInt() == Documento && a->property("PaginaDoc").toInt() == Pagina) return a;
  return nullptr;
}

// False for a null entry and for one whose "Marcada" was not set yet, since a missing property
// reads as false.
bool TfrmClassifica::EntradaMarcada(const QAction* Entrada) const {
  return Entrada && Entrada->property("Marcada").toBool();
}

// Marks with the red disc the entries no page holds, and disables confirming if there is one. It
// does not enable the button again, so the caller has to do that beforehand.
void TfrmClassifica::marcarEntradas() {
  for (QAction* a : popDocumento->actions()) {
    const bool comPagina = std::find(entradas_.begin(), entradas_.end(), a) != entradas_.end();
    a->setProperty("Marcada", !comPagina);
    a->setIcon(comPagina ? QIcon() : iconeSemDono());
    if (!comPagina) btnConf->setEnabled(false);
  }
}

// Gives the chosen document to the page that opened the menu, in memory alone. Say page A holds a
// and page B holds b. Choosing b on A empties B, puts b on A and leaves a without a page: a gets
// the red disc and confirming is disabled. Choosing a on B completes the exchange, and confirming
// is possible again.
void TfrmClassifica::prcMenuItemClick(QAction* Entrada) {
  const int origem = popDocumento->property("Tag").toInt();
  if (!Entrada || origem < 0 || origem >= QuantidadePaginas()) return;
  if (documentos_[static_cast<std::size_t>(origem)] == 1) return;  // a photo page takes no document
  const QString legenda = Entrada->property("Legenda").toString();
  // 1.
  btnOk->setEnabled(false);
  btnCancelar->setEnabled(false);
  btnConf->show();
  btnNConf->show();
  // Must precede marcarEntradas, which takes the permission back while an entry has no page.
  btnConf->setEnabled(true);
  // 2. The page that holds this document and page loses it (captions may repeat: two documents
  // of the same title).
  for (int i = 0; i < QuantidadePaginas(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (entradas_[k] != Entrada) continue;
    rotulos_[k]->clear();
    rotulos_[k]->setToolTip(QString());
    legendas_[k].clear();
    // An empty pending name marks a page without a document; btnConfClick refuses to rename while
    // one exists. If the page that opened the menu already holds the entry, it is emptied here and
    // filled again in step 3.
    pendentes_[k].clear();
    entradas_[k] = nullptr;
    break;
  }
  // 3. ... and the page that opened the menu takes it.
  const auto o = static_cast<std::size_t>(origem);
  rotulos_[o]->setText(legenda);
  rotulos_[o]->setToolTip(legenda);
  legendas_[o] = legenda.toStdString();
  pendentes_[o] = Entrada->property("Arquivo").toString().toStdString();
  entradas_[o] = Entrada;
  // 4. Confirming needs every document and page on a thumbnail.
  marcarEntradas();
}

namespace {

// Renames every file Origem to its Destino as one step: each file first moves aside to a free
// name, then to its new name. A rename never replaces an existing file, and when one fails the
// names already changed are put back, so the folder ends as it was. Erro names what failed.
bool RenomearJuntos(const std::vector<std::pair<std::string, std::string>>& Trocas, std::string& Erro) {
  // Two passes let pages exchange names. With 2-1.jpg and 3-1.jpg trading places, a direct rename
  // would find its target still there and QFile::rename would refuse. temporarios[k] is the aside
  // name of Trocas[k].
  std::vector<std::string> temporarios;
  // Undoes in the reverse order: the first "renomeados" files go from the new name back to the
  // aside name, then the first "movidosAoLado" go from there to the old one. A step that fails is
  // logged and the others are still tried.
  auto desfazer = [&](std::size_t movidosAoLado, std::size_t renomeados) {
    for (std::size_t k = renomeados; k-- > 0;)
      if (!QFile::rename(QString::fromStdString(Trocas[k].second), QString::fromStdString(temporarios[k])))
        SalvarLog("btnConfClick", gloArquivoLog, "Não voltou " + Trocas[k].second + " para " + temporarios[k]);
    for (std::size_t k = movidosAoLado; k-- > 0;)
      if (!QFile::rename(QString::fromStdString(temporarios[k]), QString::fromStdString(Trocas[k].first)))
        SalvarLog("btnConfClick", gloArquivoLog, "Não voltou " + temporarios[k] + " para " + Trocas[k].first);
  };
  for (std::size_t k = 0; k < Trocas.size(); ++k) {
    // "2-1.jpg" moves to "2-1.jpgzaltor", or to "2-1.jpgzaltor1" and onward if that is taken.
    // Should no number up to 999 be free, the rename below refuses and the undo runs.
    std::string temporario = Trocas[k].first + "zaltor";
    for (int n = 1; QFile::exists(QString::fromStdString(temporario)) && n < 1000; ++n)
      temporario = Trocas[k].first + "zaltor" + std::to_string(n);
    if (!QFile::rename(QString::fromStdString(Trocas[k].first), QString::fromStdString(temporario))) {
      Erro = Trocas[k].first;
      // Only the k files before this one have moved aside, and none has its new name yet.
      desfazer(k, 0);
      return false;
    }
    temporarios.push_back(temporario);
  }
  for (std::size_t k = 0; k < Trocas.size(); ++k) {
    if (!QFile::rename(QString::fromStdString(temporarios[k]), QString::fromStdString(Trocas[k].second))) {
      Erro = Trocas[k].second;
      // Here all files were moved aside and the first k already have their new names.
      desfazer(Trocas.size(), k);
      return false;
    }
  }
  return true;
}

}  // namespace

// Renames the files to their pending names and makes the pending state the confirmed one. On
// failure it returns before touching the vectors, so the choices stay on screen to be tried again
// or dropped.
void TfrmClassifica::btnConfClick() {
  std::vector<std::pair<std::string, std::string>> trocas;
  std::string erro;
  std::vector<std::string> destinos;
  for (std::size_t k = 0; k < arquivos_.size(); ++k) {
    // Unchanged pages take no part; their files stay where they are.
    if (pendentes_[k] == arquivos_[k]) continue;
    // A page without a document, or two pages with the same one: nothing may be renamed.
    if (pendentes_[k].empty() || std::find(destinos.begin(), destinos.end(), pendentes_[k]) != destinos.end()) {
      erro = pendentes_[k].empty() ? arquivos_[k] : pendentes_[k];
      break;
    }
    destinos.push_back(pendentes_[k]);
    trocas.emplace_back(arquivos_[k], pendentes_[k]);
  }
  if (erro.empty()) RenomearJuntos(trocas, erro);
  if (!erro.empty()) {
    SalvarLog("btnConfClick", gloArquivoLog, "Alterações não confirmadas: " + erro);
    MostraAviso(this, kCaptionAtencao, kFalhaAtualizar + erro, idErro);
    return;
  }
  // Tells btnOkClick to store the pages. From here on the vectors agree with the folder, which is
  // why they are updated after the renames and not before.
  alterado_ = true;
  arquivos_ = pendentes_;
  legendasConfirmadas_ = legendas_;
  entradasConfirmadas_ = entradas_;
  btnConf->hide();
  btnNConf->hide();
  btnOk->setEnabled(true);
  btnCancelar->setEnabled(true);
  // An entry's tag follows it to the position that now holds it.
  for (int i = 0; i < QuantidadePaginas(); ++i)
    if (QAction* a = entradas_[static_cast<std::size_t>(i)]) a->setProperty("Tag", i);
  paginaTela_ = 1;
  // Each position keeps its picture, now under another name; the reload brings caption, tag and
  // menu button in line with it.
  prcRedesenha(true);
}

// Drops the pending choices. No file was touched by them, so restoring the vectors is enough; the
// reload then rewrites the captions that prcMenuItemClick cleared.
void TfrmClassifica::btnNConfClick() {
  btnConf->hide();
  btnNConf->hide();
  btnOk->setEnabled(true);
  btnCancelar->setEnabled(true);
  pendentes_ = arquivos_;
  legendas_ = legendasConfirmadas_;
  entradas_ = entradasConfirmadas_;
  for (QAction* a : popDocumento->actions()) {
    a->setProperty("Marcada", false);
    a->setIcon(QIcon());
  }
  paginaTela_ = 1;
  prcRedesenha(true);
}

// Prints the ticked pages of all screens as one job, in page order. The first failure ends the
// loop and is reported once, after the job has been closed.
void TfrmClassifica::btnImprimirClick() {
  std::vector<int> marcadas;
  for (int i = 0; i < QuantidadePaginas(); ++i)
    if (imprimir_[static_cast<std::size_t>(i)]->isChecked()) marcadas.push_back(i);
  if (marcadas.empty()) {
    MostraAviso(this, kCaptionAtencao, kNenhumaPagina);
    return;
  }
  std::unique_ptr<ImpressoraPaginas> impressora = escolherImpressora_ ? escolherImpressora_(this) : nullptr;
  // No printer chooser, or a cancelled dialog, ends the click without a message.
  if (!impressora) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string resultado = impressora->Iniciar();
  for (int i : marcadas) {
    // The loop is left by break, not by return, so that the job is released and the wait cursor
    // restored below.
    if (resultado != "OK") break;
    QImage imagem;
    if (!carregarPagina(arquivos_[static_cast<std::size_t>(i)], imagem)) {
      resultado = "Página ilegível: " + arquivos_[static_cast<std::size_t>(i)];
      break;
    }
    resultado = impressora->ImprimirPagina(imagem);
    if (resultado == "OK") imprimir_[static_cast<std::size_t>(i)]->setChecked(false);
  }
  if (resultado == "OK") resultado = impressora->Finalizar();
  impressora.reset();  // a job left open is aborted
  QApplication::restoreOverrideCursor();
  if (resultado != "OK") {
    SalvarLog("btnImprimirClick", gloArquivoLog, resultado);
    MostraAviso(this, kCaptionAtencao, kFalhaImpressora, idErro);
  }
}

// Closes with mrOk, first storing the pages if a change was confirmed. All files are sent, not
// just the renamed ones, each under the numbers its current name holds: "12-3.jpg" goes to
// document 12, page 3.
void TfrmClassifica::btnOkClick() {
  if (alterado_) {
    // The pages are the open package's, of this station.
    const std::string& estacao = pacOwner_;
    for (const std::string& arquivo : arquivos_) {
      const std::string nome = RetirarPasta(arquivo);
      const std::string documento = DocumentoArquivo(nome);
      const std::string pagina = PaginaArquivo(nome);
      // Stands as the answer when the name does not yield two numbers, so such a file takes the
      // same failure path as a refused store.
      std::string resultado = "Nome de página inválido.";
      const std::optional<int> numeroDocumento = numeroDoNome(documento);
      const std::optional<int> numeroPagina = numeroDoNome(pagina);
      if (numeroDocumento && numeroPagina) {
        ReconectarServidorDB();
        ArmazenarPagina({*numeroDocumento, *numeroPagina, estacao}, arquivo, resultado);
      }
      if (resultado != "True") {
        SalvarLog("btnOkClick", gloArquivoLog, resultado);
        MostraAviso(this, kCaptionAtencao, kFalhaAtualizar + arquivo, idErro);
        // The form stays open and alterado_ stays set, so another confirmation sends the pages
        // again from the first.
        return;
      }
    }
  }
  fechandoPorBotao_ = true;
  done(mrOk);
}

// mrRetry sets going back apart from cancelling. Nothing is stored on this way, even after changes
// confirmed on the form.
void TfrmClassifica::btnCancelarClick() {
  fechandoPorBotao_ = true;
  done(mrRetry);
}

void TfrmClassifica::btnCancelatudoClick() {
  std::string resposta;
  MostraDialogo(this, kCaptionAtencao, "Confirma o CANCELAMENTO desse registro?", {bdOk, bdCancelar}, idPergunta,
                resposta);
  // Any other answer, such as the cancel button's, leaves the form as it was.
  if (resposta != "mrOk") return;
  fechandoPorBotao_ = true;
  done(mrCancel);
}

// Dialog closings meet here. The form's own buttons set fechandoPorBotao_ first and pass straight
// through with their result; without it the operator is asked, and a refusal returns without
// closing.
void TfrmClassifica::done(int Resultado) {
  if (!fechandoPorBotao_) {
    // Closed by the window (or Esc): only a confirmed return to the main screen closes it, and
    // then as a cancellation.
    std::string resposta;
    MostraDialogo(this, kCaptionAtencao, "Deseja retornar à tela principal?", {bdOk, bdCancelar}, idPergunta, resposta);
    if (resposta != "mrOk") return;
    // Keeps a further call from asking again once the operator has agreed.
    fechandoPorBotao_ = true;
    Resultado = mrCancel;
  }
  QDialog::done(Resultado);
}
