/*
 * Builds the contract dialog from page definitions and runs its controls. The constructor picks
 * the kind from gloTipoContrato, draws the buttons, builds the pages of all kinds and then shows
 * just the chosen one. Controls are found by object name through controles_, while ordem_ keeps
 * the names of each kind in definition order for reading the form back. One handler serves many
 * controls: it looks at the sender's name to find the edits, boxes and buttons that must change
 * with it. MostrarMensagem and eventFilter share saidasEmCurso_, so that a message does not set
 * off further checks on leaving an edit.
 */
#include "contract/untContratoVexa.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

#include "contract/controles_contrato.h"
#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"
#include "foundation/texto.h"
#include "foundation/ui/companion_images.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/untValidacoes.h"
#include "foundation/windows1252.h"
#include "platform/ui/keep_inside.h"
#include "platform/ui/mask_edit.h"

// The object is built on the first call, and later calls return the same one, so what is set
// through this reference holds for each form opened afterwards.
RotinasContratoVexa& RotinasContrato() {
  static RotinasContratoVexa rotinas;
  return rotinas;
}

// QLabel has no signals for the pointer or for clicks. These three overrides let the label handle
// the event first and then emit one, which CriarBotoes connects.
void ImagemContrato::enterEvent(QEnterEvent* Evento) {
  QLabel::enterEvent(Evento);
  emit entrou();
}

void ImagemContrato::leaveEvent(QEvent* Evento) {
  QLabel::leaveEvent(Evento);
  emit saiu();
}

void ImagemContrato::mouseReleaseEvent(QMouseEvent* Evento) {
  QLabel::mouseReleaseEvent(Evento);
  emit clicado();
}

namespace {

// Sizes in pixels. The pages and the wait panel get what the title and the buttons leave: 417 - 40
// - 44 = 333.
constexpr int kLargura = 730;
// The widest caption of a grid page's first column (longer ones take two lines).
constexpr int kLarguraRotuloGrade = 120;
constexpr int kAltura = 417;
constexpr int kAlturaTitulo = 40;
constexpr int kAlturaBotoes = 44;
// The hexadecimal note is in blue, green, red order: CB is 203, 66 is 102 and 00 is the red, so
// the numbers run the other way round in QColor.
const QColor kCorTitulo(0, 102, 203);  // $CB6600

// Edits take only what the contract script and the templates can hold (Windows-1252), in upper
// case unless the edit says otherwise.
class ValidadorTextoContrato : public QValidator {
 public:
  ValidadorTextoContrato(bool Maiusculas, QObject* Pai) : QValidator(Pai), maiusculas_(Maiusculas) {}
  // Entrada is changed in place, so a lower case letter is already upper case when it is tested
  // and when it appears in the edit. One character that cannot be held refuses the whole change;
  // empty text is acceptable.
  State validate(QString& Entrada, int&) const override {
    if (maiusculas_) Entrada = Entrada.toUpper();
    for (const QChar c : Entrada) {
      // A character without a Windows-1252 code is recognised by its conversion giving "?". A real
      // question mark gives the same result, so it has to be let through before that test.
      if (c == QLatin1Char('?')) continue;
      const std::string bytes = utf8ToWindows1252(QString(c).toStdString());
      if (bytes == "?") return Invalid;
    }
    return Acceptable;
  }

 private:
  bool maiusculas_;
};

// A plan list: before it opens, its drop-down is as wide as its widest item plus 8 pixels, never
// narrower than the list itself.
class ListaPlanos : public QComboBox {
 public:
  explicit ListaPlanos(QWidget* Pai) : QComboBox(Pai) {}
  void showPopup() override {
    // Measured at each opening, so that plans loaded after the list was built count too. A list 90
    // pixels wide whose widest item takes 200 opens at 208.
    int largura = width();
    const QFontMetrics metrica(font());
    for (int i = 0; i < count(); ++i) largura = std::max(largura, metrica.horizontalAdvance(itemText(i)) + 8);
    view()->setMinimumWidth(largura);
    QComboBox::showPopup();
  }
};

// A picture button look: a rounded plate with the button's glyph and caption. D is grey, H the
// title colour, HO a lighter plate with a frame.
QPixmap DesenharBotao(const QString& Legenda, const QImage& Glifo, char Aspecto) {
  QPixmap p(104, 32);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QColor fundo = Aspecto == 'D' ? QColor(200, 200, 200) : (Aspecto == 'H' ? kCorTitulo : QColor(60, 150, 235));
  g.setBrush(fundo);
  g.setPen(Aspecto == 'O' ? QPen(QColor(255, 200, 0), 2) : Qt::NoPen);
  g.drawRoundedRect(QRectF(1, 1, 102, 30), 6, 6);
  int x = 10;
  if (!Glifo.isNull()) {
    // The glyph bitmap holds two pictures side by side: the left half for H and O, the right half
    // for D. With a bitmap of 32 by 16, each half is 16 wide, is drawn 8 pixels from the top, and
    // the caption starts at 8 + 16 + 4 = 28. Without a glyph the caption starts at 10.
    const int metade = Glifo.width() / 2;
    const QImage parte = Glifo.copy(Aspecto == 'D' ? metade : 0, 0, metade, Glifo.height());
    g.drawImage(QPoint(8, (32 - parte.height()) / 2), parte);
    x = 8 + parte.width() + 4;
  }
  g.setPen(Aspecto == 'D' ? QColor(130, 130, 130) : Qt::white);
  QFont fonte = g.font();
  fonte.setBold(true);
  fonte.setPixelSize(12);
  g.setFont(fonte);
  g.drawText(QRect(x, 0, 104 - x - 4, 32), Qt::AlignVCenter | Qt::AlignLeft, Legenda);
  return p;
}

}  // namespace

