// The page-organisation form on the station's own database with real enciphered page files:
// screen pages of six thumbnails, the reassignment menu and its confirmation (files swapped, rows
// rewritten on "Confirmar e Enviar"), rotation, the photo page's limits, printing the ticked pages
// (a recording printer, and one job through a private print server), and the ways out.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolButton>
#include <chrono>
#include <deque>
#include <thread>

#include "platform/pdf/page_renderer.h"
#include "platform/ui/code_button.h"
#include "shell/untClassifica.h"
#include "tests/support/imaging/cupsd_test_server.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/captura_tela.h"
#include "tests/workflow/pacote_teste.h"

namespace {

using namespace pacote_teste;

// A page that looks like a document: white, a title and a few lines of "text".
std::string paginaDocumento(const QString& titulo, int largura, int altura, QColor cor) {
  QImage img(largura, altura, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setPen(cor);
  // The point size follows the width so the title keeps its proportion: a page 600 wide gets 33
  // points, the 352-wide photo 19.
  QFont f(QStringLiteral("Sans"), largura / 18);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, altura / 12, largura, altura / 6), Qt::AlignCenter, titulo);
  p.setPen(QPen(QColor(90, 90, 90), 3));
  // The right end of each line is drawn in by none, one or two tenths of the width, as y % 3
  // decides. At 600x840 the lines run from y = 280 in steps of 60 up to 700; y % 3 is 1 for all
  // eight, so they all end at x = 480.
  for (int y = altura / 3; y < altura - altura / 8; y += altura / 14)
    p.drawLine(largura / 10, y, largura - largura / 10 - (y % 3) * largura / 10, y);
  p.setBrush(cor);
  p.drawRect(largura / 10, altura - altura / 8, largura / 5, altura / 20);
  // The painter must let go of the image before it is encoded, so that everything drawn is in the
  // pixels that save() reads.
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "JPG", 90);
  return bytes.toStdString();
}

// Records what reaches the printer: the size of every page, in order.
class ImpressoraGravada : public ImpressoraPaginas {
 public:
  // The vector belongs to the test and has to outlive the printer. The failure flag is copied
  // here, so a change of mind only takes effect on the next printer built.
  explicit ImpressoraGravada(std::vector<QSize>* paginas, bool falhar = false) : paginas_(paginas), falhar_(falhar) {}
  std::string Iniciar() override { return "OK"; }
  std::string ImprimirPagina(const QImage& imagem) override {
    // Anything other than "OK" counts as a failure; the page is refused before it is recorded, so
    // the list holds only pages that were accepted.
    if (falhar_) return "sem papel";
    paginas_->push_back(imagem.size());
    return "OK";
  }
  std::string Finalizar() override { return "OK"; }

 private:
  std::vector<QSize>* paginas_;
  bool falhar_;
};

// Fixture for every test below: one package with its documents, plus scripted dialogs. A test adds
// its page rows with pagina() before it builds the form, because the form is checked against those
// pages as soon as it is constructed.
class Classifica : public PacoteTeste {
 public:
  void SetUp() override {
    PacoteTeste::SetUp();
    // A fatal failure inside the base SetUp only returns from that function, so it has to be asked
    // for here; otherwise the lines below would run on a station that was never prepared.
    if (HasFatalFailure()) return;
    // From here on no dialog waits for an operator: each request is recorded in pedidos and the
    // answers come from respostas.
    ResponderDialogos(pedidos, respostas);
    gloImprimir = true;
    criarPacote();
    // Code 1 is the document that the form treats as the photo; 10 and 20 are ordinary ones. The
    // codes also appear in the page file names, as in "10-1.jpg" for document 10, page 1.
    sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (1, 'Foto')");
    sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (10, 'RG')");
    sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (20, 'Comprovante')");
  }
  void TearDown() override {
    // The responder works on this fixture's own members, so it is removed before they go away; the
    // print flag is global too and would otherwise leak into the next test.
    DefinirRespondedorDialogo(nullptr);
    gloImprimir = false;
    PacoteTeste::TearDown();
  }

  // The page file, deciphered (the file itself is left enciphered).
  std::string decifrado(const std::string& arquivo) {
    // Deciphering writes its result into the given folder under the same file name, so it is run
    // on a copy in the test folder and that same path is read back.
    const std::string copia = dir.file("copia.bin");
    writeFileBytes(copia, readFileBytes(arquivo));
    std::string r;
    CryptFile(false, copia, dir.file(""), ChaveDados, r);
    // A non-fatal check, since the fatal ones cannot be used in a function that returns a value.
    // After a failure the caller still gets whatever bytes are in the copy.
    EXPECT_EQ(r, "True");
    return readFileBytes(copia);
  }

