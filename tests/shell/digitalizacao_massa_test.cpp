// The mass-scan screen: sheet folders from the feeder, the waiting packages built from them.
#include "shell/grupos/grupo_digitalizacao_massa.h"

#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/descompactar_zip.h"
#include "foundation/untFuncoesWindows.h"
#include "platform/imaging/image_info.h"
#include "platform/ui/code_button.h"
#include "shell/digitalizacao.h"
#include "shell/globais.h"
#include "shell/grupos/montar_grupo.h"
#include "tests/support/banco_teste.h"
#include "tests/support/imaging/fabrica_scanner_teste.h"
#include "tests/support/imaging/fake_scanner.h"
#include "tests/support/imaging/sane_test_folder.h"
#include "tests/support/imaging/tabelas_huffman.h"
#include "tests/support/os/scoped_end_throws.h"
#include "tests/support/outro_usuario.h"
#include "tests/support/respondedor_dialogo.h"
#include "tests/workflow/captura_tela.h"
#include "tests/workflow/pacote_teste.h"
#include "tests/workflow/visao_falsa.h"
#include "workflow/assistente.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/indexacao_massa.h"
#include "workflow/telas.h"

namespace {

namespace fs = std::filesystem;

// Drives the mass-scan panel from feeder to database and checks files, rows, button states and
// dialogs. A test mounts the panel with montar, clicks btnDigitalizar to fill the dmp_N folders
// under gloDiretorioTemp, or writes them itself, and then lets the finalizing step turn each
// folder into a row of tab_pacotes. Dialogs are recorded in pedidos and answered from respostas,
// and moves to the next screen are counted in avancos. SetUp must have opened the database and
// created the document and the open package before a panel is mounted. The scanner, the temporary
// folder and the dialog responder are reached through globals, which each test shares with the
// code it runs.
class DigMassa : public BancoTeste {
 protected:
  void SetUp() override {
    BancoTeste::SetUp();
    std::vector<std::string> script;
    MontarScriptBanco(script);
    ASSERT_EQ(abrirServidor(script), "True");
    ChaveDados = kChaveTeste;
    gloDiretorioTemp = dir.file("tmp") + "/";
    fs::create_directories(gloDiretorioTemp);
    computador = NomeComputadorTeste();
    dono = TextoSQL(computador);
    // The name becomes the panel's title, and the code 7 begins each page's file name, as in
    // "7-1.jpg".
    ASSERT_EQ(alterar("INSERT INTO tab_documentos VALUES (7, 'Ficha de cadastro', 2)"), "True");
    ASSERT_EQ(alterar("INSERT INTO tab_documentos_digitalizados (doc_codigo, dod_pagina, dod_owner, dod_extencao, "
                      "dod_digitalizar, dod_resolucao, dod_tipo, dod_qualidadejpeg, dod_compressao, dod_ordem) "
                      "VALUES (7, 1, " +
                      dono + ", 'jpg', True, 150, 2, 80, 0, 0)"),
              "True");
    // The one open row, with status -1. Finalizing fills it for the first sheet, and the rows that
    // follow carry the same operator, point of sale and version.
    ASSERT_EQ(alterar("INSERT INTO tab_pacotes (pac_owner, pac_status, pac_tipo, pac_usuario, pac_pdv, pac_versao, "
                      "pac_tentativas) VALUES (" +
                      dono + ", -1, 'N', 'operador', 'PDV1', '5.1', 0)"),
              "True");
    ResponderDialogos(pedidos, respostas);
    gloVisaoAssistente = &visao;
    container.resize(560, 300);
  }
  // The view and the responder refer to members of this fixture, so both globals are cleared
  // before those members are destroyed.
  void TearDown() override {
    gloVisaoAssistente = nullptr;
    DefinirRespondedorDialogo(nullptr);
    BancoTeste::TearDown();
  }

