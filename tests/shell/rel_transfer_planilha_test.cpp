// The transfer report's workbook, written from a real station database and read back with
// openpyxl: titles with and without the IMEI column, cell types, leading zeros, continuation rows
// for further accesses, sent and pending packages, and the failures that write or open nothing.
#include "shell/rel_transfer_planilha.h"

#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "shell/traducoes_qt.h"
#include "tests/shell/rel_transfer_fixture.h"
#include "tests/workflow/captura_tela.h"

namespace {

// Each non-empty cell of the first sheet as "type|value|format", by "row,col" (1-based).
std::map<std::string, std::string> lerPlanilha(const std::string& caminho) {
  const char* script = R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            print("%d,%d\t%s|%s|%s" % (c.row, c.column, c.data_type, c.value, c.number_format))
print("max_column\t%d" % ws.max_column)
print("folha\t%s" % ws.title)
)";
  QProcess py;
  // The Debian interpreter, which has the openpyxl package.
  py.start("/usr/bin/python3", {"-c", script, QString::fromStdString(caminho)});
  EXPECT_TRUE(py.waitForFinished(30000));
  EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  std::map<std::string, std::string> celulas;
  for (const QString& linha : QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    const auto partes = linha.split('\t');
    if (partes.size() == 2) celulas[partes[0].toStdString()] = partes[1].toStdString();
  }
  return celulas;
}

class RelTransferPlanilha : public RelTransferDados {
 protected:
  std::string exportar(const FiltroRelTransfer& f, bool usaIMEI, bool abre = true) {
    pedidos.clear();
    abertos.clear();
    return ExportarRelTransfer(nullptr, f, usaIMEI, dir.file("Temp") + "/", [this, abre](const std::string& c) {
      abertos.push_back(c);
      return abre;
    });
  }
  std::vector<std::string> abertos;
};

TEST_F(RelTransferPlanilha, WorkbookWithImeiColumnReadsBack) {
  FiltroRelTransfer f;
  f.dataIni = "08/05/2011";
  const std::string caminho = exportar(f, true);
  ASSERT_FALSE(caminho.empty());
  ASSERT_EQ(abertos, std::vector<std::string>{caminho});
  EXPECT_TRUE(pedidos.empty());
  auto c = lerPlanilha(caminho);
  EXPECT_EQ(c["folha"], "Transferências");
  EXPECT_EQ(c["max_column"], "11");
  EXPECT_EQ(c["1,1"], "s|STATUS:|@");
  EXPECT_EQ(c["1,2"], "s|Todos|@");
  EXPECT_EQ(c["2,2"], "s|08/05/2011|@");
  EXPECT_EQ(c["3,2"], "s|Todos|@");
  EXPECT_EQ(c["4,2"].substr(0, 2), "d|");
  EXPECT_EQ(c["5,2"], "s|PC|@");
  const char* titulos[] = {"PROTOCOLO",          "MSISDN",     "IMEI",      "CPF/CNPJ",   "TIPO",           "USUÁRIO",
                           "DATA DIGITALIZAÇÃO", "DATA ENVIO", "ADICIONAL", "TENTATIVAS", "ÚLTIMA MENSAGEM"};
  for (int col = 1; col <= 11; ++col)
    EXPECT_EQ(c["6," + std::to_string(col)], std::string("s|") + titulos[col - 1] + "|@");

  // Row 7: package 5 (newest), sent IMEI package without accesses.
  EXPECT_EQ(c["7,1"], "s|0001005|@");
  EXPECT_EQ(c.count("7,2"), 0u);
  EXPECT_EQ(c["7,4"], "s|01122233344|@");  // leading zero kept, no apostrophe
  EXPECT_EQ(c["7,7"], "d|2011-05-11 08:00:00|dd/mm/yyyy hh:mm:ss");
  EXPECT_EQ(c["7,8"], "d|2011-05-11 09:00:00|dd/mm/yyyy hh:mm:ss");
  EXPECT_EQ(c["7,9"], "s|Não|@");
  EXPECT_EQ(c.count("7,10"), 0u);  // sent: no attempts
  EXPECT_EQ(c["7,11"], "s|IMEI: 356789012345678|@");
  // Row 8: package 1, sent, its access and IMEI deciphered.
  EXPECT_EQ(c["8,1"], "s|0001001|@");
  EXPECT_EQ(c["8,2"], "s|1198887777|@");
  EXPECT_EQ(c["8,3"], "s|356789012345678|@");
  EXPECT_EQ(c.count("8,11"), 0u);
  // Row 9: package 2, pending, two accesses: the second on row 10.
  EXPECT_EQ(c["9,1"], "s|PENDENTE|@");
  EXPECT_EQ(c["9,2"], "s|2133334444|@");
  EXPECT_EQ(c.count("9,8"), 0u);  // never sent
  EXPECT_EQ(c["9,10"], "n|3|General");
  EXPECT_EQ(c["9,11"], "s|Falha de conexão|@");
  EXPECT_EQ(c.count("10,1"), 0u);
  EXPECT_EQ(c["10,2"], "s|2133335555|@");
  EXPECT_EQ(c.count("10,4"), 0u);
  // Row 11: package 6, the CNPJ customer.
  EXPECT_EQ(c["11,1"], "s|PENDENTE|@");
  EXPECT_EQ(c["11,4"], "s|12345678000199|@");
  EXPECT_EQ(c.count("12,1"), 0u);
}