  // The page row's stored picture, deciphered.
  std::string linha(int documento, int pagina) {
    std::string r;
    // The condition picks one row by document and page, so linha(10, 1) asks for "doc_codigo = 10
    // AND dod_pagina = 1". The picture lands in linha.bin, which each call reuses.
    RecuperarArquivoDB(nullptr, gloArquivoLog, "linha.bin", "zaltor", "tab_documentos_digitalizados",
                       "doc_codigo = " + std::to_string(documento) + " AND dod_pagina = " + std::to_string(pagina),
                       "dod_arquivo", dir.file(""), ChaveDados, r);
    EXPECT_EQ(r, "True");
    // What comes out of the column is still enciphered; this second pass turns linha.bin into the
    // plain picture in place.
    CryptFile(false, dir.file("linha.bin"), dir.file(""), ChaveDados, r);
    return readFileBytes(dir.file("linha.bin"));
  }

  // Bytes that are no picture decode to a null image of size 0x0, so a page left enciphered fails
  // the size comparison instead of crashing the test.
  static QSize tamanho(const std::string& bytes) { return QImage::fromData(QByteArray::fromStdString(bytes)).size(); }

  // Every dialog asked for, in order. Tests that expect silence check that it is empty, so a
  // surprise message is caught as well.
  std::vector<PedidoDialogo> pedidos;
  // Answers for the coming dialogs, as result names such as "mrOk". Tests load it just before the
  // action that asks.
  std::deque<std::string> respostas;
};

TEST_F(Classifica, SevenPagesMakeTwoScreenPagesAndTheSecondShowsOnlyThePageSeven) {
  // Every page gets its own width, 41 to 47, so the size of the large image tells which page is
  // shown: page 7 is 47x30.
  for (int p = 1; p <= 7; ++p) pagina({20, p, p, "jpg", jpegRuido(40 + p, 30, p), 40 + p, 30});
  TfrmClassifica form;
  ASSERT_EQ(form.QuantidadePaginas(), 7);
  EXPECT_EQ(form.PacId(), pacId);
  EXPECT_EQ(form.PaginasTela(), 2);
  EXPECT_EQ(form.Legenda(0), "Comprovante - Pag: 1");
  EXPECT_FALSE(form.btnPro->isHidden());
  EXPECT_TRUE(form.btnPro->isEnabled());
  EXPECT_FALSE(form.btnAnt->isEnabled());
  // The index is that of the page in the whole package, not of the place on the screen: pages 0 to
  // 5 fill the first screen and page 6 waits hidden.
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(form.Miniatura(i)->isHidden()) << i;
  EXPECT_TRUE(form.Miniatura(6)->isHidden());
  EXPECT_EQ(form.PaginaPrincipal(), 0);

  form.btnProClick();
  EXPECT_EQ(form.PaginaTela(), 2);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(form.Miniatura(i)->isHidden()) << i;
  EXPECT_FALSE(form.Miniatura(6)->isHidden());
  EXPECT_EQ(form.Miniatura(6)->geometry(), form.Miniatura(0)->geometry()) << "every screen page reuses the grid";
  EXPECT_EQ(form.PaginaPrincipal(), 6) << "page 7 is selected";
  EXPECT_EQ(form.imgPrincipal->image().size(), QSize(47, 30));
  // The selection frame lies two pixels outside the thumbnail on each side, so it has to follow
  // the selected page when the screen changes.
  EXPECT_EQ(form.shpBox->geometry(), form.Miniatura(6)->geometry().adjusted(-2, -2, 2, 2));
  EXPECT_FALSE(form.btnPro->isEnabled());
  EXPECT_TRUE(form.btnAnt->isEnabled());
  form.btnAntClick();
  // Turning the screen also moves the selection, to the first page of the screen that comes up.
  EXPECT_EQ(form.PaginaPrincipal(), 0);
  EXPECT_TRUE(pedidos.empty()) << (pedidos.empty() ? "" : pedidos[0].Mensagem) << log();
}

TEST_F(Classifica, WithoutPagesTheFormSaysSoAndClosesAtOnce) {
  TfrmClassifica form;
  // exec() has to return by itself: nobody is there to close the form, so one that stayed open
  // would hang the test run.
  EXPECT_EQ(form.exec(), mrCancel);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Sem imagens na digitalização do Protocolo.");
  EXPECT_EQ(pedidos[0].Caption, "Zaltor QZ - Atenção");
}