  // Calling this again destroys the previous factory before the new one is made, so a test can
  // change scanners in a loop. The returned state is shared with the factory, which lets a test
  // set pages and failures after the panel is mounted.
  std::shared_ptr<imaging::FakeScannerState> scannerFalso() {
    auto estado = std::make_shared<imaging::FakeScannerState>();
    falso.emplace(estado);
    gloScanner = "Fake Scanner";
    return estado;
  }

  // Mounts the panel in container and checks that the screen starts with advancing blocked. The
  // cast gives null if the group built another kind of widget.
  TPainelDigMassa* montar() {
    TGrupo grupo;
    grupo.Tipo = "DIGMASSA";
    InstalarGrupoDigitalizacaoMassa();
    auto* w = MontarGrupo(grupo, 0, &container);
    EXPECT_FALSE(gloPermiteAvancar);
    return dynamic_cast<TPainelDigMassa*>(w);
  }

  // The folders and their files, names only, in the folders' sheet order.
  std::vector<std::pair<std::string, std::vector<std::string>>> folhas() {
    std::vector<std::pair<std::string, std::vector<std::string>>> r;
    for (const auto& pasta : PastasDigMassa()) {
      std::vector<std::string> arquivos;
      // Directory iteration has no fixed order, so the names are sorted before they are compared.
      for (const auto& e : fs::directory_iterator(pasta)) arquivos.push_back(e.path().filename().string());
      std::sort(arquivos.begin(), arquivos.end());
      // The folder paths end in a slash, so filename() alone would be empty: for "tmp/dmp_1/"
      // parent_path() is "tmp/dmp_1" and its filename is "dmp_1".
      r.emplace_back(fs::path(pasta).parent_path().filename().string(), arquivos);
    }
    return r;
  }

  // A fatal path throws instead of ending the test process.
  os::ScopedEndThrows fimLancaExcecao;
  // SANE unless a test installs a fake scanner.
  ScannerSaneInstalado scannerSane;
  // Declared after scannerSane so that it is destroyed first, the reverse of the order in which
  // the two were installed.
  std::optional<FabricaScannerFalsa> falso;
  QWidget container;
  std::string computador, dono;
  std::vector<PedidoDialogo> pedidos;
  std::deque<std::string> respostas;
  VisaoFalsa visao;
  // A reference into visao, so visao has to be declared above it.
  const int& avancos = visao.avancos;  // Avançar clicked by the program
};

using Folhas = std::vector<std::pair<std::string, std::vector<std::string>>>;

TEST_F(DigMassa, ScreenShowsTheFirstDocumentAndTheTwoButtonsCentredUnderIt) {
  TPainelDigMassa* p = montar();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->geometry(), container.rect());
  // Direct children come back in the order they were added to the panel, so the indexes below also
  // fix that order.
  const auto filhos = p->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_EQ(filhos.size(), 4);
  EXPECT_EQ(filhos[0], p->lblTitulo);
  EXPECT_EQ(filhos[1], p->lblStatus);
  EXPECT_EQ(filhos[2], p->btnDigitalizar);
  EXPECT_EQ(filhos[3], p->btnFinalizar);
  EXPECT_EQ(p->lblTitulo->text(), "Ficha de cadastro");
  // The title leaves 20 pixels on each side: 560 - 2 * 20 = 520.
  EXPECT_EQ(p->lblTitulo->geometry(), QRect(20, 5, 520, 50));
  EXPECT_TRUE(p->lblStatus->isHidden());
  EXPECT_EQ(p->btnDigitalizar->text(), "&Digitalizar");
  EXPECT_TRUE(p->btnDigitalizar->isEnabled());
  EXPECT_EQ(p->btnFinalizar->text(), "F&inalizar Digitalização");
  // Finalizing opens only after a run has ended well, so a fresh panel has it disabled.
  EXPECT_FALSE(p->btnFinalizar->isEnabled());
  // 20 + 260 - 100 - 100 = 80; the pair sits 10 pixels above the bottom.
  EXPECT_EQ(p->btnDigitalizar->geometry(), QRect(80, 300 - 10 - 25, 200, 25));
  // One pixel separates the buttons: 80 + 200 + 1 = 281. The top is 300 - 10 - 25 = 265.
  EXPECT_EQ(p->btnFinalizar->geometry(), QRect(281, 265, 200, 25));
  EXPECT_EQ(gloContadorPagina, 0);
}

