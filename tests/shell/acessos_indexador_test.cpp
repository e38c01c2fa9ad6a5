// The access list of the index-data screen, offscreen, on a station database: the add button's
// checks and writes, the exit's cleaning and rewrite of tab_acessos, the typing filter, the line
// cut, and the paste check by every route.
#include "shell/grupos/acessos_indexador.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>

#include "platform/ui/mask_edit.h"
#include "tests/shell/indexacao_teste.h"

namespace {

using indexacao_teste::Indexacao;
using Linhas = std::vector<std::vector<std::string>>;
using Texto = std::vector<std::string>;

// Each test fills the two masked edits or the list by hand, calls the button or exit handler
// directly, and then compares three things: the list's lines, the rows of tab_acessos and the
// dialogs recorded in pedidos. Prompts take their answers from respostas, so a test loads it
// before the call that asks. The glo... globals steer the handlers and are set before the call
// too.
class AcessosIndexador : public Indexacao {
 protected:
  // The base set-up runs first, since the panel hangs on frmZaltorQZ.
  void SetUp() override {
    Indexacao::SetUp();
    painel = new QWidget(frmZaltorQZ->sbxCentral->widget());
    acesso = new ui::MaskEdit(painel);
    // The 0 in the mask's second field keeps the parentheses and hyphen out of maskedText(), so
    // tests read back ten plain digits.
    acesso->setEditMask("(99)9999-9999;0;_");
    imei = new ui::MaskEdit(painel);
    imei->setEditMask("999999999999999;0;_");
    lista = new TListaAcessos(painel);
    lista->setGeometry(220, 5, 200, 200);
    // Area codes are separated by slashes: a number starting with 21 passes, one starting with 41
    // is refused.
    gloListaDDD = "11/21/31";
  }

  // Both fields are written each time, so a number or IMEI kept after a refused add can't slip
  // into the next one.
  void incluir(const std::string& numero, const std::string& numeroImei = "") {
    acesso->setMaskedText(QString::fromStdString(numero));
    imei->setMaskedText(QString::fromStdString(numeroImei));
    IncluirAcessoClick({acesso, imei, lista});
  }
  // Ordering by ace_id makes the comparison follow insertion order. A missing IMEI comes back as
  // the text "NULL".
  Linhas acessos(int pacId = 7) {
    return linhas("SELECT * FROM tab_acessos WHERE pac_id = " + std::to_string(pacId) + " ORDER BY ace_id",
                  {"ace_acesso", "ace_imei"});
  }
  // sendEvent delivers before returning, so the events can live on the stack and the effect can be
  // checked at once. A typed character needs texto as well as the key code; shortcuts leave it
  // empty.
  void tecla(QWidget* w, int chave, Qt::KeyboardModifiers mod = Qt::NoModifier, const QString& texto = {}) {
    QKeyEvent press(QEvent::KeyPress, chave, mod, texto);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, chave, mod, texto);
    QApplication::sendEvent(w, &release);
  }

  // Qt's parent ownership covers the panel and the three widgets on it, so the fixture deletes
  // none of them.
  QWidget* painel = nullptr;
  ui::MaskEdit* acesso = nullptr;
  ui::MaskEdit* imei = nullptr;
  TListaAcessos* lista = nullptr;  // the index-data panel's list class
};

TEST_F(AcessosIndexador, IncluiNaListaENoPacote) {
  criarPacote(7);
  gloUsaIMEI = true;
  incluir("1199998888", "123456789012345");
  EXPECT_EQ(LinhasLista(lista), Texto{"1199998888|123456789012345"});  // the empty list's only line is filled
  incluir("2199997777");
  EXPECT_EQ(LinhasLista(lista), (Texto{"1199998888|123456789012345", "2199997777"}));
  EXPECT_EQ(acessos(), (Linhas{{"1199998888", "123456789012345"}, {"2199997777", "NULL"}}));
  EXPECT_TRUE(acesso->maskedText().isEmpty());
  EXPECT_TRUE(imei->maskedText().isEmpty());
  EXPECT_TRUE(pedidos.empty());
}

