// The station's scanning routines: one page into a file (on the SANE test device), a feeder batch
// to the page handler, the answers for a missing or failing device, and the printer queue of the
// scanner's name, paused during a single-page scan and always resumed (against a private print
// server).
#include "shell/digitalizacao.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "database/untBancoDadosDBISAM.h"
#include "foundation/windows1252.h"
#include "platform/imaging/image_file.h"
#include "platform/imaging/image_info.h"
#include "platform/os/printer_queue.h"
#include "tests/support/imaging/cupsd_test_server.h"
#include "tests/support/imaging/fabrica_scanner_teste.h"
#include "tests/support/imaging/fake_sane_helper.h"
#include "tests/support/imaging/fake_scanner.h"
#include "tests/support/imaging/sane_test_folder.h"
#include "tests/support/imaging/tabelas_huffman.h"
#include "tests/support/temp_dir.h"
#include "workflow/untImpressora.h"

using imaging::FakeScannerState;

namespace {

class Digitalizacao : public ::testing::Test {
 protected:
  // Installs a fake scanner and answers its state.
  std::shared_ptr<FakeScannerState> Falso(std::vector<std::string> nomes = {"MFP_Loja"}) {
    auto estado = std::make_shared<FakeScannerState>();
    estado->devices = std::move(nomes);
    falso.emplace(estado);
    return estado;
  }

  std::string Pagina(const std::string& scanner, const std::string& arquivo, int resolucao = 150, int tipo = 2,
                     int compressao = 0) {
    std::string resultado;
    Digitalizar(scanner, log(), arquivo, resolucao, tipo, 80, compressao, resultado);
    return resultado;
  }

  std::string log() const { return dir.file("zaltor.log"); }
  std::string textoLog() const {
    return std::filesystem::exists(log()) ? windows1252ToUtf8(readFileBytes(log())) : std::string();
  }

  TempDir dir;
  // SANE unless a test installs a fake scanner.
  ScannerSaneInstalado scannerSane;
  std::optional<FabricaScannerFalsa> falso;
};

const std::string kVerifique =
    "Por favor, verifique o posicionamento do documento ou a conexão do scanner e tente novamente.\r\n\r\n Scanner: ";

}  // namespace

TEST_F(Digitalizacao, OnePageInEveryFormatWithItsResolution) {
  SaneTestFolder sane;
  for (const char* ext : {"jpg", "tif", "png", "bmp", "jp2", "pdf"}) {
    const std::string arquivo = dir.file(std::string("12-1.") + ext);
    EXPECT_EQ(Pagina("test:0", arquivo, 150, 2, 5), "True") << ext;
    imaging::ImageInfo info;
    ASSERT_TRUE(imaging::ReadImageInfo(arquivo, &info)) << ext;
    EXPECT_EQ(info.dpiX, 150) << ext;
    EXPECT_EQ(info.width, int(80 / 25.4 * 150)) << ext;
  }
  // A single page is written with Huffman tables made for it.
  EXPECT_FALSE(TabelasDcPadrao(readFileBytes(dir.file("12-1.jpg"))));
  // Black and white and grey pages too, selected by a prefix in other letter case.
  EXPECT_EQ(Pagina("TEST", dir.file("bw.tif"), 200, 0, 4), "True");
  EXPECT_EQ(Pagina("Test:1", dir.file("gray.png"), 200, 1, 45), "True");
  imaging::ImageInfo info;
  ASSERT_TRUE(imaging::ReadImageInfo(dir.file("bw.tif"), &info));
  EXPECT_EQ(info.dpiX, 200);
}

TEST_F(Digitalizacao, ResolutionFallsBackToWhatTheDeviceTakes) {
  SaneTestFolder sane("resolution_max 300.0\n");
  EXPECT_EQ(Pagina("test:0", dir.file("p.jpg"), 400), "True");
  imaging::ImageInfo info;
  ASSERT_TRUE(imaging::ReadImageInfo(dir.file("p.jpg"), &info));
  EXPECT_EQ(info.dpiX, 300);
  EXPECT_EQ(info.width, int(80 / 25.4 * 300));
}

TEST_F(Digitalizacao, FileCarriesTheResolutionScannedAtWhenTheFallbackStopsAt100) {
  SaneTestFolder sane("resolution_min 310.0\n");
  EXPECT_EQ(Pagina("test:0", dir.file("p.png"), 300), "True");
  imaging::ImageInfo info;
  ASSERT_TRUE(imaging::ReadImageInfo(dir.file("p.png"), &info));
  EXPECT_EQ(info.dpiX, 310);
  EXPECT_EQ(info.width, int(80 / 25.4 * 310));
}