TEST_F(DigMassa, SheetsGoIntoTheirFoldersInArrivalOrder) {
  struct Caso {
    const char* que;
    bool duplex;
    int paginas;
    Folhas esperadas;
  };
  // Two consecutive pages make a sheet whether or not the device has duplex. With three
  // single-sided pages, the first two go to dmp_1 and the third is alone in dmp_2.
  const Caso casos[] = {
      {"três folhas frente e verso",
       true,
       6,
       {{"dmp_1", {"7-1.jpg", "7-2.jpg"}}, {"dmp_2", {"7-1.jpg", "7-2.jpg"}}, {"dmp_3", {"7-1.jpg", "7-2.jpg"}}}},
      {"três folhas só frente: duas páginas por pasta, pela ordem de chegada",
       false,
       3,
       {{"dmp_1", {"7-1.jpg", "7-2.jpg"}}, {"dmp_2", {"7-1.jpg"}}}},
  };
  for (const auto& c : casos) {
    auto estado = scannerFalso();
    estado->hasDuplex = c.duplex;
    estado->feederPages = c.paginas;
    std::vector<std::string> statusDuranteLeitura;
    TPainelDigMassa* p = montar();
    // Set after mounting because the callback reads the panel's label, and before the click
    // because the scan runs inside it. It records what the operator sees at each page read.
    estado->onRead = [&](int) { statusDuranteLeitura.push_back(p->lblStatus->text().toStdString()); };
    p->btnDigitalizar->click();
    // Both cases use the same temporary folder, so the second also proves that dmp_3 and
    // dmp_2/7-2.jpg of the first are gone, even though the panel is new.
    EXPECT_EQ(folhas(), c.esperadas) << c.que;
    EXPECT_EQ(p->lblStatus->text(), "Digitalização concluída.") << c.que;
    EXPECT_EQ(p->btnDigitalizar->text(), "Re&digitalizar") << c.que;
    EXPECT_TRUE(p->btnDigitalizar->isEnabled());
    EXPECT_TRUE(p->btnFinalizar->isEnabled());
    // The label counts sheets: after the second page of sheet 1 it names sheet 2.
    ASSERT_GE(statusDuranteLeitura.size(), 3u) << c.que;
    EXPECT_EQ(statusDuranteLeitura[0], "Digitalizando folha 1");
    EXPECT_EQ(statusDuranteLeitura[1], "Digitalizando folha 1");
    EXPECT_EQ(statusDuranteLeitura[2], "Digitalizando folha 2");
    // The pages carry the row's resolution.
    imaging::ImageInfo info;
    ASSERT_TRUE(imaging::ReadImageInfo(gloDiretorioTemp + "dmp_1/7-1.jpg", &info)) << c.que;
    EXPECT_EQ(info.dpiX, 150);
    // The panel goes before the next pass mounts another one in the same container.
    delete p;
  }
  EXPECT_TRUE(pedidos.empty());
}

