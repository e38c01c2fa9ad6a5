// The transfer report "RelZaltor" written to PDF and read back with poppler: titles, legend,
// sent and pending packages, accesses on their package's lines, "n de m", a package with many
// accesses kept on one page; and its preview window offscreen.
#include "shell/rel_transfer_relatorio.h"

#include <QLineEdit>
#include <QToolButton>

#include "../workflow/captura_tela.h"
#include "platform/report/preview_window.h"
#include "rel_transfer_relatorio_apoio.h"

namespace {

class RelTransferRelatorio : public RelTransferDados {
 protected:
  void SetUp() override {
    RelTransferDados::SetUp();
    IncluirPacoteGrande(*this, [this](const std::string& sql) { return alterar(sql); });
    CampoRelTransfer foco;
    ASSERT_EQ(BuscarRelTransfer(nullptr, {}, dados, foco), ResultadoBuscaRelTransfer::Listou);
    ASSERT_EQ(dados.pacotes.size(), 11u);
  }
  report::Definition relatorio() {
    return RelatorioRelTransfer(dados, QImage(), QDateTime(QDate(2011, 6, 1), QTime(12, 0)));
  }
};

TEST_F(RelTransferRelatorio, PdfReadsBackWithItsBandsAndPages) {
  const std::string pdf = dir.file("Relzaltorexp.pdf");
  QString erro;
  ASSERT_TRUE(report::exportPdf(relatorio(), QString::fromStdString(pdf), erro)) << erro.toStdString();
  const std::string texto = TextoPdf(pdf);
  for (const char* t : {"Relatório de Trasferências", "Status:", "Data Inicial:", "Data Final:", "Data de Emissão:",
                        "01/06/2011", "Servidor:", "Protocolo", "MSISDN", "CPF / CNPJ", "Última Mensagem",
                        "Tipo Operação - Legenda", "Ativação Pré-Pago", "Portabilidade/Trade-In", "1 de 2", "2 de 2"})
    EXPECT_NE(texto.find(t), std::string::npos) << t;
  EXPECT_EQ(texto.find("3 de"), std::string::npos);

  // Sent package: its first access and IMEI on its own line, no attempts or message.
  const std::string enviado = LinhaCom(texto, "0001001");
  EXPECT_NE(enviado.find("1198887777"), std::string::npos) << enviado;
  EXPECT_NE(enviado.find("356789012345678"), std::string::npos) << enviado;
  EXPECT_NE(enviado.find("10/05/2011 09:00"), std::string::npos) << enviado;
  // Sent with an IMEI: the message shows it.
  EXPECT_NE(LinhaCom(texto, "0001005").find("IMEI: 356789012345678"), std::string::npos);
  // Pending: attempts and message; the second access on the next line.
  const std::string pendente = LinhaCom(texto, "2133334444");
  EXPECT_NE(pendente.find("PENDENTE"), std::string::npos) << pendente;
  EXPECT_NE(pendente.find("Falha de conexão"), std::string::npos) << pendente;
  EXPECT_EQ(LinhaCom(texto, "2133335555").find("PENDENTE"), std::string::npos);
  // A sent package after the additional check shows no message.
  EXPECT_EQ(texto.find("Divergência"), std::string::npos);

  // The package with 30 accesses does not fit after the others: all of it is on page 2.
  const std::string pagina1 = TextoPdf(pdf, 1, 1);
  const std::string pagina2 = TextoPdf(pdf, 2, 2);
  EXPECT_EQ(pagina1.find("31000000"), std::string::npos);
  for (const char* n : {"3100000000", "3100000015", "3100000029"}) EXPECT_NE(pagina2.find(n), std::string::npos) << n;
  EXPECT_NE(pagina2.find("Protocolo"), std::string::npos);  // the page header repeats

  // Fonts are embedded.
  QProcess fontes;
  fontes.start("pdffonts", {QString::fromStdString(pdf)});
  fontes.waitForFinished(30000);
  const QStringList linhas = QString::fromUtf8(fontes.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  ASSERT_GT(linhas.size(), 2);
  for (int i = 2; i < linhas.size(); ++i) EXPECT_TRUE(linhas[i].contains(" yes ")) << linhas[i].toStdString();
}

TEST_F(RelTransferRelatorio, PaginationKeepsEachPackageTogether) {
  const auto def = relatorio();
  const auto paginas = report::paginate(def);
  ASSERT_EQ(paginas.size(), 2u);
  EXPECT_EQ(paginas[1], std::vector<int>{10});
  // A single package taller than a page gets a page of its own instead of looping.
  report::Definition alto = def;
  alto.blocks.assign(2, report::Band{2000, nullptr, {}});
  EXPECT_EQ(report::paginate(alto).size(), 2u);
}

TEST_F(RelTransferRelatorio, PreviewNavigatesZoomsAndFinds) {
  report::PreviewWindow janela(relatorio(), "Relzaltorexp.pdf");
  janela.show();
  EXPECT_EQ(janela.pageCount(), 2);
  EXPECT_EQ(janela.currentPage(), 0);
  EXPECT_FALSE(janela.btnPrevious->isEnabled());
  SalvarCapturaTela(&janela, "RelZaltor_preview");
  janela.btnNext->click();
  EXPECT_EQ(janela.currentPage(), 1);
  EXPECT_FALSE(janela.btnNext->isEnabled());
  janela.btnFirst->click();
  EXPECT_EQ(janela.currentPage(), 0);
  EXPECT_TRUE(janela.find("3100000029"));
  EXPECT_EQ(janela.currentPage(), 1);
  EXPECT_FALSE(janela.find("não existe"));
  janela.btnPageWidth->click();
  const double largura = janela.zoom();
  janela.btnZoomIn->click();
  EXPECT_GT(janela.zoom(), largura);
  janela.btnPageWidth->click();
  EXPECT_NEAR(janela.zoom(), largura, 0.01);
}

}  // namespace