TEST_F(Digitalizacao, UnknownScannerIsReportedAndLogged) {
  SaneTestFolder sane;
  EXPECT_EQ(Pagina("Scanner da Loja 2", dir.file("p.jpg")), "Erro inicializando scanner: Scanner da Loja 2");
  EXPECT_NE(textoLog().find("DIGITALIZAR=> Erro inicializando scanner: Scanner da Loja 2"), std::string::npos)
      << textoLog();
  EXPECT_FALSE(std::filesystem::exists(dir.file("p.jpg")));
  std::string resultado;
  DigitalizarLote(
      "Scanner da Loja 2", log(), "", 150, 1, 80, 0, [](const QImage&) { return true; }, resultado);
  EXPECT_EQ(resultado, "Erro inicializando scanner: Scanner da Loja 2");
}

TEST_F(Digitalizacao, DeviceFailureOfASinglePage) {
  SaneTestFolder sane("read-status-code \"SANE_STATUS_JAMMED\"\n");
  EXPECT_EQ(Pagina("test:0", dir.file("p.jpg")), kVerifique + "test:0");
  EXPECT_FALSE(std::filesystem::exists(dir.file("p.jpg")));
  EXPECT_NE(textoLog().find("jammed"), std::string::npos) << textoLog();
}

TEST_F(Digitalizacao, FailingDevicesOfTheFake) {
  struct Caso {
    const char* que;
    std::function<void(FakeScannerState&)> preparar;
    std::string resultado;
  } casos[] = {
      {"cannot be opened", [](FakeScannerState& s) { s.openFails = true; }, kVerifique + "MFP_Loja"},
      {"cover open",
       [](FakeScannerState& s) {
         s.failAtPage = 1;
         s.failure = imaging::ScanStatus::CoverOpen;
       },
       kVerifique + "MFP_Loja"},
      {"damaged JPEG transfer", [](FakeScannerState& s) { s.jpegWarning = "JWRN_JPEG_EOF"; },
       "Falha na captura da Imagem.\r\n\r\nPor favor, redigitaliza o documento."},
      {"harmless JPEG warning", [](FakeScannerState& s) { s.jpegWarning = "JWRN_EXTRANEOUS_DATA"; }, "True"},
  };
  for (auto& c : casos) {
    auto estado = Falso();
    c.preparar(*estado);
    const std::string arquivo = dir.file("p.png");
    std::filesystem::remove(arquivo);
    EXPECT_EQ(Pagina("MFP_Loja", arquivo), c.resultado) << c.que;
    EXPECT_EQ(std::filesystem::exists(arquivo), c.resultado == "True") << c.que;
    EXPECT_EQ(estado->liveDevices, 0) << c.que;
  }
  // A kind of image outside black and white, grey and colour.
  Falso();
  EXPECT_EQ(
      Pagina("MFP_Loja", dir.file("p.png"), 150, 7),
      "Falha na atualização das propriedades da imagen digitalizada. \r\n\r\nPor favor, redigitaliza o documento.");
  // A file that cannot be written.
  EXPECT_EQ(
      Pagina("MFP_Loja", dir.file("nenhuma/p.png")),
      "Falha na atualização das propriedades da imagen digitalizada. \r\n\r\nPor favor, redigitaliza o documento.");
}