TEST_F(DigMassa, RedigitalizarClearsTheEarlierRunAndAFolderThatStaysStopsTheRun) {
  auto estado = scannerFalso();
  estado->hasDuplex = true;
  // Eight pages at two to a sheet give the four folders expected below.
  estado->feederPages = 8;
  TPainelDigMassa* p = montar();
  p->btnDigitalizar->click();
  ASSERT_EQ(folhas().size(), 4u);
  // A second, shorter run leaves no sheet of the first.
  estado->feederPages = estado->pagesRead + 2;
  // feederPages is compared with a running total of pages read: after 8 pages a limit of 10 leaves
  // two, which is one sheet.
  p->btnDigitalizar->click();
  EXPECT_EQ(folhas(), (Folhas{{"dmp_1", {"7-1.jpg", "7-2.jpg"}}}));

  // A sheet folder of the earlier run that cannot go: the run stops with a message, no page is
  // read and the old sheet stays alone. The station's user may not empty that folder (as root,
  // the run happens as another user, for whom the folder is closed).
  fs::create_directories(gloDiretorioTemp + "dmp_2");
  writeFileBytes(gloDiretorioTemp + "dmp_2/7-1.jpg", "antiga");
  const int lidas = estado->pagesRead;
  // Returns a bit mask instead of asserting, so both branches below compare a single number with 0
  // and a failure still tells which checks broke. A result of 5, for example, means a page was
  // read (1) and the scan button was not back in its first state (4).
  const auto rodar = [&] {
    p->btnDigitalizar->click();
    int falhas = 0;
    if (estado->pagesRead != lidas) falhas |= 1;
    // No dialog has appeared earlier in this test, so exactly one entry means the message came
    // from this run; it has to name a sheet folder.
    if (pedidos.size() != 1 || pedidos[0].Mensagem.find("dmp_") == std::string::npos) falhas |= 2;
    if (p->btnDigitalizar->text() != "&Digitalizar" || !p->btnDigitalizar->isEnabled()) falhas |= 4;
    if (p->btnFinalizar->isEnabled() || !p->lblStatus->isHidden()) falhas |= 8;
    if (!fs::exists(gloDiretorioTemp + "dmp_2/7-1.jpg")) falhas |= 16;
    return falhas;
  };
  if (PodeTrocarDeUsuario()) {
    // Others may list and enter the temporary folder but not write in it, so the other user can
    // find the old sheet and cannot remove it.
    fs::permissions(gloDiretorioTemp, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    const auto r = ExecutarComoOutroUsuario(gloDiretorioTemp, [&] {
      // The paths become relative here, so the checks in rodar look for dmp_2/7-1.jpg from the
      // working directory.
      gloDiretorioTemp = "./";
      return rodar();
    });
    // An empty result means the run never took place, so the test is skipped rather than failed.
    if (!r) GTEST_SKIP() << "o outro usuário não alcança a pasta de teste";
    EXPECT_EQ(*r, 0);
  } else {
    // Deleting a file needs write permission on its folder, not on the file, so taking it from
    // dmp_2 is enough to keep 7-1.jpg in place.
    fs::permissions(gloDiretorioTemp + "dmp_2", fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(rodar(), 0);
    // Write permission is given back so that the folder can be removed again after the test.
    fs::permissions(gloDiretorioTemp + "dmp_2", fs::perms::owner_write, fs::perm_options::add);
  }
  delete p;
}

TEST_F(DigMassa, AFeederFailureKeepsTheSheetsReadAndShowsTheMessage) {
  auto estado = scannerFalso();
  estado->hasDuplex = true;
  // The failure at page 4 leaves three pages: a full sheet 1 and only the front of sheet 2.
  estado->failAtPage = 4;
  TPainelDigMassa* p = montar();
  p->btnDigitalizar->click();
  EXPECT_EQ(folhas(), (Folhas{{"dmp_1", {"7-1.jpg", "7-2.jpg"}}, {"dmp_2", {"7-1.jpg"}}}));
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, std::string(kMsgVerifiqueScanner) + "Fake Scanner");
  EXPECT_EQ(p->btnDigitalizar->text(), "&Digitalizar");
  // The sheets stay on disk, but an interrupted run cannot be finalized, and the scan button
  // returns to its first caption.
  EXPECT_FALSE(p->btnFinalizar->isEnabled());
  EXPECT_TRUE(p->lblStatus->isHidden());
  delete p;
}

// A sheet whose folder cannot be made (a file of that name in the way, as a full disk would
// refuse it): the feeder stops there, the sheets before it stay, and the run never says it ended
// well.
TEST_F(DigMassa, ASheetThatCannotBeWrittenStopsTheRunWithItsMessage) {
  auto estado = scannerFalso();
  estado->hasDuplex = true;
  estado->feederPages = 6;
  // A plain file takes the name of sheet 2's folder, so pages 1 and 2 are stored and page 3 is the
  // first without a place.
  writeFileBytes(gloDiretorioTemp + "dmp_2", "um arquivo no caminho");
  TPainelDigMassa* p = montar();
  p->btnDigitalizar->click();
  EXPECT_EQ(estado->pagesRead, 3) << "the feeder stops at the first page that cannot be written";
  // The file called dmp_2 is not listed, since only directories count as sheets.
  EXPECT_EQ(folhas(), (Folhas{{"dmp_1", {"7-1.jpg", "7-2.jpg"}}}));
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_NE(pedidos[0].Mensagem.find("folha 2"), std::string::npos) << pedidos[0].Mensagem;
  // The message gives the full path of the page that failed as well as the sheet's number.
  EXPECT_NE(pedidos[0].Mensagem.find(gloDiretorioTemp + "dmp_2/7-1.jpg"), std::string::npos) << pedidos[0].Mensagem;
  EXPECT_TRUE(p->lblStatus->isHidden());
  EXPECT_NE(p->lblStatus->text(), "Digitalização concluída.");
  EXPECT_EQ(p->btnDigitalizar->text(), "&Digitalizar");
  EXPECT_TRUE(p->btnDigitalizar->isEnabled());
  EXPECT_FALSE(p->btnFinalizar->isEnabled());
  delete p;
}

TEST(PastasDigMassaOrdem, SheetFoldersComeInSheetOrder) {
  TempDir dir;
  gloDiretorioTemp = dir.path().string() + "/";
  // Made out of order, with one name lacking the prefix and one without a number after it.
  for (const char* n : {"dmp_10", "dmp_2", "dmp_1", "outra", "dmp_x"}) fs::create_directories(dir.file(n));
  writeFileBytes(dir.file("dmp_3"), "um arquivo, não uma pasta");
  std::vector<std::string> nomes;
  for (const auto& p : PastasDigMassa()) nomes.push_back(fs::path(p).parent_path().filename().string());
  // The order is numeric: as text, dmp_10 would come before dmp_2. dmp_x has no number and goes
  // last, while "outra" and the file dmp_3 are left out.
  EXPECT_EQ(nomes, (std::vector<std::string>{"dmp_1", "dmp_2", "dmp_10", "dmp_x"}));
}

// Three sheets become three packages waiting to be indexed, each with its archive and its MD5;
// one open row is left for the next request.
TEST_F(DigMassa, FinalizarBuildsOneWaitingPackagePerSheetAndLeavesOneOpenRow) {
  for (int folha = 1; folha <= 3; ++folha) {
    const std::string pasta = gloDiretorioTemp + "dmp_" + std::to_string(folha) + "/";
    fs::create_directories(pasta);
    // The noise seed is folha * 10 + pagina, giving 11, 12, 21, 22, 31 and 32, so no two pages
    // share a seed and a page packed into the wrong sheet shows up. Noise also compresses poorly,
    // which keeps the archives large enough to be accepted.
    for (int pagina = 1; pagina <= 2; ++pagina)
      writeFileBytes(pasta + "7-" + std::to_string(pagina) + ".jpg",
                     pacote_teste::jpegRuido(160, 160, static_cast<quint32>(folha * 10 + pagina)));
  }
  // Read before finalizing, because the sheet folders are gone afterwards and the archives are
  // compared with these bytes.
  std::map<std::string, std::string> paginas;  // "sheet/page" -> the JPEG written
  for (int folha = 1; folha <= 3; ++folha)
    for (int pagina = 1; pagina <= 2; ++pagina)
      paginas[std::to_string(folha) + "/" + std::to_string(pagina)] =
          readFileBytes(gloDiretorioTemp + "dmp_" + std::to_string(folha) + "/7-" + std::to_string(pagina) + ".jpg");
  TPainelDigMassa* p = montar();
  // No scan ran in this test, so the button is enabled by hand; click() does nothing on a disabled
  // button.
  p->btnFinalizar->setEnabled(true);
  respostas = {"mrNo"};
  p->btnFinalizar->click();

  EXPECT_TRUE(PastasDigMassa().empty());
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Deseja indexar digitalizações agora?");
  EXPECT_EQ(pedidos[0].Botoes, (std::vector<TBotaoDialogo>{bdSim, bdNao}));
  EXPECT_EQ(avancos, 0);

  auto q = CriarQueryDB("qryVer");
  ASSERT_EQ(consultar("SELECT pac_id, pac_status, pac_ultimo_erro, pac_tentativas, pac_md5, pac_arquivos, pac_usuario, "
                      "pac_pdv, pac_versao, pac_owner, pac_data_dig FROM tab_pacotes ORDER BY pac_id",
                      q.get()),
            "True");
  // Three sheets plus the row left open.
  ASSERT_EQ(q->recordCount(), 4);
  std::vector<std::string> ids;
  for (q->first(); !q->eof(); q->next()) {
    const std::string id = std::to_string(q->fieldByName("pac_id").asLargeInt());
    EXPECT_EQ(q->fieldByName("pac_usuario").asString(), "operador");
    EXPECT_EQ(q->fieldByName("pac_pdv").asString(), "PDV1");
    EXPECT_EQ(q->fieldByName("pac_versao").asString(), "5.1");
    EXPECT_EQ(q->fieldByName("pac_owner").asString(), computador);
    // Rows come in pac_id order, so the fourth is the one opened last. It has no MD5 yet but
    // already carries the operator, point of sale, version and owner checked above.
    if (q->recNo() == 4) {
      EXPECT_EQ(q->fieldByName("pac_status").asInteger(), -1);
      EXPECT_TRUE(q->fieldByName("pac_md5").isNull());
      continue;
    }
    // Added before the archive is checked, so ids.size() is the number of the current sheet: 1 for
    // the first row, which is then compared with paginas "1/1" and "1/2".
    ids.push_back(id);
    EXPECT_EQ(q->fieldByName("pac_status").asInteger(), -2);
    EXPECT_EQ(q->fieldByName("pac_ultimo_erro").asString(), "Falta Indexar.");
    EXPECT_EQ(q->fieldByName("pac_tentativas").asInteger(), 0);
    // One "7-" entry for each page, so a sheet of two pages gives two equal entries.
    EXPECT_EQ(q->fieldByName("pac_arquivos").asString(), "7-|7-|");
    EXPECT_FALSE(q->fieldByName("pac_data_dig").isNull());
    // The MD5 is the stored archive's.
    const auto blob = cru("SELECT pac_arquivo FROM tab_pacotes WHERE pac_id = " + id).rows.at(0).at(0);
    // std::get throws if the column holds anything but a blob, so a null archive fails here.
    const std::string bytes = std::get<engine::Blob>(blob).bytes;
    ASSERT_GT(bytes.size(), 10240u);
    EXPECT_EQ(
        q->fieldByName("pac_md5").asString(),
        QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5).toHex().toStdString());
    // The sheets were built in sheet order, each from the open row of its turn, its pages as
    // scanned (not enciphered: the indexing enciphers them for the send).
    const std::string folha = std::to_string(ids.size());
    const std::string arquivo = dir.file("pacote_" + id + ".zlt");
    const std::string pasta = dir.file("pacote_" + id) + "/";
    writeFileBytes(arquivo, bytes);
    // Unpacked into a folder named after the row, so pages from different packages never mix.
    DescompactarZIP(arquivo, pasta);
    EXPECT_EQ(readFileBytes(pasta + "7-1.jpg"), paginas[folha + "/1"]) << "row " << id;
    EXPECT_EQ(readFileBytes(pasta + "7-2.jpg"), paginas[folha + "/2"]) << "row " << id;
    EXPECT_TRUE(fs::exists(pasta + "data.dat"));
  }
  EXPECT_EQ(ids.size(), 3u);
  delete p;
}