TEST_F(Classifica, ReassigningSwapsTheFilesAndConfirmingWritesEachImageToItsNewRow) {
  // The three pictures differ in size and in noise, so comparing bytes shows exactly which image
  // ended up in which file or row.
  const std::string rg = jpegRuido(100, 80, 1), comp1 = jpegRuido(120, 90, 2), comp2 = jpegRuido(64, 48, 3);
  pagina({10, 1, 1, "JPG", rg, 100, 80});
  pagina({20, 1, 2, "JPG", comp1, 120, 90});
  pagina({20, 2, 3, "JPG", comp2, 64, 48});
  TfrmClassifica form;
  ASSERT_EQ(form.QuantidadePaginas(), 3);
  QAction* entradaRg = form.EntradaMenu("RG - Pag: 1");
  QAction* entradaComp1 = form.EntradaMenu("Comprovante - Pag: 1");
  ASSERT_TRUE(entradaRg && entradaComp1);

  // The image of "Comprovante 1" is really the RG: its former holder loses the caption.
  form.btnPadraoDropDown(1);
  // The handler receives only the menu entry; the image it applies to is the one whose drop-down
  // was opened last. That is why each reassignment is the pair of calls, in this order.
  form.prcMenuItemClick(entradaRg);
  EXPECT_EQ(form.Rotulo(0)->text(), "");
  EXPECT_EQ(form.Rotulo(1)->text(), "RG - Pag: 1");
  EXPECT_FALSE(form.btnConf->isHidden());
  EXPECT_FALSE(form.btnConf->isEnabled()) << "a caption has no image";
  // A ticked entry means a caption that no image holds at the moment. Image 1 gave up "Comprovante
  // - Pag: 1" when it took the RG, so that entry is ticked, while the RG's entry has a holder
  // again.
  EXPECT_TRUE(form.EntradaMarcada(entradaComp1));
  EXPECT_FALSE(form.EntradaMarcada(entradaRg));
  // While a reassignment is pending both exits are shut; it must first be confirmed or dropped, so
  // the form cannot be left half reassigned.
  EXPECT_FALSE(form.btnOk->isEnabled());
  EXPECT_FALSE(form.btnCancelar->isEnabled());

  // ... and the first image is "Comprovante 1": every caption is held again.
  form.btnPadraoDropDown(0);
  form.prcMenuItemClick(entradaComp1);
  EXPECT_TRUE(form.btnConf->isEnabled());
  EXPECT_FALSE(form.EntradaMarcada(entradaComp1));
  // The pending name is the one the image will take on confirmation. The names on disk are still
  // the old ones here: image 0 sits in 10-1.jpg and is to become 20-1.jpg.
  EXPECT_EQ(form.ArquivoPendente(0), pasta() + "20-1.jpg");
  EXPECT_EQ(form.ArquivoPendente(1), pasta() + "10-1.jpg");

  form.btnConfClick();
  EXPECT_TRUE(form.Alterado());
  EXPECT_TRUE(form.btnConf->isHidden());
  EXPECT_TRUE(form.btnOk->isEnabled());
  EXPECT_EQ(form.ArquivoPagina(0), pasta() + "20-1.jpg");
  EXPECT_EQ(decifrado(pasta() + "10-1.jpg"), comp1) << "the RG's file now holds the RG's image";
  EXPECT_EQ(decifrado(pasta() + "20-1.jpg"), rg);
  EXPECT_EQ(decifrado(pasta() + "20-2.jpg"), comp2);
  // Two files cannot take each other's names directly, so a swap needs a name in between; the
  // suffixed one must not survive it.
  EXPECT_FALSE(fs::exists(pasta() + "10-1.jpgzaltor"));
  // The entry's Tag is the index of the image that holds the caption: the RG is now image 1, the
  // first Comprovante image 0.
  EXPECT_EQ(entradaRg->property("Tag").toInt(), 1);
  EXPECT_EQ(entradaComp1->property("Tag").toInt(), 0);
  // The rows change only on "Confirmar e Enviar".
  EXPECT_EQ(linha(10, 1), rg);

  // Accepting the form brings the rows in line with the files, so the row of (10, 1) now yields
  // what 10-1.jpg holds.
  form.btnOkClick();
  EXPECT_EQ(form.result(), mrOk);
  EXPECT_EQ(linha(10, 1), comp1);
  EXPECT_EQ(linha(20, 1), rg);
  EXPECT_EQ(linha(20, 2), comp2);
  EXPECT_TRUE(pedidos.empty());
  // The package built from the form's files carries the new assignment.
  EXPECT_EQ(montar(), "True");
}