TfrmContratoVexa::TfrmContratoVexa(QWidget* Owner) : QDialog(Owner) {
  setObjectName(QStringLiteral("frmContratoVexa"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(kLargura, kAltura);
  setWindowTitle(QStringLiteral("Zaltor QZ - Contrato"));
  // An unknown kind becomes 0, so tipo_ is a valid index into termos_ and ordem_ everywhere below.
  // The two values differ only after that replacement, which is what the log line reports.
  tipo_ = (gloTipoContrato >= 0 && gloTipoContrato < kTiposContrato) ? gloTipoContrato : 0;
  if (tipo_ != gloTipoContrato)
    SalvarLog("FormCreate", gloArquivoLog, "Tipo de contrato desconhecido: " + std::to_string(gloTipoContrato));

  // 1. The main form's colour; the picture panel at the back, the title in its colour.
  if (Owner) {
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Owner->palette().color(QPalette::Window));
    setPalette(paleta);
  }
  setAutoFillBackground(true);

  pnlTitulo = new QWidget(this);
  pnlTitulo->setObjectName(QStringLiteral("pnlTitulo"));
  pnlTitulo->setGeometry(0, 0, kLargura, kAlturaTitulo);
  Image1 = new ImagemContrato(pnlTitulo);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, kLargura, kAlturaTitulo);
  {
    QPixmap fundo(kLargura, kAlturaTitulo);
    fundo.fill(QColor(235, 242, 250));
    QPainter g(&fundo);
    g.fillRect(0, kAlturaTitulo - 3, kLargura, 3, kCorTitulo);
    Image1->setPixmap(fundo);
  }
  lblTitulo = new QLabel(pnlTitulo);
  lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
  // Three pixels lower than the panel is high would cover the coloured line painted at its foot,
  // so the label ends above it.
  lblTitulo->setGeometry(12, 0, kLargura - 24, kAlturaTitulo - 3);
  {
    QFont fonte(QStringLiteral("Verdana"));
    fonte.setPixelSize(19);
    fonte.setBold(true);
    lblTitulo->setFont(fonte);
    QPalette paleta = lblTitulo->palette();
    paleta.setColor(QPalette::WindowText, kCorTitulo);
    lblTitulo->setPalette(paleta);
  }

  pnlConsulta = new QWidget(this);
  pnlConsulta->setObjectName(QStringLiteral("pnlConsulta"));
  // The same rectangle as the pages, with its own filled background, so that once raised it covers
  // the page completely.
  pnlConsulta->setGeometry(0, kAlturaTitulo, kLargura, kAltura - kAlturaTitulo - kAlturaBotoes);
  pnlConsulta->setAutoFillBackground(true);
  {
    auto* texto = new QLabel(QStringLiteral("Consultando dados externos. Favor aguardar..."), pnlConsulta);
    texto->setObjectName(QStringLiteral("lblConsulta"));
    QFont fonte(QStringLiteral("Verdana"));
    fonte.setPixelSize(19);
    texto->setFont(fonte);
    texto->setAlignment(Qt::AlignCenter);
    texto->setGeometry(pnlConsulta->rect());
  }

  CriarBotoes();
  // 2. Every term hidden; the tabs are not shown, the title names the page.
  for (int t = 0; t < kTiposContrato; ++t) CriarTermo(t);
  pnlBotoes->lower();
  // The wait panel lies behind the pages, out of sight, until a look-up runs.
  pnlConsulta->lower();
  pnlConsulta->hide();

  // 3. The kind's term on page 0, in front.
  QTabWidget* termo = TermoVisivel();
  termo->setCurrentIndex(0);
  termo->raise();
  termo->setVisible(true);
  lblTitulo->setText(termo->tabText(0));
  AtualizarBotoes();
  // 4. The title panel in front.
  pnlTitulo->raise();
}

TfrmContratoVexa::~TfrmContratoVexa() = default;

