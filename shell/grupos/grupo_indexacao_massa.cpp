/*
 * Lets the operator index scanned packages one by one: the current row of the mass list names a
 * package, its archive is unpacked into a folder, and the folder's images fill a strip and a large
 * view beside the phone and CPF edits. Avançar checks both values, writes them through
 * IndexarPacoteMassa, starts the send on a worker and loads the package that moves into the same
 * row; Voltar steps one row back. The list's cursor is shared state, so row and package id are
 * read before a step that changes the list. An empty list takes the wizard to its first screen.
 */
#include "shell/grupos/grupo_indexacao_massa.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QTransform>
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/texto.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/untValidacoes.h"
#include "platform/ui/code_button.h"
#include "platform/ui/panel.h"
#include "platform/ui/progresso.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/passos_pacote.h"
#include "shell/status_estacao.h"
#include "shell/untZaltor.h"
#include "workflow/assistente.h"
#include "workflow/atendimento.h"
#include "workflow/indexacao_massa.h"
#include "workflow/indexar_pacote_massa.h"
#include "workflow/pacote_arquivos.h"
#include "workflow/reenviar_pacote.h"
#include "workflow/sequencia.h"
#include "workflow/threads_envio.h"
#include "workflow/untZaltorFuncoes.h"

namespace fs = std::filesystem;

namespace {

// Set by the builder and cleared by Qt when the panel is destroyed, so Avançar and Voltar find
// either a live panel or nullptr.
QPointer<TPainelIndexacaoMassa> gPainel;

const std::string kSemRegistro = "Não existe registro para indexar.";

void definirStatus(const std::string& texto) {
  if (frmZaltorQZ) frmZaltorQZ->pnlInformacoesAdd->setText(QString::fromStdString(texto));
}

// The wizard back at its first screen, once the current event has returned (the click or build
// that asks for it lives on the screen that goes).
void reiniciarDepois() {
  QTimer::singleShot(0, frmZaltorQZ, [] { ButtonNovoClienteClick(); });
}

// Unpacks the package; a failure is shown (the strip then shows nothing and Avançar tries again).
bool extrair(const std::string& PacId) {
  // ExtrairPacote answers "True" or the message to show; callers that can carry on with an empty
  // strip ignore the result.
  const std::string r = ExtrairPacote(PacId);
  if (r == "True") return true;
  InformarOperador(r);
  return false;
}

// The edits' mouse: a right click neither activates an edit nor reaches it (the edits have no
// context menu); a click selects the whole text.
class FiltroMouseEdit : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Objeto, QEvent* Evento) override {
    if (Evento->type() == QEvent::MouseButtonPress || Evento->type() == QEvent::MouseButtonRelease ||
        Evento->type() == QEvent::MouseButtonDblClick) {
      const auto* mouse = static_cast<QMouseEvent*>(Evento);
      // Returning true ends the event here, so the edit neither takes the focus nor moves its
      // cursor on a right click.
      if (mouse->button() == Qt::RightButton) return true;
      // The edit handles the release after this filter has run, so the selection is made from the
      // event loop; made here, the edit's own handling could undo it.
      if (Evento->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
        if (auto* e = qobject_cast<QLineEdit*>(Objeto)) QTimer::singleShot(0, e, [e] { e->selectAll(); });
    }
    return QObject::eventFilter(Objeto, Evento);
  }
};

// The CPF mask's text check (EditChange): 11 digits are checked; a wrong number is refused.
void cpfAlterado(ui::MaskEdit* Edit) {
  // The mask keeps its punctuation out of the value, so a complete number such as 123.456.789-09
  // arrives as 11 characters. Shorter text is still being typed and is let through.
  const std::string cpf = Edit->maskedText().trimmed().toStdString();
  if (cpf.size() != 11) return;
  std::string r;
  ValidarCPF(cpf, r);
  if (r == "True") return;
  // Besides "True" and "False" ValidarCPF can return an error text; that is a failure of the check
  // itself and ends the program.
  if (r != "False") FinalizarComMensagem(frmZaltorQZ, r + kFimMensagemSuporte, "EditChange", r);
  InformarOperador("CPF Inválido!");
  // Clearing the text fires textChanged again; that nested call sees an empty value and returns at
  // the length test.
  Edit->setMaskedText({});
  Edit->setFocus();
}