// Every refusal leaves the list and tab_acessos as they were.
TEST_F(AcessosIndexador, RecusasNaoMudamNada) {
  criarPacote(7);
  criarPacote(3);
  sql("UPDATE tab_pacotes SET pac_status = 3 WHERE pac_id = 3");
  // This one row of package 3 serves two refusals below: its number is the one already in another
  // package, and its IMEI the one already registered.
  criarAcesso(3, "3155554444", "999999999999999");
  gloMensagemMsisdn.clear();
  incluir("1199998888");
  ASSERT_EQ(acessos(), (Linhas{{"1199998888", "NULL"}}));
  pedidos.clear();

  // The IMEI cases use 2199997777, which is in neither package, so the number itself raises no
  // question and the first dialog is about the IMEI.
  struct Caso {
    const char* nome;
    std::string numero, imei;
    std::deque<std::string> respostas;
    std::string mensagem;  // the first dialog's text; empty: none
  } casos[] = {
      {"curto", "11999", "", {}, "Linha '11999' é inválido. Deve conter no mínimo 10 digitos."},
      {"já na lista", "1199998888", "", {}, ""},
      {"DDD não permitido", "4199998888", "", {}, "DDD não permitido pela operadora!\r\nDDDs disponíveis: |11/21/31"},
      {"já em outro pacote, Não", "3155554444", "", {"mrNo"},
       "Linha '3155554444' já cadastrado na base local, deseja prosseguir assim mesmo?"},
      {"IMEI incompleto, Não", "2199997777", "12345", {"mrNo"},
       "IMEI para relacionamento com o Linha pode estar incompleto, deseja prosseguir assim mesmo?"},
      {"IMEI já cadastrado, Não", "2199997777", "999999999999999", {"mrNo"},
       "IMEI '999999999999999' já cadastrado na base local, deseja prosseguir assim mesmo?"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    pedidos.clear();
    // Replaced for each case, so an answer left unused can't serve the next one.
    respostas = c.respostas;
    incluir(c.numero, c.imei);
    EXPECT_EQ(LinhasLista(lista), Texto{"1199998888"});
    EXPECT_EQ(acessos(), (Linhas{{"1199998888", "NULL"}}));
    if (c.mensagem.empty()) {
      EXPECT_TRUE(pedidos.empty());
    } else {
      // Stops the test before pedidos[0] is read from an empty container.
      ASSERT_FALSE(pedidos.empty());
      EXPECT_EQ(pedidos[0].Mensagem, c.mensagem);
    }
  }

  // The limit: two lines with a quantity of 2.
  incluir("2199997777");
  // The number turned down with a bad IMEI goes in without one, which shows that the refusals left
  // no trace of it and brings the list to its limit.
  ASSERT_EQ(LinhasLista(lista).size(), 2u);
  pedidos.clear();
  incluir("2199996666");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Limite Máximo de 2 Linha(s) Excedido!");
  EXPECT_EQ(LinhasLista(lista), (Texto{"1199998888", "2199997777"}));
  EXPECT_EQ(acessos().size(), 2u);
  EXPECT_TRUE(acesso->maskedText().isEmpty());
}

// Without an open package the add and the exit tell the operator and change nothing.
TEST_F(AcessosIndexador, SemPacoteAbertoNadaMuda) {
  incluir("1199998888");
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, kSemPacoteAberto);
  // An empty list reads as one empty line, not as no lines.
  EXPECT_EQ(LinhasLista(lista), Texto{""});
  // The number stays in the field here, whereas going over the limit clears it.
  EXPECT_EQ(acesso->maskedText().toStdString(), "1199998888");

  // The exit would drop "abc" as no number, so its survival shows that the missing package stops
  // the exit before any cleaning.
  DefinirLinhasLista(lista, {"2199997777", "abc"});
  ListaAcessosExit(lista);
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[1].Mensagem, kSemPacoteAberto);
  EXPECT_EQ(LinhasLista(lista), (Texto{"2199997777", "abc"}));
}

TEST_F(AcessosIndexador, SaidaLimpaERegrava) {
  criarPacote(7);
  criarAcesso(7, "1100000000");  // an old row, rewritten from the list
  gloQuantidade = 1;
  // Of four lines, "abc" is no number and the other two exceed the quantity of 1, so the first
  // alone remains, with a single dialog for the excess.
  DefinirLinhasLista(lista, {"1199998888", "abc", "2199997777", "3199996666"});
  ListaAcessosExit(lista);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Limite Máximo de 1 Linha(s) Excedido!\r\nExcluindo excesso.");
  EXPECT_EQ(LinhasLista(lista), Texto{"1199998888"});
  EXPECT_EQ(acessos(), (Linhas{{"1199998888", "NULL"}}));

  // In IMEI mode a 14-digit IMEI still reads as a number and is stored as typed.
  gloQuantidade = 3;
  gloUsaIMEI = true;
  // Three lines fit the quantity of 3, so the limit removes nothing: the second goes because its
  // number repeats the first, even without the IMEI, and the third because "12AB" is not a number.
  DefinirLinhasLista(lista, {"1199998888|12345678901234", "1199998888", "2199997777|12AB"});
  ListaAcessosExit(lista);
  EXPECT_EQ(acessos(), (Linhas{{"1199998888", "12345678901234"}}));

  // An empty list empties the rows.
  DefinirLinhasLista(lista, {"  "});
  // Blanks alone count as empty: the row saved just before is deleted and the spaces leave the
  // list.
  ListaAcessosExit(lista);
  EXPECT_TRUE(acessos().empty());
  EXPECT_EQ(lista->toPlainText().toStdString(), "");
}