// Each button is a stack of pictures in one place: D for disabled, H for enabled and HO for under
// the pointer; Sair has no D. Clicks are connected to the HO pictures alone, so a button answers
// only after the pointer has brought its HO picture up.
void TfrmContratoVexa::CriarBotoes() {
  pnlBotoes = new QWidget(this);
  pnlBotoes->setObjectName(QStringLiteral("pnlBotoes"));
  pnlBotoes->setGeometry(0, kAltura - kAlturaBotoes, kLargura, kAlturaBotoes);
  Image2 = new ImagemContrato(pnlBotoes);
  Image2->setObjectName(QStringLiteral("Image2"));
  Image2->setGeometry(0, 0, kLargura, kAlturaBotoes);
  {
    QPixmap fundo(kLargura, kAlturaBotoes);
    fundo.fill(QColor(235, 242, 250));
    QPainter g(&fundo);
    g.fillRect(0, 0, kLargura, 2, kCorTitulo);
    Image2->setPixmap(fundo);
  }

  QImage glifoVoltar, glifoAvancar, glifoSair, glifoVisualizar;
  {
    // The library object lives just for these four reads, and the glyphs are used after it is
    // gone. A null glyph is no obstacle: DesenharBotao then draws the caption alone.
    const BibliotecaCompanheira zlt02(kArquivoZlt02);
    glifoVoltar = LerBitmapZlt02(zlt02, "VOLTAR");
    glifoAvancar = LerBitmapZlt02(zlt02, "AVANCAR");
    glifoSair = LerBitmapZlt02(zlt02, "EXIT");
    glifoVisualizar = LerBitmapZlt02(zlt02, "CLRIMPRIMIR");
  }
  const auto imagem = [this](const char* nome, const QString& legenda, const QImage& glifo, char aspecto, int x) {
    auto* i = new ImagemContrato(pnlBotoes);
    i->setObjectName(QString::fromLatin1(nome));
    i->setPixmap(DesenharBotao(legenda, glifo, aspecto));
    i->setGeometry(x, 6, 104, 32);
    i->setCursor(aspecto == 'O' ? Qt::PointingHandCursor : Qt::ArrowCursor);
    return i;
  };
  const int y0 = 12;
  int x = y0;
  imgVisualizarD = imagem("imgVisualizarD", QStringLiteral("Visualizar"), glifoVisualizar, 'D', x);
  imgVisualizarH = imagem("imgVisualizarH", QStringLiteral("Visualizar"), glifoVisualizar, 'H', x);
  imgVisualizarHO = imagem("imgVisualizarHO", QStringLiteral("Visualizar"), glifoVisualizar, 'O', x);
  // Places three buttons of 104 pixels with gaps of 8 against the right margin, which y0 also
  // gives: 730 - 336 - 12 + 8 = 390. They start at 390, 502 and 614, and the last ends at 718, 12
  // pixels from the edge.
  x = kLargura - 3 * (104 + 8) - y0 + 8;
  imgVoltarD = imagem("imgVoltarD", QStringLiteral("Voltar"), glifoVoltar, 'D', x);
  imgVoltarH = imagem("imgVoltarH", QStringLiteral("Voltar"), glifoVoltar, 'H', x);
  imgVoltarHO = imagem("imgVoltarHO", QStringLiteral("Voltar"), glifoVoltar, 'O', x);
  x += 112;
  imgAvancarD = imagem("imgAvancarD", QStringLiteral("Avançar"), glifoAvancar, 'D', x);
  imgAvancarH = imagem("imgAvancarH", QStringLiteral("Avançar"), glifoAvancar, 'H', x);
  imgAvancarHO = imagem("imgAvancarHO", QStringLiteral("Avançar"), glifoAvancar, 'O', x);
  x += 112;
  imgExitH = imagem("imgExitH", QStringLiteral("Sair"), glifoSair, 'H', x);
  imgExitHO = imagem("imgExitHO", QStringLiteral("Sair"), glifoSair, 'O', x);

  // Entering an H image shows its HO image; leaving an HO image hides it; entering either
  // background hides every HO image.
  const std::pair<ImagemContrato*, ImagemContrato*> pares[] = {{imgVisualizarH, imgVisualizarHO},
                                                               {imgVoltarH, imgVoltarHO},
                                                               {imgAvancarH, imgAvancarHO},
                                                               {imgExitH, imgExitHO}};
  for (const auto& [h, ho] : pares) {
    ho->hide();
    // Once raised, the HO picture covers H, so H is left at that very moment. Hiding is therefore
    // tied to leaving HO; tied to leaving H, the picture would vanish as soon as it appeared.
    connect(h, &ImagemContrato::entrou, ho, [ho] {
      ho->show();
      ho->raise();
    });
    connect(ho, &ImagemContrato::saiu, ho, &QWidget::hide);
  }
  for (ImagemContrato* fundo : {Image1, Image2}) {
    connect(fundo, &ImagemContrato::entrou, this, [this] {
      for (QWidget* ho : {imgVisualizarHO, imgVoltarHO, imgAvancarHO, imgExitHO}) ho->hide();
    });
  }
  // With its H picture hidden, nothing can bring up the HO picture, so Visualizar cannot be
  // clicked until the H picture is shown.
  imgVisualizarH->hide();
  connect(imgAvancarHO, &ImagemContrato::clicado, this, &TfrmContratoVexa::imgAvancarHOClick);
  connect(imgVoltarHO, &ImagemContrato::clicado, this, &TfrmContratoVexa::imgVoltarHOClick);
  connect(imgExitHO, &ImagemContrato::clicado, this, &TfrmContratoVexa::imgExitHOClick);
  connect(imgVisualizarHO, &ImagemContrato::clicado, this, &TfrmContratoVexa::imgVisualizarHOClick);
}