// A shop may configure two documents of the same title: the menu tells them apart by document
// and page, and no confirmation ever loses one of their pages.
TEST_F(Classifica, TwoDocumentsOfTheSameTitleAreToldApartAndNoPageIsLost) {
  sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (30, 'Contrato')");
  sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (31, 'Contrato')");
  const std::string a = jpegRuido(100, 80, 11), b = jpegRuido(90, 70, 12);
  pagina({30, 1, 1, "jpg", a, 100, 80});
  pagina({31, 1, 2, "jpg", b, 90, 70});
  TfrmClassifica form;
  ASSERT_EQ(form.QuantidadePaginas(), 2);
  EXPECT_EQ(form.Legenda(0), form.Legenda(1)) << "the same caption for both pages";
  // Looking up by caption would be ambiguous here, so the entries are fetched by document code and
  // page.
  QAction* entrada30 = form.EntradaMenu(30, 1);
  QAction* entrada31 = form.EntradaMenu(31, 1);
  ASSERT_TRUE(entrada30 && entrada31);
  ASSERT_NE(entrada30, entrada31);

  // The first image is really the second contract: the second image loses its document.
  form.btnPadraoDropDown(0);
  form.prcMenuItemClick(entrada31);
  EXPECT_EQ(form.Rotulo(0)->text(), "Contrato - Pag: 1");
  EXPECT_EQ(form.Rotulo(1)->text(), "");
  EXPECT_TRUE(form.EntradaMarcada(entrada30));
  EXPECT_FALSE(form.EntradaMarcada(entrada31));
  EXPECT_FALSE(form.btnConf->isEnabled()) << "the first contract's page has no image";

  // Confirming now (the button is off, the handler runs anyway) takes no page away.
  form.btnConfClick();
  EXPECT_EQ(decifrado(pasta() + "30-1.jpg"), a);
  EXPECT_EQ(decifrado(pasta() + "31-1.jpg"), b);
  EXPECT_EQ(form.ArquivoPagina(0), pasta() + "30-1.jpg");
  EXPECT_EQ(form.ArquivoPagina(1), pasta() + "31-1.jpg");
  // A refused confirmation must not count as a change, or the rows would be rewritten on the way
  // out although no file moved.
  EXPECT_FALSE(form.Alterado());
  ASSERT_EQ(pedidos.size(), 1u);
  // rfind with position 0 tests only the beginning of the message; the detail after it is left
  // free.
  EXPECT_EQ(pedidos[0].Mensagem.rfind("Problemas Autalizando as alterações do arquivo:", 0), 0u) << pedidos[0].Mensagem;

  // The second image is the first contract: the two swap.
  form.btnPadraoDropDown(1);
  form.prcMenuItemClick(entrada30);
  EXPECT_TRUE(form.btnConf->isEnabled());
  form.btnConfClick();
  EXPECT_TRUE(form.Alterado());
  // Image 0 (a) was given document 31 and image 1 (b) document 30, so each file now holds the
  // other's former content.
  EXPECT_EQ(decifrado(pasta() + "31-1.jpg"), a);
  EXPECT_EQ(decifrado(pasta() + "30-1.jpg"), b);
  form.btnOkClick();
  EXPECT_EQ(form.result(), mrOk);
  EXPECT_EQ(linha(30, 1), b);
  EXPECT_EQ(linha(31, 1), a);
}