ui::MaskEdit* criarEdit(QWidget* Pai, const QString& Mascara, int Tag, QObject* Filtro) {
  auto* e = new ui::MaskEdit(Pai);
  e->setEditMask(Mascara);
  e->setProperty("Tag", Tag);
  e->resize(110, e->sizeHint().height());
  e->move(10, 0);
  e->setContextMenuPolicy(Qt::PreventContextMenu);
  e->installEventFilter(Filtro);
  return e;
}

ui::TLMDButton* criarBotao(QWidget* Pai, const char* Texto, int Tag, const std::string& Glifo,
                           const BibliotecaCompanheira& Zlt02) {
  auto* b = new ui::TLMDButton(Pai);
  b->setText(TextoQt(Texto));
  b->setProperty("Tag", Tag);
  const QIcon icone = GlifoBotao(LerBitmapZlt02(Zlt02, Glifo), 2);
  if (!icone.isNull()) {
    b->setIcon(icone);
    const QList<QSize> tamanhos = icone.availableSizes();
    // The button takes the glyph's own size, so that the style's default icon size does not
    // rescale it.
    if (!tamanhos.isEmpty()) b->setIconSize(tamanhos.front());
  }
  b->resize(ui::TLMDButton::kLarguraPadrao, ui::TLMDButton::kAlturaPadrao);
  return b;
}

// Avançar, Voltar and the configuration after a package was loaded.
void botoesAposCarga() {
  TfrmZaltorQZ* f = frmZaltorQZ;
  if (!f) return;
  // Rows count from 1, so the comparison fails when the current row lies beyond the list;
  // gloPermiteAvancar can hold back both Avançar and Voltar.
  f->btnAvancar->setEnabled(gloPermiteAvancar && QuantidadeListaMassa() >= LinhaListaMassa());
  f->btnVoltar->setEnabled(gloPermiteAvancar && gloTopo > 0);
  f->btnConfigurarSistema->setEnabled(gloTopo == 0 && PermiteConfigurar());
}

// Loads the current package of the list into the screen: pages, cleared fields, status line.
void carregarPacote(TPainelIndexacaoMassa* p) {
  const std::string pacId = PacoteAtualMassa();
  // The result is ignored on purpose: the operator has seen the message, the strip comes up empty,
  // and the status line and buttons must be updated all the same.
  extrair(pacId);
  if (p) {
    CarregarImagensPacote(pacId, p->ListaImagens, p->Imagem);
    p->edtAcesso->setMaskedText({});
    if (p->edtAcesso->isVisible()) p->edtAcesso->setFocus();
    // This fires cpfAlterado, which ignores the empty text.
    p->edtCpf->setMaskedText({});
  }
  definirStatus(TextoStatusMassa());
  botoesAposCarga();
}

// The list read again after the shown package left it: the package now at the remembered row,
// else (the list is empty) the wizard's first screen, with the message when Avisar is set.
void proximoPacote(TPainelIndexacaoMassa* p, int Linha, bool Avisar) {
  LerListaMassa();
  if (QuantidadeListaMassa() > 0) {
    // When the shown package leaves the list its successor moves up into its row: after row 3 of 5
    // is sent, row 3 of the remaining 4 is the former fourth, so the same number leads on to the
    // next package.
    IrParaLinhaMassa(Linha);
    carregarPacote(p);
    return;
  }
  if (Avisar) InformarOperador(kSemRegistro);
  // Callers must return soon after this: the restart is only queued, and the panel goes with it.
  reiniciarDepois();
}