TEST_F(DigMassa, FinalizarWithoutSheetsOnlyAsksAndYesMovesToTheIndexing) {
  TPainelDigMassa* p = montar();
  p->btnFinalizar->setEnabled(true);
  respostas = {"mrYes"};
  p->btnFinalizar->click();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Deseja indexar digitalizações agora?");
  // Yes moves the screen forward exactly once; the previous test answers No and expects no move.
  EXPECT_EQ(avancos, 1);
  // With no sheet folders the open row is not used up, so no row reaches the waiting status.
  EXPECT_EQ(cru("SELECT COUNT(*) FROM tab_pacotes WHERE pac_status = -2").rows[0][0], engine::Value(std::int64_t{0}));
  delete p;
}

TEST_F(DigMassa, AFailedZipEndsTheProgramAndEarlierPackagesKeepTheirWaitingState) {
  // Sheet 1 is a proper package; sheet 2 too small to be one.
  fs::create_directories(gloDiretorioTemp + "dmp_1");
  fs::create_directories(gloDiretorioTemp + "dmp_2");
  writeFileBytes(gloDiretorioTemp + "dmp_1/7-1.jpg", pacote_teste::jpegRuido(160, 160, 1));
  writeFileBytes(gloDiretorioTemp + "dmp_2/7-1.jpg", "pequena");
  TPainelDigMassa* p = montar();
  // The handler is called directly because Qt does not support exceptions passing through its
  // signal delivery. The fixture's fimLancaExcecao turns the end of the program into the exception
  // expected here.
  EXPECT_THROW(FinalizarDigMassaClick(p), os::ProcessEndRequested);
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem,
            "Erro na compactação dos arquivos, pacote inválido(L<4005). Favor refazer o processo.");
  const auto linhas = cru("SELECT pac_status FROM tab_pacotes ORDER BY pac_id").rows;
  // The first row is sheet 1, complete and waiting. The second was opened for sheet 2 and keeps
  // status -1, because the failure came before it could be marked.
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_EQ(linhas[0][0], engine::Value(std::int64_t{-2}));
  EXPECT_EQ(linhas[1][0], engine::Value(std::int64_t{-1}));
  delete p;
}