TEST_F(RelTransferPlanilha, WorkbookWithoutImeiHasTenColumnsAndAdditionalMessages) {
  FiltroRelTransfer f;
  f.operacao = "Transferência";
  const std::string caminho = exportar(f, false);
  ASSERT_FALSE(caminho.empty());
  auto c = lerPlanilha(caminho);
  EXPECT_EQ(c["max_column"], "10");
  EXPECT_EQ(c["6,3"], "s|CPF/CNPJ|@");
  EXPECT_EQ(c["6,10"], "s|ÚLTIMA MENSAGEM|@");
  // Packages 15 to 10: additional check outcomes 5 to 0, sent, message shown as computed.
  EXPECT_EQ(c["7,1"], "s|99|@");
  EXPECT_EQ(c["7,8"], "s|Sim|@");
  EXPECT_EQ(c["7,10"], "s|Divergência: Protocolo Não Confere no Servidor|@");
  EXPECT_EQ(c["12,10"], "s|guardado|@");
  EXPECT_EQ(c.count("13,1"), 0u);
}

TEST_F(RelTransferPlanilha, RejectedOrEmptySearchWritesNoWorkbook) {
  FiltroRelTransfer f;
  f.dataIni = "10/05/2011";
  f.dataFim = "09/05/2011";
  EXPECT_TRUE(exportar(f, true).empty());
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "\"Data Final\" menor que a \"Data Inicial\"!");
  f = {};
  f.operacao = "Chip Avulso";
  EXPECT_TRUE(exportar(f, true).empty());
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Mensagem, "Sem registros para o filtro informado.");
  EXPECT_TRUE(abertos.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("Temp")) && !std::filesystem::is_empty(dir.file("Temp")));
}

TEST_F(RelTransferPlanilha, NoProgramForTheWorkbookAndUnwritableFolder) {
  const std::string primeiro = exportar({}, true, false);
  ASSERT_FALSE(primeiro.empty());
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Caption, "Planilha gravada");
  EXPECT_EQ(pedidos[0].Mensagem, "Microsoft Excel não está instalado.\r\nA planilha foi gravada em:\r\n" + primeiro);
  // A second export gets a fresh name.
  const std::string segundo = exportar({}, true);
  EXPECT_NE(segundo, primeiro);
  EXPECT_TRUE(std::filesystem::exists(primeiro));

  // A folder that cannot hold the file: the "not responding" message and nothing opened.
  const std::string arquivo = dir.file("ocupado");
  { std::ofstream(arquivo) << "x"; }
  pedidos.clear();
  abertos.clear();
  EXPECT_TRUE(ExportarRelTransfer(nullptr, {}, true, arquivo + "/", [this](const std::string& c) {
                abertos.push_back(c);
                return true;
              }).empty());
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Caption, "Erro na exportação das transferências.");
  EXPECT_EQ(pedidos[0].Mensagem, "Microsoft Excel não está respondendo.");
  EXPECT_TRUE(abertos.empty());
}