// Ends the program after a failure of the indexing step. The mass folder goes first: its images
// may already be enciphered, and the next indexing must unpack the stored archive afresh.
[[noreturn]] void falhaIndexacao(const std::string& PacId, const std::string& Mensagem) {
  ExcluirPastaPacote(PacId);
  FinalizarComMensagem(frmZaltorQZ, Mensagem + kFimMensagemSuporte, "AvancarIndexacaoMassa", Mensagem);
}

}  // namespace

// ---- Large view and strip

TVisaoImagem::TVisaoImagem(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::PointingHandCursor);
  setAutoFillBackground(true);
}

void TVisaoImagem::DefinirImagem(const QImage& Imagem) {
  imagem_ = Imagem;
  update();
}

void TVisaoImagem::paintEvent(QPaintEvent*) {
  if (imagem_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The picture is fitted whole and centred: a 1000 x 1400 page in a 500 x 400 view becomes 285 x
  // 400, drawn at x = (500 - 285) / 2 = 107 and y = 0.
  const QSize tamanho = imagem_.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect alvo(QPoint((width() - tamanho.width()) / 2, (height() - tamanho.height()) / 2), tamanho);
  p.drawImage(alvo, imagem_);
}

TFaixaImagens::TFaixaImagens(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::ListMode);
  setFlow(QListView::TopToBottom);
  setIconSize(QSize(100, 140));
  setSpacing(2);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With both scroll bars off the strip relies on AjustarMiniaturas to shrink the thumbnails until
  // the pages fit.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSelectionMode(QAbstractItemView::SingleSelection);
  viewport()->setCursor(Qt::PointingHandCursor);
}

namespace {
// Each row carries its file path and its full-size image under these roles. The image is kept
// apart from the file so that it can be turned without writing to disk.
constexpr int kPapelArquivo = Qt::UserRole;
constexpr int kPapelImagem = Qt::UserRole + 1;

QIcon miniatura(const QImage& imagem) {
  if (imagem.isNull()) return {};
  return QIcon(QPixmap::fromImage(imagem.scaledToWidth(100, Qt::SmoothTransformation)));
}
}  // namespace

void TFaixaImagens::Adicionar(const std::string& Arquivo) {
  // A file that cannot be read gives a null image but still gets its row, without a thumbnail, so
  // it can be selected and deleted.
  const QImage imagem(QString::fromStdString(Arquivo));
  // Giving the list as parent appends the item at once, so count() already includes it when the
  // thumbnails are adjusted below.
  auto* item = new QListWidgetItem(this);
  item->setData(kPapelArquivo, QString::fromStdString(Arquivo));
  item->setData(kPapelImagem, imagem);
  item->setIcon(miniatura(imagem));
  item->setToolTip(QString::fromStdString(fs::path(Arquivo).filename().string()));
  AjustarMiniaturas();
}

void TFaixaImagens::AjustarMiniaturas() {
  const int paginas = std::max(1, count());
  // Each row holds its thumbnail, the spacing around it and the selection frame.
  const int porPagina = (viewport()->height() - 1) / paginas - 2 * spacing() - 6;
  // Example with a viewport 601 high and spacing 2: five pages give 600 / 5 - 4 - 6 = 110, so
  // thumbnails of 79 x 110; one page is held at 140 and comes out 100 x 140; twenty pages would
  // give 20 and are held at 30, from where the strip grows taller than its view.
  const int altura = std::clamp(porPagina, 30, 140);
  const QSize tamanho(std::min(100, altura * 100 / 140 + 1), altura);
  // Setting an icon size makes the list lay out its rows again, so an unchanged size is skipped.
  if (tamanho != iconSize()) setIconSize(tamanho);
}

void TFaixaImagens::resizeEvent(QResizeEvent* Evento) {
  QListWidget::resizeEvent(Evento);
  AjustarMiniaturas();
}