TEST_F(AcessosIndexador, DigitacaoECorteDeLinhas) {
  frmZaltorQZ->show();
  lista->setFocus();
  // The filter drops "a", the space and the hyphen, leaving "119999|9999". That is 11 characters
  // with the bar in seventh place, so the last 9 is cut. The key code takes the upper-case letter,
  // as Qt's key constants do, while the text keeps the typed one.
  for (const char c : std::string("11a99 99|-9999")) tecla(lista, QChar(c).toUpper().unicode(), Qt::NoModifier, QString(QChar(c)));
  EXPECT_EQ(lista->toPlainText().toStdString(), "119999|999");  // no "|" at position 11: cut to 10

  DefinirLinhasLista(lista, {});
  // insertPlainText sends no key events, so this reaches the line cut without the typing filter.
  // Eleven digits become ten; with a bar in place 11 the line may grow to 26 characters, 10 + 1 +
  // 15, so the 19 digits inserted next lose their last four.
  lista->insertPlainText("11999988887");
  EXPECT_EQ(lista->toPlainText().toStdString(), "1199998888");
  lista->insertPlainText("|1234567890123456789");
  EXPECT_EQ(lista->toPlainText().toStdString(), "1199998888|123456789012345");
}

// A paste holding anything but digits and line breaks inserts nothing by any route and leaves
// the clipboard as it was; digits on two lines go in.
TEST_F(AcessosIndexador, ColagemPorTodasAsVias) {
  frmZaltorQZ->show();
  lista->setFocus();
  QClipboard* area = QGuiApplication::clipboard();
  const std::string recusa = MensagemColagemAcessos("Linha");

  // Every route takes its text from the clipboard when it runs, so the loop can set the text first
  // and then call any of them alike.
  struct Via {
    const char* nome;
    std::function<void()> colar;
  };
  std::vector<Via> vias = {
      {"Ctrl+V", [&] { tecla(lista, Qt::Key_V, Qt::ControlModifier); }},
      {"Shift+Insert", [&] { tecla(lista, Qt::Key_Insert, Qt::ShiftModifier); }},
      {"arrastar e soltar",
       [&] {
         // The events only borrow the mime data, so it must outlive both and is deleted here.
         // Enter comes before drop, as in a real drag, and both go to the viewport, where a scroll
         // area receives its mouse and drag events.
         auto* dados = new QMimeData;
         dados->setText(area->text());
         const QPointF ponto(10, 10);
         QDragEnterEvent entrada(ponto.toPoint(), Qt::CopyAction, dados, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(lista->viewport(), &entrada);
         QDropEvent soltar(ponto, Qt::CopyAction, dados, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(lista->viewport(), &soltar);
         delete dados;
       }},
      {"menu colar (paste)", [&] { lista->paste(); }},
  };
  // Middle-click pasting reads the selection clipboard, which not every platform has; without it
  // this route is left out.
  if (area->supportsSelection()) {
    vias.push_back({"botão do meio", [&] {
                      // Copies the text under test to the selection, since the middle button does
                      // not read the ordinary clipboard.
                      area->setText(area->text(), QClipboard::Selection);
                      QMouseEvent m(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::MiddleButton,
                                    Qt::NoButton, Qt::NoModifier);
                      QApplication::sendEvent(lista->viewport(), &m);
                    }});
  }
  for (const Via& via : vias) {
    SCOPED_TRACE(via.nome);
    DefinirLinhasLista(lista, {});
    pedidos.clear();
    area->setText("11 9999-8888");
    via.colar();
    // Runs whatever the route has posted, so a late insertion or dialog is seen by the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(lista->toPlainText().toStdString(), "");
    EXPECT_EQ(area->text().toStdString(), "11 9999-8888");
    // Exactly one dialog: a route passing through several handlers must not repeat the refusal.
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Mensagem, recusa);

    pedidos.clear();
    // The list is not reset after the refusal, so the exact match below also shows that nothing of
    // the refused text remained.
    area->setText("1199998888\n2199997777");
    via.colar();
    QCoreApplication::processEvents();
    EXPECT_EQ(lista->toPlainText().toStdString(), "1199998888\n2199997777");
    EXPECT_TRUE(pedidos.empty());
  }
}

}  // namespace