// Nothing on the desktop opens .xlsx files: the system's message stays, the operator chooses where
// to keep the workbook in the save dialog (in Portuguese) and is told where it is, each message
// under a title that says what happened. The work folder keeps no copy of a workbook that was
// saved elsewhere or not wanted; one that could not be saved stays there.
TEST_F(RelTransferPlanilha, WithNothingToOpenItTheOperatorChoosesWhereToKeepTheWorkbook) {
  CarregarTraducoesQt(*QCoreApplication::instance());
  const std::string destino = dir.file("Documentos/relatorio-maio.xlsx");
  std::filesystem::create_directories(dir.file("Documentos"));
  const std::string trabalho = dir.file("Temp") + "/";
  const auto exportarEscolhendo = [&](const EscolhaDestinoPlanilha& escolher) {
    pedidos.clear();
    return ExportarRelTransfer(
        nullptr, {}, true, trabalho, [](const std::string&) { return false; }, nullptr, escolher);
  };
  const auto naPastaTrabalho = [&] {
    std::vector<std::string> nomes;
    for (const auto& e : std::filesystem::directory_iterator(trabalho)) nomes.push_back(e.path().filename().string());
    return nomes;
  };
  const std::string aviso = "Microsoft Excel não está instalado.\r\nEscolha onde gravar a planilha.";

  // The real save dialog, answered once it shows.
  bool dialogoVisto = false;
  std::string sugerido;
  std::function<void(int)> responder = [&](int tentativas) {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d) {
      if (tentativas > 0) QTimer::singleShot(10, [&responder, tentativas] { responder(tentativas - 1); });
      return;
    }
    dialogoVisto = true;
    EXPECT_EQ(d->windowTitle().toStdString(), "Salvar planilha");
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    SalvarCapturaTela(d, "exportacao-salvar-planilha");
    d->selectFile(QString::fromStdString(destino));
    static_cast<QDialog*>(d)->accept();  // the "Salvar" button
  };
  QTimer::singleShot(0, [&responder] { responder(500); });
  const std::string caminho = exportarEscolhendo([&](QWidget* owner, const std::string& s) {
    sugerido = s;
    return EscolherDestinoPlanilha(owner, s);
  });
  EXPECT_TRUE(dialogoVisto);
  EXPECT_EQ(caminho, destino);
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].Caption, "Exportação das transferências");
  EXPECT_EQ(pedidos[0].Mensagem, aviso);
  EXPECT_EQ(pedidos[1].Caption, "Planilha gravada");
  EXPECT_EQ(pedidos[1].Mensagem, "Planilha gravada em:\r\n" + destino);
  EXPECT_EQ(lerPlanilha(destino)["1,1"], "s|STATUS:|@");
  EXPECT_EQ(std::filesystem::path(sugerido).filename().string().rfind("RelTransfer_", 0), 0u) << sugerido;
  EXPECT_EQ(naPastaTrabalho(), std::vector<std::string>{});

  // Cancelled: nothing kept, and the operator is told so.
  EXPECT_EQ(exportarEscolhendo([](QWidget*, const std::string&) { return std::string(); }), "");
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].Mensagem, aviso);
  EXPECT_EQ(pedidos[1].Caption, "Planilha não gravada");
  EXPECT_EQ(pedidos[1].Mensagem, "A exportação foi cancelada: a planilha não foi gravada.");
  EXPECT_EQ(naPastaTrabalho(), std::vector<std::string>{});

  // A place that cannot take it: said so, and the workbook stays in the work folder.
  const std::string semPasta = dir.file("nao-existe/planilha.xlsx");
  const std::string terceiro = exportarEscolhendo([&](QWidget*, const std::string&) { return semPasta; });
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[1].Caption, "Planilha não gravada");
  EXPECT_EQ(pedidos[1].Mensagem.rfind("Não foi possível gravar a planilha em:\r\n" + semPasta + "\r\n", 0), 0u)
      << pedidos[1].Mensagem;
  EXPECT_NE(pedidos[1].Mensagem.find(terceiro), std::string::npos);
  EXPECT_EQ(std::filesystem::path(terceiro).parent_path(), std::filesystem::path(trabalho).parent_path());
  EXPECT_TRUE(std::filesystem::exists(terceiro));
}

}  // namespace