std::string TFaixaImagens::Arquivo(int Linha) const {
  // item() gives nullptr for a row outside the list, including the -1 of "no current row"; the
  // result is then an empty path.
  const QListWidgetItem* i = item(Linha);
  return i ? i->data(kPapelArquivo).toString().toStdString() : std::string();
}

QImage TFaixaImagens::Imagem(int Linha) const {
  const QListWidgetItem* i = item(Linha);
  return i ? i->data(kPapelImagem).value<QImage>() : QImage();
}

void TFaixaImagens::DefinirImagem(int Linha, const QImage& Imagem) {
  QListWidgetItem* i = item(Linha);
  if (!i) return;
  // Image and thumbnail change together, while the path under kPapelArquivo and the file behind it
  // stay untouched.
  i->setData(kPapelImagem, Imagem);
  i->setIcon(miniatura(Imagem));
}

// ---- The panel

TPainelIndexacaoMassa::TPainelIndexacaoMassa(QWidget* Container) : QFrame(Container) {
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  if (Container) setPalette(Container->palette());
  // One filter serves both edits; as a child of the panel it lives as long as they do.
  auto* filtro = new FiltroMouseEdit(this);
  const BibliotecaCompanheira zlt02(kArquivoZlt02);

  lblAcesso = new QLabel(QString::fromStdString(" " + gloCaptionMsisdn + " " + gloLabelCompAcesso), this);
  edtAcesso = criarEdit(this, QStringLiteral("(99)9999-9999;0;_"), 4, filtro);
  lblCpf = new QLabel(QStringLiteral("CPF"), this);
  edtCpf = criarEdit(this, QStringLiteral("999.999.999-99;0;_"), 4, filtro);
  ListaImagens = new TFaixaImagens(this);
  ListaImagens->setPalette(palette());
  Imagem = new TVisaoImagem(this);
  Imagem->setPalette(palette());
  btnGirar90 = criarBotao(this, "&Girar &90º", 90, "clr90dir", zlt02);
  btnGirar180 = criarBotao(this, "G&irar 180º", 180, "clr180girar", zlt02);
  btnExcluir = criarBotao(this, "&Excluir Imagem", -1, "delete", zlt02);
  // The order is a contract with CalcularLayoutIndexacaoMassa: Posicionar gives rectangle,
  // visibility and tab position number i to component number i. A control added or moved here
  // needs the same change in the layout.
  componentes_ = {lblAcesso, edtAcesso, lblCpf, edtCpf, ListaImagens, Imagem, btnGirar90, btnGirar180, btnExcluir};
  for (QWidget* w : componentes_) {
    w->move(10, 0);
    // Everything starts hidden, and Posicionar shows what the layout marks as visible.
    w->hide();
  }
  // The labels need their final size now, because Posicionar feeds their width and height into the
  // layout.
  lblAcesso->adjustSize();
  lblCpf->adjustSize();

  connect(edtCpf, &QLineEdit::textChanged, this, [e = edtCpf] { cpfAlterado(e); });
  connect(ListaImagens, &QListWidget::itemSelectionChanged, this, [this] { ListaImagensImageSelect(this); });
  for (ui::TLMDButton* b : {btnGirar90, btnGirar180, btnExcluir})
    connect(b, &QAbstractButton::clicked, this, [this, b] { ExcluirImagemClick(this, b->property("Tag").toInt()); });

  // The panel fills the visible part of the screen area, whatever the window's size.
  if (QWidget* vista = Container ? Container->parentWidget() : nullptr) vista->installEventFilter(this);
  // Both the container and its parent are watched, since Posicionar may take its size from either.
  if (Container) Container->installEventFilter(this);
}

QWidget* TPainelIndexacaoMassa::Componente(int i) const {
  return i >= 0 && i < QuantidadeComponentes() ? componentes_[static_cast<std::size_t>(i)] : nullptr;
}