// A rename that fails half-way through a confirmation puts back the names already changed: the
// folder is as it was and the form keeps the files it had.
TEST_F(Classifica, ARenameFailingPartWayCommitsNothing) {
  const std::string rg = jpegRuido(100, 80, 1), comp1 = jpegRuido(120, 90, 2);
  pagina({10, 1, 1, "jpg", rg, 100, 80});
  pagina({20, 1, 2, "jpg", comp1, 120, 90});
  pagina({20, 2, 3, "jpg", jpegRuido(64, 48, 3), 64, 48});
  TfrmClassifica form;
  ASSERT_EQ(form.QuantidadePaginas(), 3);
  // Each image is the next page: RG -> Comprovante 1 -> Comprovante 2 -> RG.
  form.btnPadraoDropDown(0);
  form.prcMenuItemClick(form.EntradaMenu(20, 1));
  form.btnPadraoDropDown(1);
  // Each step takes the caption from the next image: after the first, image 1 has none; after this
  // one, image 2 has none. The last step gives image 2 the RG caption freed at the start, which
  // closes the ring and enables the confirmation.
  form.prcMenuItemClick(form.EntradaMenu(20, 2));
  form.btnPadraoDropDown(2);
  form.prcMenuItemClick(form.EntradaMenu(10, 1));
  ASSERT_TRUE(form.btnConf->isEnabled());
  // The third page's file is gone by the time the operator confirms.
  fs::remove(pasta() + "20-2.jpg");

  form.btnConfClick();
  EXPECT_EQ(decifrado(pasta() + "10-1.jpg"), rg);
  EXPECT_EQ(decifrado(pasta() + "20-1.jpg"), comp1);
  EXPECT_FALSE(fs::exists(pasta() + "20-2.jpg"));
  std::vector<std::string> sobras;
  // Listing the whole folder catches a leftover under any name, not just one with a known suffix:
  // only 10-1.jpg and 20-1.jpg may remain.
  for (const auto& e : fs::directory_iterator(pasta())) sobras.push_back(e.path().filename().string());
  EXPECT_EQ(sobras.size(), 2u) << "no name moved aside is left behind";
  EXPECT_EQ(form.ArquivoPagina(0), pasta() + "10-1.jpg");
  EXPECT_EQ(form.ArquivoPagina(1), pasta() + "20-1.jpg");
  EXPECT_FALSE(form.Alterado());
  EXPECT_FALSE(form.btnConf->isHidden()) << "the reassignment stays pending";
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_NE(pedidos[0].Mensagem.find("20-2.jpg"), std::string::npos) << pedidos[0].Mensagem;
}

TEST_F(Classifica, CancellingAReassignmentRestoresTheCaptionsAndFiles) {
  pagina({10, 1, 1, "JPG", jpegRuido(100, 80, 1), 100, 80});
  pagina({20, 1, 2, "JPG", jpegRuido(120, 90, 2), 120, 90});
  TfrmClassifica form;
  form.btnPadraoDropDown(1);
  form.prcMenuItemClick(form.EntradaMenu("RG - Pag: 1"));
  form.btnNConfClick();
  EXPECT_EQ(form.Rotulo(0)->text(), "RG - Pag: 1");
  EXPECT_EQ(form.Rotulo(1)->text(), "Comprovante - Pag: 1");
  // A pending name equal to the page's current file means that nothing is waiting to be renamed.
  EXPECT_EQ(form.ArquivoPendente(1), form.ArquivoPagina(1));
  EXPECT_FALSE(form.EntradaMarcada(form.EntradaMenu("Comprovante - Pag: 1")));
  EXPECT_TRUE(form.btnOk->isEnabled());
  EXPECT_FALSE(form.Alterado());
}

TEST_F(Classifica, RotationChangesThePageFileButNotTheStoredRow) {
  const std::string original = jpegRuido(120, 90, 7);
  pagina({20, 1, 1, "JPG", original, 120, 90});
  TfrmClassifica form;
  ASSERT_EQ(form.PaginaPrincipal(), 0);
  // A quarter turn exchanges the sides, so 120x90 becomes 90x120 in the file, the large image and
  // the thumbnail alike.
  form.btnG1->click();
  const std::string arquivo = form.ArquivoPagina(0);
  // FF D8 are the two bytes that open every JPEG; finding them here would mean that the rotated
  // picture was written back in the clear.
  EXPECT_NE(readFileBytes(arquivo).substr(0, 2), "\xFF\xD8") << "the page file stays enciphered";
  EXPECT_EQ(tamanho(decifrado(arquivo)), QSize(90, 120));
  EXPECT_EQ(form.imgPrincipal->image().size(), QSize(90, 120));
  EXPECT_EQ(form.Miniatura(0)->image().size(), QSize(90, 120));
  form.BtnG2Click(4);
  form.BtnG2Click(5);
  // Going from 90x120 back to 120x90 takes an odd number of quarter turns, so exactly one of the
  // two calls above exchanges the sides. The size alone says nothing about direction.
  EXPECT_EQ(tamanho(decifrado(arquivo)), QSize(120, 90));
  form.btnOkClick();
  EXPECT_EQ(form.result(), mrOk);
  EXPECT_EQ(linha(20, 1), original) << "no reassignment: the row keeps its picture";
}