// Turns the definitions of one kind into pages. In the switch, "continue" ends the work for line
// breaks and plain labels, which get no name and cannot be looked up; "break" leads to the common
// end of the loop, where a control is named, given its state, filtered and registered.
void TfrmContratoVexa::CriarTermo(int Tipo) {
  auto* termo = new QTabWidget(this);
  termo->setObjectName(QString::fromLatin1(NomeTermo(Tipo)));
  termo->tabBar()->hide();
  termo->setDocumentMode(true);
  termo->setGeometry(0, kAlturaTitulo, kLargura, kAltura - kAlturaTitulo - kAlturaBotoes);
  termo->hide();
  termos_[Tipo] = termo;

  QFont fonte = font();
  fonte.setPixelSize(11);
  for (const DefinicaoPagina& pagina : PaginasTermo(Tipo)) {
    auto* folha = new QWidget;
    folha->setFont(fonte);
    auto* grade = new QGridLayout;
    auto* colunaUnica = new QVBoxLayout(folha);
    colunaUnica->setContentsMargins(10, 6, 10, 4);
    colunaUnica->setSpacing(3);
    QHBoxLayout* linha = nullptr;
    int linhaGrade = 0, colunaGrade = 0;
    if (pagina.Grade) {
      grade->setHorizontalSpacing(4);
      grade->setVerticalSpacing(1);
      colunaUnica->addLayout(grade);
      for (std::size_t c = 0; c < pagina.Colunas.size(); ++c) {
        auto* cabecalho = new QLabel(QString::fromStdString(pagina.Colunas[c]), folha);
        cabecalho->setAlignment(Qt::AlignCenter);
        // Column 0 is left free for the captions of the lines, so the first heading goes to column
        // 1.
        grade->addWidget(cabecalho, 0, static_cast<int>(c) + 1);
      }
      linhaGrade = 1;
    }
    const auto novaLinha = [&] {
      if (pagina.Grade) {
        ++linhaGrade;
        colunaGrade = 0;
        return;
      }
      // The stretch closes the row being left and pushes its controls to the left. The last row
      // has no successor and gets its stretch after the loop.
      if (linha) linha->addStretch(1);
      linha = new QHBoxLayout;
      linha->setSpacing(5);
      colunaUnica->addLayout(linha);
    };
    novaLinha();
    // novaLinha has just moved the grid from row 1 to row 2. The first controls belong in row 1,
    // directly under the headings in row 0.
    if (pagina.Grade) linhaGrade = 1;
    const auto colocar = [&](QWidget* w, int esticar = 0) {
      if (pagina.Grade) {
        // A hidden control still uses up its column, so the ones after it stay under their
        // headings. The stretch factor has no effect on a grid page.
        grade->addWidget(w, linhaGrade, colunaGrade++);
      } else {
        linha->addWidget(w, esticar);
      }
    };
    for (const DefinicaoControle& d : pagina.Controles) {
      const QString nome = QString::fromStdString(d.Nome);
      const QString legenda = QString::fromStdString(d.Legenda);
      QWidget* w = nullptr;
      switch (d.Tipo) {
        case TipoDefinicao::Linha:
          novaLinha();
          continue;
        case TipoDefinicao::Rotulo: {
          auto* r = new QLabel(legenda, folha);
          // A long caption of the grid takes two lines, so that the lines' columns are wide enough
          // for a whole plan name.
          if (pagina.Grade) {
            r->setWordWrap(true);
            r->setFixedWidth(std::min(r->sizeHint().width(), kLarguraRotuloGrade));
          }
          r->setVisible(!d.Oculto);
          colocar(r);
          continue;
        }
        case TipoDefinicao::Edicao:
        case TipoDefinicao::Mascara: {
          if (!legenda.isEmpty()) {
            auto* r = new QLabel(legenda, folha);
            r->setVisible(!d.Oculto);
            colocar(r);
          }
          QLineEdit* e = nullptr;
          if (d.Tipo == TipoDefinicao::Mascara) {
            auto* m = new ui::MaskEdit(folha);
            m->setEditMask(QString::fromStdString(d.Mascara));
            // The width follows the text the edit has once its mask is set, plus 14 to 24 pixels,
            // so a masked edit keeps its size when the row has room to spare.
            m->setMinimumWidth(QFontMetrics(fonte).horizontalAdvance(m->editText()) + 14);
            m->setMaximumWidth(m->minimumWidth() + 10);
            e = m;
          } else {
            e = new QLineEdit(folha);
            e->setValidator(new ValidadorTextoContrato(d.Maiusculas, e));
            if (d.Tamanho > 0) e->setMaxLength(d.Tamanho);
            // A length of 0 means no limit and is sized as 20 columns; other lengths are held
            // between 3 and 30. A length of 50 counts as 30, which with an average character of 6
            // pixels gives 6 * 30 / 2 + 16 = 106 pixels.
            const int colunas = d.Tamanho > 0 ? std::clamp(d.Tamanho, 3, 30) : 20;
            e->setMinimumWidth(pagina.Grade ? 60 : QFontMetrics(fonte).averageCharWidth() * colunas / 2 + 16);
          }
          w = e;
          colocar(w, d.Tipo == TipoDefinicao::Edicao ? 1 : 0);
          break;
        }
        case TipoDefinicao::Caixa: {
          auto* c = new QCheckBox(legenda, folha);
          c->setChecked(d.Marcado);
          w = c;
          colocar(w);
          // "clicked" comes from the operator only, not from setChecked. CaixaClick ticks and
          // unticks other boxes itself, and with "toggled" each of those changes would call it
          // again.
          connect(c, &QCheckBox::clicked, this, [this, c] { CaixaClick(c); });
          break;
        }
        case TipoDefinicao::Lista: {
          if (!legenda.isEmpty()) colocar(new QLabel(legenda, folha));
          auto* l = new ListaPlanos(folha);
          l->setMinimumWidth(60);
          QFont fontePlano = fonte;
          fontePlano.setPixelSize(10);
          l->setFont(fontePlano);
          w = l;
          // A hidden list is neither placed in the layout nor connected. It remains a child of the
          // page and can be found by name, so it can serve as a store of texts, as in
          // taText24Select.
          if (!d.Oculto) {
            colocar(w, 1);
            connect(l, &QComboBox::activated, this, [this, l] { taText24Select(l); });
          }
          break;
        }
        case TipoDefinicao::Consulta: {
          auto* b = new QToolButton(folha);
          b->setText(legenda);
          b->setFixedSize(22, 20);
          w = b;
          colocar(w);
          // The name is captured by value, because the loop's string no longer exists when the
          // button is clicked.
          connect(b, &QToolButton::clicked, this, [this, nome] { RotinasContrato().ConsultarClick(*this, nome.toStdString()); });
          break;
        }
      }
      w->setObjectName(nome);
      if (d.Desabilitado) w->setEnabled(false);
      if (d.Oculto) w->setVisible(false);
      w->installEventFilter(this);
      // One map serves all kinds, so a control name must be unique across them: a second insert
      // under the same name would replace the first control.
      controles_.insert(nome, w);
      // Look-up buttons hold no value, so they are kept out of the list from which ControlesTermo
      // reads the form.
      if (d.Tipo != TipoDefinicao::Consulta) ordem_[Tipo].push_back(nome);
    }
    if (linha) linha->addStretch(1);
    colunaUnica->addStretch(1);
    termo->addTab(folha, QString::fromStdString(pagina.Titulo));
  }

  // The CPF and CNPJ edits switch the other group; at full length they are checked.
  static const char* const cpfs[] = {"a1Text3", "f1Text3", "t1Text3", "n1Text3", "t1Text7", "n1Text7", "p1Text2"};
  static const char* const cnpjs[] = {"a2Text3", "f2Text3", "t2Text3", "n2Text3", "t2Text7", "n2Text7", "p2Text2"};
  // The name lists mix several kinds, and this method runs once for each kind. Looking in this
  // kind's own order connects an edit only while its own pages are built; otherwise an edit built
  // earlier would be connected again and its handler would run more than once for each change.
  const auto doTermo = [this, Tipo](const char* n) -> ui::MaskEdit* {
    const QString nome = QString::fromLatin1(n);
    const auto& ordem = ordem_[Tipo];
    return std::find(ordem.begin(), ordem.end(), nome) != ordem.end() ? Mascara(nome) : nullptr;
  };
  for (const char* n : cpfs) {
    if (ui::MaskEdit* m = doTermo(n)) connect(m, &QLineEdit::textChanged, this, [this, m] { a1Text3Change(m); });
  }
  for (const char* n : cnpjs) {
    if (ui::MaskEdit* m = doTermo(n)) connect(m, &QLineEdit::textChanged, this, [this, m] { a2Text3Change(m); });
  }
  // The two street edits of the kind 3 addresses keep to their length whatever writes them.
  for (const char* n : {"afText75", "afText70"}) {
    if (QLineEdit* e = Edicao(QString::fromLatin1(n)); e && Tipo == 3) {
      connect(e, &QLineEdit::textChanged, this, [e] {
        // setText calls this handler again, but the text then fits within maxLength and the second
        // call does nothing.
        if (e->text().size() > e->maxLength()) e->setText(e->text().left(e->maxLength()));
      });
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Controls by name

QTabWidget* TfrmContratoVexa::Termo(int Tipo) const {
  return Tipo >= 0 && Tipo < kTiposContrato ? termos_[Tipo] : nullptr;
}

int TfrmContratoVexa::PaginaAtiva() const { return TermoVisivel()->currentIndex(); }

// An unknown name gives null. The typed look-ups below also give null when the control is of
// another type, so a caller must test the result unless the definitions guarantee the control.
// Edicao finds masked edits as well, since MaskEdit is a QLineEdit.
QWidget* TfrmContratoVexa::Controle(const QString& Nome) const { return controles_.value(Nome, nullptr); }
QLineEdit* TfrmContratoVexa::Edicao(const QString& Nome) const { return qobject_cast<QLineEdit*>(Controle(Nome)); }
ui::MaskEdit* TfrmContratoVexa::Mascara(const QString& Nome) const {
  return qobject_cast<ui::MaskEdit*>(Controle(Nome));
}
QCheckBox* TfrmContratoVexa::Caixa(const QString& Nome) const { return qobject_cast<QCheckBox*>(Controle(Nome)); }
QComboBox* TfrmContratoVexa::Lista(const QString& Nome) const { return qobject_cast<QComboBox*>(Controle(Nome)); }
QToolButton* TfrmContratoVexa::Botao(const QString& Nome) const {
  return qobject_cast<QToolButton*>(Controle(Nome));
}

// The masked edit is tested first because it is also a QLineEdit and would otherwise be read
// through text(). A ticked box reads as "X" and an unticked one as empty, the same as an unknown
// name.
QString TfrmContratoVexa::Texto(const QString& Nome) const {
  QWidget* w = Controle(Nome);
  if (auto* m = qobject_cast<ui::MaskEdit*>(w)) return m->maskedText();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QComboBox*>(w)) return l->currentText();
  if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked() ? QStringLiteral("X") : QString();
  return {};
}

std::vector<QString> TfrmContratoVexa::NomesControles(int Tipo) const {
  return Tipo >= 0 && Tipo < kTiposContrato ? ordem_[Tipo] : std::vector<QString>{};
}

// Reads the shown kind only, in definition order. A box fills Marcado and leaves Texto alone;
// other controls fill Texto, in UTF-8.
std::vector<ControleContrato> TfrmContratoVexa::ControlesTermo() const {
  std::vector<ControleContrato> r;
  for (const QString& nome : ordem_[tipo_]) {
    ControleContrato c;
    c.Nome = nome.toStdString();
    if (QCheckBox* caixa = Caixa(nome)) {
      c.TipoControle = ControleContrato::Tipo::Caixa;
      c.Marcado = caixa->isChecked();
    } else {
      c.Texto = Texto(nome).toStdString();
    }
    r.push_back(std::move(c));
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Showing, keys and leaving

void TfrmContratoVexa::showEvent(QShowEvent* Evento) {
  QDialog::showEvent(Evento);
  // A show event comes each time the dialog becomes visible again. Placing the form and running
  // FormShow must happen only the first time, or a form the operator has moved would jump back.
  if (mostrado_) return;
  mostrado_ = true;
  if (QWidget* dono = parentWidget()) {
    // Centred on the main form, but never past the edge of its screen.
    const QRect area = dono->window()->frameGeometry();
    // With the main form centred at (960, 540) the corner is (960 - 365, 540 - 208) = (595, 332),
    // before it is kept inside the screen.
    QPoint canto = area.center() - QPoint(kLargura / 2, kAltura / 2);
    if (const QScreen* tela = dono->window()->screen()) {
      const QSize moldura = frameGeometry().size().expandedTo(size());
      canto = ui::KeepInside(canto, moldura, tela->availableGeometry());
    }
    move(canto);
  }
  RotinasContrato().FormShow(*this);
}

// Return is taken here before QDialog sees it, since QDialog would use it to press a default
// button. It arrives here from widgets that eventFilter does not watch.
void TfrmContratoVexa::keyPressEvent(QKeyEvent* Evento) {
  if (Evento->key() == Qt::Key_Return || Evento->key() == Qt::Key_Enter) {
    FormKeyDown(13);
    return;
  }
  // The form closes only through its close button or a printed contract.
  if (Evento->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(Evento);
}

void TfrmContratoVexa::closeEvent(QCloseEvent* Evento) {
  QDialog::closeEvent(Evento);
  // This has to follow the base call: QDialog rejects a visible dialog on closing and sets its own
  // result, which would overwrite this one.
  setResult(kMrCancel);
}

void TfrmContratoVexa::FormKeyDown(int Tecla) {
  if (Tecla == 13) focusNextChild();
}

// Installed on each named control by CriarTermo, so it sees their events before they do. Apart
// from Return, events go on to the control after the work here.
bool TfrmContratoVexa::eventFilter(QObject* Objeto, QEvent* Evento) {
  switch (Evento->type()) {
    case QEvent::KeyPress: {
      const auto* tecla = static_cast<QKeyEvent*>(Evento);
      if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
        FormKeyDown(13);
        // Returning true keeps Return from the control itself, so it moves the focus and does
        // nothing else, even on a list or a look-up button.
        return true;
      }
      break;
    }
    case QEvent::FocusOut: {
      // Focus taken by a popup, a dialog or another window is not leaving the edit.
      const auto razao = static_cast<QFocusEvent*>(Evento)->reason();
      if (razao == Qt::PopupFocusReason || razao == Qt::ActiveWindowFocusReason) break;
      // The check is skipped while a message is open and once the form is hidden, so that closing
      // the form with a half-typed number shows no message.
      if (auto* m = qobject_cast<ui::MaskEdit*>(Objeto); m && saidasEmCurso_ == 0 && isVisible()) CpfCnpjExit(m);
      break;
    }
    case QEvent::MouseButtonRelease:
      // Clicking a date, phone, CEP, CPF or CNPJ edit selects its whole text.
      if (auto* m = qobject_cast<ui::MaskEdit*>(Objeto)) m->selectAll();
      break;
    default:
      break;
  }
  return QDialog::eventFilter(Objeto, Evento);
}

// A count rather than a flag, because one message can lead to another before the first call ends;
// checks resume only when the outermost call is done.
void TfrmContratoVexa::MostrarMensagem(const std::string& Mensagem, QWidget* Foco) {
  // Neither the dialog taking the focus nor the focus coming back runs a leave check again.
  ++saidasEmCurso_;
  std::string resposta;
  MostraDialogo(this, kCaptionAtencao, Mensagem, {bdOk}, idInformacao, resposta);
  // A null target leaves the focus to the caller. A disabled or hidden control is passed over, as
  // it could not take the focus. This must come before the count goes down, because moving the
  // focus makes another edit lose it.
  if (Foco && Foco->isEnabled() && Foco->isVisibleTo(this) && Foco->focusPolicy() != Qt::NoFocus) Foco->setFocus();
  --saidasEmCurso_;
}

// ---------------------------------------------------------------------------------------------
// CPF and CNPJ edits

namespace {

// The edits and buttons a CPF or CNPJ edit switches off while it holds a number.
QStringList GrupoOposto(const QString& Nome) {
  // Each answer names the opposite edit and look-up button for two name prefixes, so one branch
  // serves both. A name with no opposite here, such as p1Text2, gets an empty list and switches
  // nothing.
  if (Nome == "a1Text3" || Nome == "f1Text3") return {"a2Text3", "btnConsultarCNPJ", "f2Text3", "btnConsultarCNPJ7"};
  if (Nome == "a2Text3" || Nome == "f2Text3") return {"a1Text3", "btnConsultarCPF", "f1Text3", "btnConsultarCPF7"};
  if (Nome == "t1Text3" || Nome == "n1Text3")
    return {"t2Text3", "btnConsultarCNPJ3", "n2Text3", "btnConsultarCNPJ5"};
  if (Nome == "t2Text3" || Nome == "n2Text3") return {"t1Text3", "btnConsultarCPF3", "n1Text3", "btnConsultarCPF5"};
  if (Nome == "t1Text7" || Nome == "n1Text7")
    return {"t2Text7", "btnConsultarCNPJ4", "n2Text7", "btnConsultarCNPJ6"};
  if (Nome == "t2Text7" || Nome == "n2Text7") return {"t1Text7", "btnConsultarCPF4", "n1Text7", "btnConsultarCPF6"};
  return {};
}

// A masked edit is emptied through setMaskedText, the counterpart of the maskedText by which it is
// read. A null pointer passes both tests and nothing happens.
void Esvaziar(QLineEdit* e) {
  if (auto* m = qobject_cast<ui::MaskEdit*>(e)) {
    m->setMaskedText(QString());
  } else if (e) {
    e->clear();
  }
}

}  // namespace

void TfrmContratoVexa::HabilitarGrupo(const QStringList& Nomes, bool Habilitar) {
  for (const QString& nome : Nomes) {
    if (QWidget* w = Controle(nome)) w->setEnabled(Habilitar);
  }
}

// Runs at each change of a CPF edit. Empty switches the CNPJ side on, and 1 to 11 characters
// switch it off, so only one of the two can be filled. Just at 11 digits is the number checked:
// "123" only disables the other side. ValidarCPF answers "True", "False" or another text, which is
// shown while the number stays.
void TfrmContratoVexa::a1Text3Change(ui::MaskEdit* Sender) {
  const QString texto = Sender->maskedText();
  if (texto.isEmpty()) {
    HabilitarGrupo(GrupoOposto(Sender->objectName()), true);
    return;
  }
  if (texto.size() <= 11) HabilitarGrupo(GrupoOposto(Sender->objectName()), false);
  if (texto.size() != 11 || !SomenteDigitos(texto.toStdString())) return;
  std::string resultado;
  ValidarCPF(texto.toStdString(), resultado);
  if (resultado == "False") {
    MostrarMensagem("CPF Inválido!", nullptr);
    // Emptying the edit is itself a change, so this handler runs again with empty text and
    // switches the opposite group back on.
    Sender->setMaskedText(QString());
    Sender->setFocus();
  } else if (resultado != "True") {
    MostrarMensagem(resultado, nullptr);
  }
}

// The counterpart of a1Text3Change for a CNPJ: the CPF side is off from 1 to 14 characters, and
// the number is checked at exactly 14 digits.
void TfrmContratoVexa::a2Text3Change(ui::MaskEdit* Sender) {
  const QString texto = Sender->maskedText();
  if (texto.isEmpty()) {
    HabilitarGrupo(GrupoOposto(Sender->objectName()), true);
    return;
  }
  if (texto.size() <= 14) HabilitarGrupo(GrupoOposto(Sender->objectName()), false);
  if (texto.size() != 14 || !SomenteDigitos(texto.toStdString())) return;
  std::string resultado;
  ValidarCNPJ(texto.toStdString(), resultado);
  if (resultado == "False") {
    MostrarMensagem("CNPJ Inválido!", nullptr);
    Sender->setMaskedText(QString());
    Sender->setFocus();
  } else if (resultado != "True") {
    MostrarMensagem(resultado, nullptr);
  }
}

// Catches numbers left unfinished, which the change handlers do not check: 1 to 10 characters for
// a CPF, 1 to 13 for a CNPJ. Empty is accepted, and full length has been dealt with while typing.
// The focus returns to the edit.
void TfrmContratoVexa::CpfCnpjExit(ui::MaskEdit* Sender) {
  static const QStringList cpfs = {"a1Text3", "p1Text2", "t1Text3", "t1Text7"};
  static const QStringList cnpjs = {"a2Text3", "p2Text2", "t2Text3", "t2Text7"};
  const QString nome = Sender->objectName();
  const auto tamanho = Sender->maskedText().size();
  if (cpfs.contains(nome) && tamanho >= 1 && tamanho <= 10) {
    MostrarMensagem("CPF Inválido!", Sender);
  } else if (cnpjs.contains(nome) && tamanho >= 1 && tamanho <= 13) {
    MostrarMensagem("CNPJ Inválido!", Sender);
  }
}

// ---------------------------------------------------------------------------------------------
// Check boxes, plan lists, the wait panel

void TfrmContratoVexa::CopiarEndereco(QCheckBox* Caixa, const QStringList& Origens, const QStringList& Destinos,
                                      const QString& BotaoConsulta) {
  // Origens and Destinos are matched by position, so both lists need the same order and Origens at
  // least as many names. Ticking copies the values as they are at that moment and locks the
  // targets; later changes to the source are not carried over. Unticking empties the targets and
  // opens them again.
  const bool copiar = Caixa->isChecked();
  for (int i = 0; i < Destinos.size(); ++i) {
    QLineEdit* destino = Edicao(Destinos[i]);
    if (!destino) continue;
    if (copiar) {
      if (auto* m = qobject_cast<ui::MaskEdit*>(destino)) {
        m->setMaskedText(Texto(Origens[i]));
      } else {
        destino->setText(Texto(Origens[i]));
      }
    } else {
      Esvaziar(destino);
    }
    destino->setEnabled(!copiar);
  }
  if (QWidget* botao = Controle(BotaoConsulta)) botao->setEnabled(!copiar);
}

// The box already has its new state when this runs. Exclusive groups come first and return at
// once; the boxes that open an edit or copy an address follow.
void TfrmContratoVexa::CaixaClick(QCheckBox* Sender) {
  const QString nome = Sender->objectName();
  // Works like radio buttons: the clicked box always ends ticked. Clicking one that was ticked has
  // just unticked it, and this ticks it again, so a click cannot leave the group empty.
  const auto exclusiva = [this, Sender](const QStringList& conjunto) {
    for (const QString& outra : conjunto) {
      if (QCheckBox* c = Caixa(outra)) c->setChecked(c == Sender);
    }
  };
  const auto caixas = [](const char* prefixo, int de, int ate) {
    QStringList r;
    for (int n = de; n <= ate; ++n) r << QString::fromLatin1(prefixo) + QString::number(n);
    return r;
  };
  static const QList<QStringList> pares = {
      {"taCheck_Box1", "taCheck_Box2"},   {"afCheck_Box1", "afCheck_Box2"},   {"ttCheck_Box13", "ttCheck_Box14"},
      {"tfCheck_Box13", "tfCheck_Box14"}, {"taCheck_Box50", "taCheck_Box51"}, {"taCheck_Box32", "taCheck_Box33"},
      {"taCheck_Box34", "taCheck_Box35"}, {"taCheck_Box37", "taCheck_Box38"}, {"afCheck_Box32", "afCheck_Box33"},
      {"afCheck_Box34", "afCheck_Box35"}, {"afCheck_Box23", "afCheck_Box37"}};
  for (const QStringList& par : pares) {
    if (par.contains(nome)) return exclusiva(par);
  }
  // Boxes 24 to 30 form one group: clicking taCheck_Box26 ticks it and unticks the other six.
  const QStringList vencimentos = caixas("taCheck_Box", 24, 30);
  if (vencimentos.contains(nome)) return exclusiva(vencimentos);
  if (caixas("afCheck_Box", 24, 30).contains(nome)) {
    // One handler for the kind 3 due days: the box number is the name's last two characters.
    const int numero = nome.right(2).toInt();
    for (int n = 24; n <= 30; ++n) {
      if (QCheckBox* c = Caixa(QStringLiteral("afCheck_Box") + QString::number(n))) c->setChecked(n == numero);
    }
    return;
  }
  // Switching an edit off always empties it. With esvaziarSempre it is emptied when switched on
  // too: taCheck_Box5 clears taText19 at each click, while ckbOutros clears afText18 only when
  // unticked.
  const auto ligarEdicao = [this](const char* edicao, bool ligar, bool esvaziarSempre) {
    QLineEdit* e = Edicao(QString::fromLatin1(edicao));
    if (!e) return;
    e->setEnabled(ligar);
    if (esvaziarSempre || !ligar) Esvaziar(e);
  };
  // Boxes 22 and 23 exclude each other, and the clicked one stays ticked. Box 22 opens taText81
  // and keeps its text; box 23 closes and empties it. Both boxes must be in the definitions, since
  // the look-up by name is used without a null test.
  if (nome == "taCheck_Box22") {
    ligarEdicao("taText81", true, false);
    Sender->setChecked(true);
    Caixa(QStringLiteral("taCheck_Box23"))->setChecked(false);
  } else if (nome == "taCheck_Box23") {
    ligarEdicao("taText81", false, true);
    Caixa(QStringLiteral("taCheck_Box22"))->setChecked(false);
    Sender->setChecked(true);
  } else if (nome == "afCheck_Box22") {
    ligarEdicao("afText81", Sender->isChecked(), false);
  } else if (nome == "taCheck_Box5") {
    ligarEdicao("taText19", Sender->isChecked(), true);
  } else if (nome == "taCheck_Box6") {
    ligarEdicao("taText20", Sender->isChecked(), true);
  } else if (nome == "afCheck_Box15" || nome == "afCheck_Box16") {
    // The pair is settled before box 16 is read. A second click on box 16 has unticked it, and
    // read too early it would close afText19 although the box ends ticked.
    exclusiva({"afCheck_Box15", "afCheck_Box16"});
    ligarEdicao("afText19", Caixa(QStringLiteral("afCheck_Box16"))->isChecked(), false);
  } else if (nome == "afCheck_Box17" || nome == "afCheck_Box18") {
    exclusiva({"afCheck_Box17", "afCheck_Box18"});
    ligarEdicao("afText20", Caixa(QStringLiteral("afCheck_Box18"))->isChecked(), false);
  } else if (nome == "ckbOutros") {
    ligarEdicao("afText18", Sender->isChecked(), false);
  } else if (nome == "ckbCobranca") {
    CopiarEndereco(Sender, {"afText9", "afText10", "afText11", "afText12", "afText13", "edtEnderecoNumeroFixa"},
                   {"afText75", "afText76", "afText77", "afText78", "afText79", "edtEnderecoNumeroFixaC"},
                   QStringLiteral("btnConsultarCEP7"));
  } else if (nome == "ckbInstalacao") {
    CopiarEndereco(Sender, {"afText9", "afText10", "afText11", "afText12", "afText13", "edtEnderecoNumeroFixa"},
                   {"afText70", "afText71", "afText72", "afText73", "afText74", "edtEnderecoNumeroFixaI"},
                   QStringLiteral("btnConsultarCEP8"));
  } else if (nome == "ckbInstalacaoT") {
    CopiarEndereco(Sender, {"tfText11", "tfText12", "tfText13", "tfText14", "edtNumeroFixa"},
                   {"tfText32", "tfText33", "tfText34", "tfText35", "edtNumeroFixaT"},
                   QStringLiteral("btnConsultarCEP6"));
  }
}

// Each plan list has an edit that receives the text standing at the same position in a hidden
// list, so the hidden list must follow the order of the plans. Choosing the third plan in taText35
// takes item 2 of cbxHomologacao and writes it to taText39.
void TfrmContratoVexa::taText24Select(QComboBox* Sender) {
  static const QMap<QString, QString> homologacao = {
      {"taText24", "taText28"}, {"taText35", "taText39"}, {"taText46", "taText50"}, {"taText57", "taText61"},
      {"taText68", "taText72"}, {"afText23", "afText27"}, {"afText34", "afText38"}, {"afText45", "afText49"},
      {"afText56", "afText60"}};
  const QString nome = Sender->objectName();
  QComboBox* oculta = Lista(nome.startsWith(QLatin1String("ta")) ? QStringLiteral("cbxHomologacao")
                                                                 : QStringLiteral("cbxHomologacaoFixa"));
  QLineEdit* destino = Edicao(homologacao.value(nome));
  const int i = Sender->currentIndex();
  if (!oculta || !destino || i < 0) return;
  // If the hidden list is shorter than the plan list, the edit is emptied, so it does not keep the
  // text of the plan chosen before.
  destino->setText(i < oculta->count() ? oculta->itemText(i) : QString());
}

// Called with false when a look-up starts and with true when it ends. The whole form is disabled
// in between, so a start without its matching end, even after a failed look-up, would leave the
// form unusable.
void TfrmContratoVexa::ExibirConsulta(bool Concluida) {
  if (Concluida) {
    pnlConsulta->lower();
    pnlConsulta->hide();
    setEnabled(true);
  } else {
    pnlConsulta->show();
    pnlConsulta->raise();
    setEnabled(false);
  }
}