bool TPainelIndexacaoMassa::eventFilter(QObject* Objeto, QEvent* Evento) {
  // The new placement waits for the event loop, when the watched widgets have finished their own
  // resizing; the event itself is passed on.
  if (Evento->type() == QEvent::Resize) QTimer::singleShot(0, this, [this] { Posicionar(); });
  return QFrame::eventFilter(Objeto, Evento);
}

void TPainelIndexacaoMassa::Posicionar() {
  QWidget* area = parentWidget();
  if (!area) return;
  QWidget* vista = area->parentWidget();
  // Inside a scroll area the container's parent is the viewport, and its size is the part really
  // visible; the container itself may be larger. Without a scroll area the container's size is
  // used.
  const QSize tamanho =
      qobject_cast<QScrollArea*>(vista ? vista->parentWidget() : nullptr) ? vista->size() : area->size();
  setGeometry(0, 0, tamanho.width(), tamanho.height());

  EntradaLayoutIndexacaoMassa e;
  e.LarguraPainel = width();
  e.AlturaPainel = height();
  e.ExigeAcesso = gloExigeAcesso;
  e.ExigeCpfCnpj = gloExigeCpfCnpj;
  e.AlturaRotulo = lblAcesso->height();
  e.LarguraRotuloAcesso = lblAcesso->width();
  e.LarguraRotuloCpf = lblCpf->width();
  // edtAcesso stands for both edits, which criarEdit makes with the same height.
  e.AlturaEdit = edtAcesso->height();
  e.LarguraTextoExcluir = btnExcluir->sizeHint().width();
  const LayoutIndexacaoMassa l = CalcularLayoutIndexacaoMassa(e);
  std::vector<std::pair<int, QWidget*>> ordem;
  for (int i = 0; i < LayoutIndexacaoMassa::kControles; ++i) {
    const Retangulo& r = l.Controles[i];
    QWidget* w = componentes_[static_cast<std::size_t>(i)];
    w->setGeometry(r.Left, r.Top, r.Width, r.Height);
    w->setVisible(l.Visivel[i]);
    // A negative tab position keeps a control out of the tab chain.
    if (l.OrdemTab[i] >= 0) ordem.emplace_back(l.OrdemTab[i], w);
  }
  // setTabOrder links one pair at a time, so the controls must be in ascending order first:
  // positions 2, 0, 1 are sorted to 0, 1, 2 and linked as 0-1 and then 1-2.
  std::sort(ordem.begin(), ordem.end());
  for (std::size_t i = 1; i < ordem.size(); ++i) setTabOrder(ordem[i - 1].second, ordem[i].second);
}

TPainelIndexacaoMassa* PainelIndexacaoMassa() { return gPainel.data(); }

// ---- Builder

QWidget* MontarGrupoIndexacaoMassa(const TGrupo& /*Grupo*/, int /*Indice*/, QWidget* Container) {
  MesclarRequisitosIndexacaoMassa();
  const std::string r = LerListaMassa();
  // A failed read is reported but does not stop the build by itself; the row count decides, and an
  // empty list adds its own message and restarts the wizard.
  if (r != "True") InformarOperador(r);
  if (QuantidadeListaMassa() == 0) {
    InformarOperador(kSemRegistro);
    reiniciarDepois();
    return nullptr;
  }
  // The first row must be current before PacoteAtualMassa is asked for the package.
  IrParaLinhaMassa(1);
  const std::string pacId = PacoteAtualMassa();
  extrair(pacId);
  auto* p = new TPainelIndexacaoMassa(Container);
  gPainel = p;
  // Placed at once, so that the controls have their size and visibility before the images are
  // loaded and the queued focus call checks isVisible.
  p->Posicionar();
  // The phone edit takes the focus once the screen is on view.
  QTimer::singleShot(0, p->edtAcesso, [e = p->edtAcesso] {
    if (e->isVisible()) e->setFocus();
  });
  CarregarImagensPacote(pacId, p->ListaImagens, p->Imagem);
  return p;
}