TEST_F(Classifica, APhotoPageCanBeNeitherReassignedRotatedNorPrinted) {
  const std::string foto = jpegRuido(352, 288, 9);
  pagina({1, 1, 1, "jpg", foto, 352, 288});
  pagina({20, 1, 2, "jpg", jpegRuido(120, 90, 2), 120, 90});
  TfrmClassifica form;
  EXPECT_EQ(form.Legenda(0), "Foto - Pag: 1");
  // With no entry of its own in the menu, the photo's caption cannot be given to another image
  // either.
  EXPECT_EQ(form.EntradaMenu("Foto - Pag: 1"), nullptr);
  EXPECT_TRUE(form.BotaoDocumento(0)->isHidden());
  EXPECT_FALSE(form.BotaoDocumento(1)->isHidden());
  EXPECT_TRUE(form.Imprimir(0)->isHidden());
  EXPECT_FALSE(form.Imprimir(1)->isHidden());
  EXPECT_EQ(form.Miniatura(0)->Tag, -1);
  // Selected first: the rotation buttons are off and a rotation changes nothing.
  EXPECT_FALSE(form.btnG1->isEnabled());
  const std::string antes = readFileBytes(form.ArquivoPagina(0));
  // Calling the handler directly goes past the disabled button, which shows that the refusal also
  // lives in the handler itself.
  form.BtnG2Click(3);
  EXPECT_EQ(readFileBytes(form.ArquivoPagina(0)), antes);
  form.Img1Click(1);
  EXPECT_TRUE(form.btnG1->isEnabled());
  // A redraw after a confirmation keeps the photo by its caption.
  form.btnPadraoDropDown(1);
  // Image 1 picks the caption it already has, so the confirmation changes no assignment and serves
  // only to trigger the redraw.
  form.prcMenuItemClick(form.EntradaMenu("Comprovante - Pag: 1"));
  form.btnConfClick();
  EXPECT_TRUE(form.BotaoDocumento(0)->isHidden());
  EXPECT_EQ(form.Miniatura(0)->Tag, -1);
}

TEST_F(Classifica, ASecondClickOnTheSelectedPageOpensThePreview) {
  pagina({20, 1, 1, "jpg", jpegRuido(120, 90, 2), 120, 90});
  pagina({20, 2, 2, "jpg", jpegRuido(100, 90, 3), 100, 90});
  std::vector<std::string> abertas;
  // This callback stands in for the preview window and gets the file to show and whether rotating
  // is allowed, which it is for an ordinary page.
  TfrmClassifica form(nullptr, [&](TfrmClassifica*, const std::string& arquivo, bool rotacao) {
    EXPECT_TRUE(rotacao);
    abertas.push_back(arquivo);
  });
  form.Img1Click(1);
  EXPECT_TRUE(abertas.empty()) << "the first click only selects";
  EXPECT_EQ(form.PaginaPrincipal(), 1);
  form.Img1Click(1);
  ASSERT_EQ(abertas.size(), 1u);
  EXPECT_EQ(abertas[0], form.ArquivoPagina(1));
}

