// The contract's pages through Qt PrintSupport into a private print server on loopback: a queue
// whose device is a file, so the job that reached the printer can be read back.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "contract/impressao_contrato.h"
#include "platform/pdf/page_renderer.h"
#include "tests/support/imaging/cupsd_test_server.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr const char* kFila = "zaltorteste";

int TrabalhosDaFila() {
  cups_job_t* trabalhos = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &trabalhos, kFila, 0, CUPS_WHICHJOBS_ALL);
  cupsFreeJobs(n, trabalhos);
  return n;
}

}  // namespace

// The contract's page images reach the printer as one job, pages in order, and are removed once
// printed; a page that does not load starts no job at all.
TEST(ImpressaoCups, TheContractPrintsAsOneJobInPageOrderAndAFailedPageQueuesNothing) {
  if (::access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cupsd não instalado";
  if (!FiltrosCupsAlcancaveis()) GTEST_SKIP() << "os filtros do CUPS não são alcançáveis pelo usuário da impressão";
  // The server points CUPS_SERVER at itself before Qt or libcups first ask for a print server.
  CupsdTestServer cupsd({}, {kFila});
  ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(QString::fromLatin1(kFila)))
      << QPrinterInfo::availablePrinterNames().join(",").toStdString();

  TempDir pasta;
  const QString dir = QString::fromStdString(pasta.path().string());
  auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
  impressora->setPrinterName(QString::fromLatin1(kFila));
  ImpressoraQt qt(std::move(impressora));

  // Three pages, told apart by their shade of grey; the third is not an image yet.
  const std::vector<QColor> cores{QColor(40, 40, 40), QColor(120, 120, 120), QColor(200, 200, 200)};
  auto gravar = [&](int p) {
    QImage pagina(620, 877, QImage::Format_RGB32);
    pagina.fill(cores[static_cast<std::size_t>(p - 1)]);
    return pagina.save(QDir(dir).filePath(NomeImagemPagina(p)), "JPG");
  };
  ASSERT_TRUE(gravar(1));
  ASSERT_TRUE(gravar(2));
  writeFileBytes(pasta.file("ContratoPagina3.jpg"), "isto não é um JPEG");
  EXPECT_NE(ImprimirImagensContrato(dir, qt), "OK");
  EXPECT_EQ(TrabalhosDaFila(), 0);
  EXPECT_EQ(ImagensContrato(dir).size(), 3u) << "the images stay after a failure";

  ASSERT_TRUE(gravar(3));
  EXPECT_EQ(ImprimirImagensContrato(dir, qt), "OK");
  EXPECT_TRUE(ImagensContrato(dir).empty());

  std::string impresso;
  for (int i = 0; i < 200 && impresso.size() < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    impresso = readFileBytes(cupsd.outputOf(kFila));
  }
  EXPECT_EQ(TrabalhosDaFila(), 1);
  ASSERT_EQ(impresso.substr(0, 5), "%PDF-") << cupsd.errorLog();
  pdf::PageRenderer leitor;
  ASSERT_TRUE(leitor.load(QByteArray::fromStdString(impresso)));
  ASSERT_EQ(leitor.pageCount(), 3);
  for (int p = 1; p <= 3; ++p) {
    const QImage pagina = leitor.renderPage(p, 20);
    ASSERT_FALSE(pagina.isNull()) << p;
    const QColor centro = pagina.pixelColor(pagina.width() / 2, pagina.height() / 2);
    const QColor esperada = cores[static_cast<std::size_t>(p - 1)];
    EXPECT_LT(std::abs(centro.red() - esperada.red()) + std::abs(centro.green() - esperada.green()) +
                  std::abs(centro.blue() - esperada.blue()),
              45)
        << "page " << p << ": " << centro.name().toStdString();
  }
}