// ---- Handlers

void CarregarImagensPacote(const std::string& PacId, TFaixaImagens* Lista, TVisaoImagem* Imagem) {
  if (!Lista || !Imagem) return;
  // Clearing and filling would run ListaImagensImageSelect on a half-filled list; with the signals
  // blocked, the first image is put into the large view by hand at the end.
  QSignalBlocker bloqueio(Lista);
  Lista->clear();
  Imagem->Limpar();
  const std::string pasta = PastaPacote(PacId);
  // Without a folder both views stay empty, as they do after a failed extraction.
  if (pasta.empty()) return;
  for (const std::string& arquivo : ImagensPastaPacote(pasta)) Lista->Adicionar(arquivo);
  if (Lista->count() == 0) return;
  Lista->setCurrentRow(0);
  Imagem->DefinirImagem(Lista->Imagem(0));
}

void ListaImagensImageSelect(TPainelIndexacaoMassa* Painel) {
  if (!Painel) return;
  const int linha = Painel->ListaImagens->currentRow();
  // With no current row, Imagem(-1) gives a null image and the large view goes blank.
  Painel->Imagem->DefinirImagem(Painel->ListaImagens->Imagem(linha));
  Painel->Imagem->repaint();
}

void ExcluirImagemClick(TPainelIndexacaoMassa* Painel, int Tag) {
  if (!Painel) return;
  TFaixaImagens* lista = Painel->ListaImagens;
  const int linha = lista->currentRow();
  // A list can have a current row that is not selected; both are required, so that nothing the
  // operator does not see marked is turned or deleted.
  if (linha < 0 || lista->selectedItems().isEmpty()) {
    InformarOperador("Nenhuma imagem selecionada.");
    return;
  }
  if (Tag == 90 || Tag == 180) {
    // Only what the operator sees turns; the file goes as scanned.
    const QTransform giro = QTransform().rotate(-Tag);
    // The turned image replaces the one in the strip, so the turn is still there when the operator
    // comes back to the page, and turns add up: 90 twice equals 180.
    lista->DefinirImagem(linha, lista->Imagem(linha).transformed(giro));
    Painel->Imagem->DefinirImagem(Painel->Imagem->Imagem().transformed(giro));
    return;
  }
  if (Tag != -1) return;
  const std::string pergunta =
      lista->count() == 1
          ? "Está é a última imagem do registro, exclui-la resultará na exclusão do mesmo.\r\n\r\nDeseja continuar?"
          : "Deseja continuar a excluir a imagem?";
  std::string resposta;
  MostraDialogo(frmZaltorQZ, kCaptionAtencao, pergunta, {bdSim, bdNao}, idPergunta, resposta);
  // An answer other than "mrYes", such as closing the dialog with another result, leaves the page
  // alone.
  if (resposta != "mrYes") return;
  Painel->Imagem->Limpar();
  std::error_code ec;
  // The error_code form does not throw; the row leaves the strip even if the file could not be
  // removed.
  fs::remove(lista->Arquivo(linha), ec);
  // takeItem hands ownership of the item to the caller, so it has to be deleted here. Its path was
  // needed for the removal just above, hence the order.
  delete lista->takeItem(linha);
  lista->AjustarMiniaturas();
  if (lista->count() > 0) return;

  // The last page went: the package goes with it.
  const int linhaLista = LinhaListaMassa();
  // Row and id are read before the deletion, while the list still stands on this package;
  // proximoPacote needs the old row number afterwards.
  const std::string pacId = PacoteAtualMassa();
  if (VerificarConexao()) return;  // the wizard was restarted
  ExcluirPacoteMassa(pacId);
  proximoPacote(Painel, linhaLista, true);
}

// ---- Avançar and Voltar