TEST_F(Classifica, ThePreviewRotatesTheCurrentPageOfTheForm) {
  pagina({20, 1, 1, "jpg", jpegRuido(120, 90, 2), 120, 90});
  pagina({1, 1, 2, "jpg", jpegRuido(352, 288, 3), 352, 288});
  TfrmClassifica form;
  form.Img1Click(0);
  form.Img1Click(0);
  ASSERT_NE(frmVisualizaEn, nullptr);
  EXPECT_FALSE(frmVisualizaEn->pnGiro->isHidden());
  // The preview's button has to work through the form: the enciphered file, the thumbnail and the
  // large image must all show the turn.
  frmVisualizaEn->btnG1->click();
  EXPECT_EQ(tamanho(decifrado(form.ArquivoPagina(0))), QSize(90, 120));
  EXPECT_NE(readFileBytes(form.ArquivoPagina(0)).substr(0, 2), "\xFF\xD8") << "the page file stays enciphered";
  EXPECT_EQ(form.Miniatura(0)->image().size(), QSize(90, 120));
  EXPECT_EQ(form.imgPrincipal->image().size(), QSize(90, 120));
  // The photo page offers nothing to rotate.
  form.Img1Click(1);
  // An empty path is how the form says that the selected page may not be rotated.
  EXPECT_EQ(form.ArquivoPaginaAtual(), "");
  frmVisualizaEn->close();
  // Deferred deletions wait for an event loop, and none runs here. Delivering them by hand makes
  // sure that a preview deleted this way is gone before the form it works on.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Classifica, PrintingTheTickedPagesInPageOrder) {
  pagina({20, 1, 1, "jpg", jpegRuido(120, 90, 1), 120, 90});
  pagina({20, 2, 2, "jpg", jpegRuido(100, 90, 2), 100, 90});
  pagina({20, 3, 3, "jpg", jpegRuido(80, 90, 3), 80, 90});
  std::vector<QSize> impressas;
  // Captured by reference and read each time a printer is built, so setting it later makes the
  // next print fail without a new form.
  bool falhar = false;
  int dialogos = 0;
  TfrmClassifica form(nullptr, VisualizacaoSobreClassifica, [&](QWidget*) -> std::unique_ptr<ImpressoraPaginas> {
    ++dialogos;
    return std::make_unique<ImpressoraGravada>(&impressas, falhar);
  });
  form.btnImprimirClick();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Nenhuma página selecionada para impressão.");
  // With nothing ticked the form stops before it asks for a printer.
  EXPECT_EQ(dialogos, 0);

  // Ticked last page first on purpose: the recorded sizes must still come out as page 1, then page
  // 3.
  form.Imprimir(2)->setChecked(true);
  form.Imprimir(0)->setChecked(true);
  form.btnImprimirClick();
  EXPECT_EQ(impressas, (std::vector<QSize>{QSize(120, 90), QSize(80, 90)}));
  EXPECT_FALSE(form.Imprimir(0)->isChecked());
  EXPECT_FALSE(form.Imprimir(2)->isChecked());

  falhar = true;
  form.Imprimir(1)->setChecked(true);
  form.btnImprimirClick();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[1].Mensagem, "Falha na comunicação com a impressora.");
  // A successful print clears the ticks, a failed one keeps them, so the operator can try again
  // without choosing the pages anew.
  EXPECT_TRUE(form.Imprimir(1)->isChecked());
}

TEST_F(Classifica, TheTickedPagesReachAPrintServerAsOneJob) {
  if (::access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cupsd não instalado";
  if (!FiltrosCupsAlcancaveis()) GTEST_SKIP() << "os filtros do CUPS não são alcançáveis pelo usuário da impressão";
  constexpr const char* kFila = "zaltororganizacao";
  CupsdTestServer cupsd({}, {kFila});
  // If Qt did not see the private queue, the job would have no valid destination, so the test
  // stops here.
  ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(QString::fromLatin1(kFila)));
  pagina({20, 1, 1, "jpg", paginaDocumento("Página 1", 600, 840, Qt::darkBlue), 600, 840});
  pagina({20, 2, 2, "jpg", paginaDocumento("Página 2", 600, 840, Qt::darkRed), 600, 840});
  pagina({20, 3, 3, "jpg", paginaDocumento("Página 3", 600, 840, Qt::darkGreen), 600, 840});
  TfrmClassifica form(nullptr, VisualizacaoSobreClassifica, [&](QWidget*) -> std::unique_ptr<ImpressoraPaginas> {
    auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
    impressora->setPrinterName(QString::fromLatin1(kFila));
    return std::make_unique<ImpressoraPaginasQt>(std::move(impressora));
  });
  form.Imprimir(0)->setChecked(true);
  form.Imprimir(2)->setChecked(true);
  form.btnImprimirClick();
  EXPECT_TRUE(pedidos.empty());
  std::string impresso;
  // Printing goes on in the server after the form returns, so the output is polled, for at most
  // 200 waits of 50 ms, ten seconds. If nothing arrives, the header check below fails and shows
  // the server's error log.
  for (int i = 0; i < 200 && impresso.size() < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    impresso = readFileBytes(cupsd.outputOf(kFila));
  }
  cups_job_t* trabalhos = nullptr;
  // Jobs of all users and in every state are counted, since the job may already be finished by
  // now. One job per page would give 2.
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &trabalhos, kFila, 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(n, trabalhos);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(impresso.substr(0, 5), "%PDF-") << cupsd.errorLog();
  pdf::PageRenderer leitor;
  ASSERT_TRUE(leitor.load(QByteArray::fromStdString(impresso)));
  EXPECT_EQ(leitor.pageCount(), 2);
}

