// One contract page through Qt PrintSupport into a private print server on loopback: a queue
// whose device is a file, so the job that reached the printer can be read back.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <chrono>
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

TEST(ImpressaoCups, APagePrintsAsOneJobAndAFailedPageQueuesNothing) {
  if (::access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cupsd não instalado";
  if (!FiltrosCupsAlcancaveis()) GTEST_SKIP() << "os filtros do CUPS não são alcançáveis pelo usuário da impressão";
  // The server points CUPS_SERVER at itself before Qt or libcups first ask for a print server.
  CupsdTestServer cupsd({}, {kFila});
  ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(QString::fromLatin1(kFila)))
      << QPrinterInfo::availablePrinterNames().join(",").toStdString();

  TempDir pasta;
  auto impressora = std::make_unique<QPrinter>(QPrinter::HighResolution);
  impressora->setPrinterName(QString::fromLatin1(kFila));
  ImpressoraQt qt(std::move(impressora));

  // An image that does not load never starts a job.
  writeFileBytes(pasta.file("ContratoPagina1.jpg"), "isto não é um JPEG");
  const std::string falha = qt.ImprimirImagem(QString::fromStdString(pasta.file("ContratoPagina1.jpg")));
  EXPECT_NE(falha, "OK");
  EXPECT_EQ(TrabalhosDaFila(), 0);

  QImage pagina(2480, 3508, QImage::Format_RGB32);
  pagina.fill(Qt::white);
  ASSERT_TRUE(pagina.save(QString::fromStdString(pasta.file("ContratoPagina2.jpg")), "JPG"));
  EXPECT_EQ(qt.ImprimirImagem(QString::fromStdString(pasta.file("ContratoPagina2.jpg"))), "OK");

  std::string impresso;
  for (int i = 0; i < 200 && impresso.size() < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    impresso = readFileBytes(cupsd.outputOf(kFila));
  }
  EXPECT_EQ(TrabalhosDaFila(), 1);
  ASSERT_EQ(impresso.substr(0, 5), "%PDF-") << cupsd.errorLog();
  pdf::PageRenderer leitor;
  ASSERT_TRUE(leitor.load(QByteArray::fromStdString(impresso)));
  EXPECT_EQ(leitor.pageCount(), 1);
}