// A transfer whose frames do not fit their data, or that carries more than a scanner delivers
// at the settings asked, asks the operator to scan the document again: for one page and for a
// feeder batch, and nothing is written.
TEST_F(Digitalizacao, ADamagedTransferAsksToScanAgain) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 não instalado";
  using namespace fake_sane;
  FakeSaneHelper helper(dir);
  ScannerSaneInstalado emUso(helper.Options({10000, 10000, 10000, 2000, 300}));
  const struct {
    const char* que;
    std::vector<Step> pagina;
  } casos[] = {
      {"one byte a line for 200,000 pixels", {{Data(100) + Frame(imaging::kFrameGray, 1, 200000, 8) + PageEnd()}}},
      {"16 MiB of black and white at 100 dpi",
       {{Data(1 << 20), 16}, {Frame(imaging::kFrameGray, 1024, 1024, 8) + PageEnd()}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    helper.SetPage(c.pagina);
    const std::string arquivo = dir.file("p.png");
    EXPECT_EQ(Pagina("fake:0", arquivo, 100, 0), kMsgFalhaCaptura);
    EXPECT_FALSE(std::filesystem::exists(arquivo));
    int paginas = 0;
    std::string resultado;
    DigitalizarLote(
        "fake:0", log(), "", 100, 0, 80, 0,
        [&](const QImage&) {
          ++paginas;
          return true;
        },
        resultado);
    EXPECT_EQ(resultado, kMsgFalhaCaptura);
    EXPECT_EQ(paginas, 0);
  }
  EXPECT_NE(textoLog().find("damaged transfer"), std::string::npos) << textoLog();
}

TEST_F(Digitalizacao, FeederBatchOfTenPagesOnTheTestDevice) {
  SaneTestFolder sane;
  gloContadorPagina = 9;
  int paginas = 0;
  int contadorNoInicio = 0;
  std::string resultado;
  DigitalizarLote(
      "test:0", log(), dir.file("7-"), 100, 1, 80, 0,
      [&](const QImage& p) {
        if (paginas++ == 0) contadorNoInicio = gloContadorPagina;
        EXPECT_EQ(imaging::DpiFromDotsPerMeter(p.dotsPerMeterX()), 100);
        return true;
      },
      resultado);
  EXPECT_EQ(resultado, "True");
  EXPECT_EQ(paginas, 10);
  EXPECT_EQ(contadorNoInicio, 1);
}

TEST_F(Digitalizacao, JamAtPageSevenKeepsPagesOneToSix) {
  auto estado = Falso();
  estado->failAtPage = 7;
  estado->hasDuplex = true;
  std::vector<int> recebidas;
  std::string resultado;
  DigitalizarLote(
      "MFP_Loja", log(), "", 200, 2, 80, 0,
      [&](const QImage& p) {
        recebidas.push_back(qRed(p.pixel(0, 0)));
        return true;
      },
      resultado);
  EXPECT_EQ(resultado, kVerifique + "MFP_Loja");
  EXPECT_EQ(recebidas, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(estado->opens, 1);
  EXPECT_TRUE(estado->duplexOn);
  EXPECT_EQ(estado->liveDevices, 0);
  EXPECT_NE(textoLog().find("document jammed após 6 página(s)"), std::string::npos) << textoLog();

  // An empty feeder is a failure too; a device without a feeder gives its one page.
  estado = Falso();
  estado->feederPages = 0;
  DigitalizarLote(
      "MFP_Loja", log(), "", 200, 2, 80, 0, [](const QImage&) { return true; }, resultado);
  EXPECT_EQ(resultado, kVerifique + "MFP_Loja");
  estado = Falso();
  estado->hasFeeder = false;
  int paginas = 0;
  DigitalizarLote(
      "MFP_Loja", log(), "", 200, 2, 80, 0,
      [&](const QImage&) {
        ++paginas;
        return true;
      },
      resultado);
  EXPECT_EQ(resultado, "True");
  EXPECT_EQ(paginas, 1);

  // A page the handler cannot keep stops the feeder at once.
  estado = Falso();
  recebidas.clear();
  DigitalizarLote(
      "MFP_Loja", log(), "", 200, 2, 80, 0,
      [&](const QImage& p) {
        recebidas.push_back(qRed(p.pixel(0, 0)));
        return recebidas.size() < 3;
      },
      resultado);
  EXPECT_EQ(resultado, kMsgLoteInterrompido);
  EXPECT_EQ(recebidas, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(estado->pagesRead, 3);
  EXPECT_EQ(estado->liveDevices, 0);
}

TEST_F(Digitalizacao, ListsTheScanners) {
  {
    SaneTestFolder sane;
    EXPECT_EQ(ListarScaners(), (std::vector<std::string>{"True", "test:0", "test:1"}));
  }
  Falso({"A", "B"});
  EXPECT_EQ(ListarScaners(), (std::vector<std::string>{"True", "A", "B"}));
}

TEST_F(Digitalizacao, QueueOfTheScannersNameIsPausedDuringTheScanAndAlwaysResumed) {
  CupsdTestServer cups({"MFP_Loja", "Outra"});
  auto estado = Falso({"MFP_Loja", "Sem_Fila"});
  std::vector<std::optional<bool>> pausadaDurante;
  estado->onRead = [&](int) {
    pausadaDurante.push_back(os::PrinterQueuePaused("MFP_Loja"));
    EXPECT_EQ(os::PrinterQueuePaused("Outra"), false);
  };
  EXPECT_EQ(Pagina("MFP_Loja", dir.file("p.jpg")), "True");
  EXPECT_EQ(os::PrinterQueuePaused("MFP_Loja"), false);

  // A failed scan resumes the queue too.
  estado->failAtPage = estado->pagesRead + 1;
  EXPECT_EQ(Pagina("MFP_Loja", dir.file("q.jpg")), kVerifique + "MFP_Loja");
  EXPECT_EQ(os::PrinterQueuePaused("MFP_Loja"), false);
  EXPECT_EQ(pausadaDurante, (std::vector<std::optional<bool>>{true, true}));

  // A scanner with no queue of its name scans and pauses nothing.
  pausadaDurante.clear();
  estado->failAtPage = 0;
  estado->onRead = [&](int) {
    EXPECT_EQ(os::PrinterQueuePaused("MFP_Loja"), false);
    EXPECT_EQ(os::PrinterQueuePaused("Outra"), false);
  };
  EXPECT_EQ(Pagina("Sem_Fila", dir.file("r.jpg")), "True");

  // The batch does not pause the queue.
  std::string resultado;
  estado->onRead = [&](int) { EXPECT_EQ(os::PrinterQueuePaused("MFP_Loja"), false); };
  DigitalizarLote(
      "MFP_Loja", log(), "", 150, 2, 80, 0, [](const QImage&) { return true; }, resultado);
  EXPECT_EQ(resultado, "True");
}

// A failed feeder run resumes the queue of the scanner's name, which a single-page scan may
// have left paused; a run that works leaves the queue as it found it.
TEST_F(Digitalizacao, FailedBatchResumesTheQueue) {
  CupsdTestServer cups({"MFP_Loja"});
  auto estado = Falso();
  std::string resultado;
  PausarImpressora("MFP_Loja", false, resultado);
  ASSERT_EQ(os::PrinterQueuePaused("MFP_Loja"), true);
  DigitalizarLote(
      "MFP_Loja", log(), "", 150, 2, 80, 0, [](const QImage&) { return true; }, resultado);
  EXPECT_EQ(resultado, "True");
  EXPECT_EQ(os::PrinterQueuePaused("MFP_Loja"), true);

  for (const char* falha : {"jam", "device gone"}) {
    SCOPED_TRACE(falha);
    PausarImpressora("MFP_Loja", false, resultado);
    estado = Falso();
    if (std::string(falha) == "jam")
      estado->failAtPage = 3;
    else
      estado->openFails = true;
    DigitalizarLote(
        "MFP_Loja", log(), "", 150, 2, 80, 0, [](const QImage&) { return true; }, resultado);
    EXPECT_EQ(resultado, kVerifique + "MFP_Loja");
    EXPECT_EQ(os::PrinterQueuePaused("MFP_Loja"), false);
  }
}

// The scanner layer failing with an exception while the page is acquired or saved: the
// operator's message, the device freed, the queue resumed, and the next scan works.
TEST_F(Digitalizacao, ExceptionWhileScanningGivesTheRescanMessage) {
  CupsdTestServer cups({"MFP_Loja"});
  auto estado = Falso();
  estado->onRead = [](int) { throw std::runtime_error("driver failure"); };
  const std::string falha =
      "Falha na atualização das propriedades da imagen digitalizada. \r\n\r\nPor favor, redigitaliza o documento.";
  std::string resultado = "não chamado";
  EXPECT_NO_THROW(resultado = Pagina("MFP_Loja", dir.file("p.jpg")));
  EXPECT_EQ(resultado, falha);
  EXPECT_EQ(estado->liveDevices, 0);
  EXPECT_EQ(os::PrinterQueuePaused("MFP_Loja"), false);
  EXPECT_NE(textoLog().find("driver failure"), std::string::npos) << textoLog();

  resultado = "não chamado";
  EXPECT_NO_THROW(DigitalizarLote(
      "MFP_Loja", log(), "", 150, 2, 80, 0, [](const QImage&) { return true; }, resultado));
  EXPECT_EQ(resultado, falha);
  EXPECT_EQ(estado->liveDevices, 0);

  estado->onRead = nullptr;
  EXPECT_EQ(Pagina("MFP_Loja", dir.file("p.jpg")), "True");
}

TEST_F(Digitalizacao, PausarImpressoraByExactName) {
  CupsdTestServer cups({"MFP_Loja"});
  std::string resultado;
  PausarImpressora("MFP_Loja", false, resultado);
  EXPECT_EQ(resultado, "True");
  EXPECT_EQ(os::PrinterQueuePaused("MFP_Loja"), true);
  // Another letter case names no queue: nothing to do.
  PausarImpressora("mfp_loja", true, resultado);
  EXPECT_EQ(resultado, "True");
  EXPECT_EQ(os::PrinterQueuePaused("MFP_Loja"), true);
  PausarImpressora("MFP_Loja", true, resultado);
  EXPECT_EQ(resultado, "True");
  EXPECT_EQ(os::PrinterQueuePaused("MFP_Loja"), false);
  EXPECT_EQ(os::PrinterQueuePaused("Nenhuma"), std::nullopt);
}