TEST_F(Classifica, TheWaysOutAndClosingByTheWindow) {
  // The form needs at least one page, otherwise it would close by itself with a message.
  pagina({20, 1, 1, "jpg", jpegRuido(120, 90, 1), 120, 90});
  {
    TfrmClassifica form;
    form.show();
    respostas = {"mrCancel"};
    form.close();
    EXPECT_TRUE(form.isVisible()) << "not confirmed: the form stays";
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Mensagem, "Deseja retornar à tela principal?");
    EXPECT_EQ(pedidos[0].Botoes, (std::vector<TBotaoDialogo>{bdOk, bdCancelar}));
    respostas = {"mrOk"};
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), mrCancel) << "like Cancelar Cadastro";
  }
  {
    pedidos.clear();
    TfrmClassifica form;
    form.show();
    respostas = {"mrCancel"};
    form.btnCancelatudoClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(pedidos.back().Mensagem, "Confirma o CANCELAMENTO desse registro?");
    respostas = {"mrOk"};
    form.btnCancelatudoClick();
    EXPECT_EQ(form.result(), mrCancel);
  }
  {
    pedidos.clear();
    TfrmClassifica form;
    form.show();
    form.btnCancelar->click();
    // This exit has its own result and asks nothing, unlike the two that end in mrCancel.
    EXPECT_EQ(form.result(), mrRetry);
    EXPECT_TRUE(pedidos.empty());
  }
}

// Each button picture holds the glyph and its disabled copy side by side: the button shows the
// glyph once, whole, at the size of one image.
TEST_F(Classifica, ButtonGlyphsAreDrawnOnceAndWhole) {
  pagina({10, 1, 1, "jpg", paginaDocumento("RG", 600, 420, Qt::darkBlue), 600, 420});
  TfrmClassifica form;
  // The buttons are of different classes, so each is cast to the common base to let one list hold
  // them all.
  for (QAbstractButton* b :
       {static_cast<QAbstractButton*>(form.btnG1), static_cast<QAbstractButton*>(form.btnG2),
        static_cast<QAbstractButton*>(form.btnG3), static_cast<QAbstractButton*>(form.btnAnt),
        static_cast<QAbstractButton*>(form.btnPro), static_cast<QAbstractButton*>(form.btnNConf),
        static_cast<QAbstractButton*>(form.btnCancelatudo), static_cast<QAbstractButton*>(form.btnConf),
        static_cast<QAbstractButton*>(form.btnCancelar), static_cast<QAbstractButton*>(form.btnImprimir),
        static_cast<QAbstractButton*>(form.btnOk)}) {
    SCOPED_TRACE(b->text().toStdString());
    ASSERT_FALSE(b->icon().isNull());
    // An uncut picture would show up here as 32x16, two 16x16 images side by side; exactly one
    // size, 16x16, proves that only the glyph was taken.
    EXPECT_EQ(b->icon().availableSizes(QIcon::Normal), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(b->iconSize(), QSize(16, 16));
  }
}

TEST_F(Classifica, Screenshot) {
  const QColor cores[] = {Qt::darkBlue, Qt::darkRed, Qt::darkGreen, Qt::darkMagenta,
                          Qt::darkCyan, Qt::black,   Qt::darkYellow};
  sql("INSERT INTO tab_documentos (doc_codigo, doc_titulo) VALUES (30, 'Contrato')");
  pagina({1, 1, 1, "jpg", paginaDocumento("FOTO", 352, 288, Qt::darkGray), 352, 288});
  pagina({10, 1, 2, "jpg", paginaDocumento("RG", 600, 420, cores[0]), 600, 420});
  pagina({20, 1, 3, "jpg", paginaDocumento("Comprovante", 600, 840, cores[1]), 600, 840});
  // The four contract pages come fourth to seventh in the package and use colours 2 to 5, since 0
  // and 1 went to the RG and the Comprovante.
  for (int p = 1; p <= 4; ++p)
    pagina(
        {30, p, 3 + p, "jpg", paginaDocumento(QStringLiteral("Contrato %1").arg(p), 600, 840, cores[p + 1]), 600, 840});
  // The buttons with their pictures, as the station shows them.
  TfrmClassifica form;
  form.show();
  form.Img1Click(2);
  // Pending layout and paint events are handled first, so that the capture shows the form with the
  // third page selected.
  QCoreApplication::processEvents();
  EXPECT_FALSE(form.btnOk->icon().isNull());
  const std::string arquivo = SalvarCapturaTela(&form, "organizacao-paginas");
  EXPECT_FALSE(arquivo.empty());
}

}  // namespace
