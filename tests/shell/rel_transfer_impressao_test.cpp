// The transfer report printed to a private print server on a loopback port: the queue receives
// one job with every page of the report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPrinter>
#include <QPrinterInfo>
#include <chrono>
#include <thread>

#include "shell/rel_transfer_relatorio.h"
#include "tests/shell/rel_transfer_relatorio_apoio.h"
#include "tests/support/imaging/cupsd_test_server.h"

namespace {

constexpr const char* kFila = "RelatorioTeste";

// Its own fixture: the print server comes first, so that Qt finds it when it first asks.
class RelTransferImpressao : public RelTransferDados {};

TEST_F(RelTransferImpressao, ThePrintedJobHoldsEveryPage) {
  if (::access("/usr/sbin/cupsd", X_OK) != 0) GTEST_SKIP() << "cupsd não instalado";
  if (!FiltrosCupsAlcancaveis()) GTEST_SKIP() << "os filtros do CUPS não são alcançáveis pelo usuário da impressão";
  CupsdTestServer cupsd({}, {kFila});
  ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(QString::fromLatin1(kFila)))
      << QPrinterInfo::availablePrinterNames().join(",").toStdString();
  IncluirPacoteGrande(*this, [this](const std::string& sql) { return alterar(sql); });
  DadosRelTransfer dados;
  CampoRelTransfer foco;
  ASSERT_EQ(BuscarRelTransfer(nullptr, {}, dados, foco), ResultadoBuscaRelTransfer::Listou);

  QPrinter impressora(QPrinter::HighResolution);
  impressora.setPrinterName(QString::fromLatin1(kFila));
  QString erro;
  ASSERT_TRUE(report::print(RelatorioRelTransfer(dados, QImage(), QDateTime::currentDateTime()), impressora, erro))
      << erro.toStdString();

  std::string impresso;
  for (int i = 0; i < 200 && impresso.size() < 8; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    impresso = readFileBytes(cupsd.outputOf(kFila));
  }
  // The queue passes the document through: give the reader time to see it whole.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  impresso = readFileBytes(cupsd.outputOf(kFila));
  ASSERT_EQ(impresso.substr(0, 5), "%PDF-") << cupsd.errorLog();
  writeFileBytes(dir.file("impresso.pdf"), impresso);
  const std::string texto = TextoPdf(dir.file("impresso.pdf"));
  EXPECT_NE(texto.find("1 de 2"), std::string::npos);
  EXPECT_NE(texto.find("2 de 2"), std::string::npos);
  EXPECT_NE(texto.find("3100000029"), std::string::npos);
}

}  // namespace