bool IniciarIndexacaoMassa() {
  // False tells the caller that there is nothing to index or no main window; no state has been
  // changed then.
  if (QuantidadeListaMassa() == 0 || !frmZaltorQZ) return false;
  // The text on the status panel is saved before the package status overwrites it.
  gloStatusIndexacao = frmZaltorQZ->pnlInformacoesAdd->text().toStdString();
  definirStatus(TextoStatusMassa());
  return true;
}

void AvancarIndexacaoMassa() {
  TPainelIndexacaoMassa* p = PainelIndexacaoMassa();
  TfrmZaltorQZ* f = frmZaltorQZ;
  if (!p || !f) {
    SalvarLog("AvancarIndexacaoMassa", gloArquivoLog, "Tela de indexação não encontrada.");
    botoesAposCarga();
    return;
  }
  // The mask leaves out brackets and dash, so a full phone number is 10 digits: (11)2345-6789 is
  // read as 1123456789.
  const std::string acesso = p->edtAcesso->maskedText().trimmed().toStdString();
  const std::string cpf = p->edtCpf->maskedText().trimmed().toStdString();
  if (!(acesso.size() == 10 && SomenteDigitos(acesso)) || !(cpf.size() == 11 && SomenteDigitos(cpf))) {
    InformarOperador(
        "Os indexadores não foram preenchidos.\r\nO pacote não será enviado.\r\nAvançando para o próximo "
        "registro.");
    // The last row has no successor, so there the same package is loaded again with empty edits;
    // elsewhere row 2 of 5 moves on to row 3. The skipped package stays in the list.
    if (LinhaListaMassa() < QuantidadeListaMassa()) IrParaLinhaMassa(LinhaListaMassa() + 1);
    carregarPacote(p);
    return;
  }
  const std::string pacId = PacoteAtualMassa();
  const std::string pasta = PastaPacote(pacId);
  // A package whose archive could not be unpacked is tried again; nothing is written meanwhile.
  std::error_code ec;
  if (!fs::is_directory(pasta, ec)) {
    // A second failure leaves the package and the typed values in place and only refreshes the
    // buttons, so Avançar can be pressed again.
    if (!extrair(pacId)) {
      botoesAposCarga();
      return;
    }
    // The strip was empty until now and is filled from the fresh folder; the typed values are
    // kept, and indexing goes on in the same click.
    CarregarImagensPacote(pacId, p->ListaImagens, p->Imagem);
  }

  // The typed values into the rows, the package zipped and waiting for its first send.
  if (VerificarConexao()) return;
  const PassoMassa indexado = IndexarPacoteMassa(f, pacId, acesso, cpf);
  // Feito false ends the program in falhaIndexacao, so the worker below starts only for a package
  // that was indexed.
  if (!indexado.Feito) falhaIndexacao(pacId, indexado.Mensagem);

  // The first send runs on its worker; the screen moves on meanwhile.
  CriarThreadEnviarDigMassa(pacId, 0, PacoteGuardado{});
  // The row number is read as an argument, before proximoPacote reads the list again without the
  // package just indexed.
  proximoPacote(p, LinhaListaMassa(), false);
}

bool VoltarIndexacaoMassa() {
  // On the first row there is no earlier package; false reports that without touching list or
  // screen.
  if (LinhaListaMassa() <= 1) return false;
  IrParaLinhaMassa(LinhaListaMassa() - 1);
  const std::string pacId = PacoteAtualMassa();
  extrair(pacId);
  // The row has already moved and the package is unpacked, so a missing panel skips only the
  // pictures, and the status line is still updated.
  if (TPainelIndexacaoMassa* p = PainelIndexacaoMassa()) CarregarImagensPacote(pacId, p->ListaImagens, p->Imagem);
  definirStatus(TextoStatusMassa());
  return true;
}

void InstalarGrupoIndexacaoMassa() { gloConstrutoresGrupo()["INDMASSA"] = MontarGrupoIndexacaoMassa; }