// A real feeder run on the SANE test device (ten pages, one side each) and the packages built
// from its five sheets.
TEST_F(DigMassa, SaneFeederRunGivesFiveSheetsAndFivePackages) {
  SaneTestFolder sane("test-picture \"Color pattern\"\n");
  gloScanner = "test:0";
  TPainelDigMassa* p = montar();
  p->btnDigitalizar->click();
  // The message is streamed only when the assertion fails, and then pedidos has at least one
  // entry, so the index is valid.
  ASSERT_TRUE(pedidos.empty()) << pedidos[0].Mensagem;
  // Ten pages at two to a sheet make five full folders.
  const Folhas esperadas = {{"dmp_1", {"7-1.jpg", "7-2.jpg"}},
                            {"dmp_2", {"7-1.jpg", "7-2.jpg"}},
                            {"dmp_3", {"7-1.jpg", "7-2.jpg"}},
                            {"dmp_4", {"7-1.jpg", "7-2.jpg"}},
                            {"dmp_5", {"7-1.jpg", "7-2.jpg"}}};
  EXPECT_EQ(folhas(), esperadas);
  // The sheets are written with the writer's default settings: the standard Huffman tables.
  EXPECT_TRUE(TabelasDcPadrao(readFileBytes(gloDiretorioTemp + "dmp_3/7-2.jpg")));
  // The panel is made visible before its picture is taken, and while the buttons still show the
  // state after a finished run.
  p->show();
  EXPECT_FALSE(SalvarCapturaTela(p, "digitalizacao-massa").empty());
  respostas = {"mrNo"};
  p->btnFinalizar->click();
  EXPECT_TRUE(PastasDigMassa().empty());
  EXPECT_EQ(cru("SELECT count(*) FROM tab_pacotes WHERE pac_status = -2").rows.at(0).at(0),
            engine::Value(std::int64_t{5}));
  // The five packages used up the first open row and its successors, and exactly one is left open
  // for the next request.
  EXPECT_EQ(cru("SELECT count(*) FROM tab_pacotes WHERE pac_status = -1").rows.at(0).at(0),
            engine::Value(std::int64_t{1}));
  delete p;
}

}  // namespace
