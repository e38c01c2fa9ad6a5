// The archive stand-in as a program of its own, the way the demo run starts it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "foundation/untConsultarWEB.h"
#include "platform/web/web_client.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/archive-service/pacote_teste.h"

namespace {

const QString kProgram = ARCHIVE_SERVICE_PROGRAM;

// Takes the program through a whole life: start with a fresh folder, two queries answered from the
// script, a termination request, and the record left on disk.
TEST(ArchiveServiceProcessTest, ServesItsScriptRecordsAndStopsOnTerm) {
  TempDir dir;
  writeFileBytes(dir.file("respostas.txt"),
                 "versao   tipo=exe   ok:3|0|3900|\n"
                 "consulta cod=20     ok:Empresa Ação|\n");

  QProcess service;
  service.start(kProgram, {"--tls-dir", QString::fromStdString(dir.file("tls")), "--script",
                           QString::fromStdString(dir.file("respostas.txt")), "--record",
                           QString::fromStdString(dir.file("record.jsonl"))});
  ASSERT_TRUE(service.waitForStarted(10000));
  std::string address;
  // Waits up to about ten seconds for a complete first line, which carries the address with its
  // port; a half-written line is not read.
  for (int i = 0; i < 100 && !service.canReadLine(); ++i) service.waitForReadyRead(100);
  address = service.readLine().trimmed().toStdString();
  // Comparing rfind from position 0 with 0 is a prefix test. A program that printed nothing fails
  // here, with its error output in the message.
  ASSERT_EQ(address.rfind("https://127.0.0.1:", 0), 0u) << address << service.readAllStandardError().toStdString();

  // The authority's file lies in the folder given as --tls-dir and must be set before the first
  // call, or the HTTPS client would not trust the service. The setting belongs to the process, so
  // it is cleared again after the queries.
  web::setExtraCaFile(dir.file("tls/ca.pem"));
  std::string resposta;
  ConsultarWEB(address + "/consulta", "cod=20&cnpj=11222333000181", 10, dir.file("zaltor.log"),
               "application/x-www-form-urlencoded", resposta);
  EXPECT_EQ(resposta, "ok:Empresa Ação|");
  ConsultarWEB(address + "/versao", "tipo=exe", 10, dir.file("zaltor.log"), "application/x-www-form-urlencoded",
               resposta);
  EXPECT_EQ(resposta, "ok:3|0|3900|");
  web::setExtraCaFile("");

  service.terminate();
  ASSERT_TRUE(service.waitForFinished(10000));
  // terminate sends SIGTERM on Unix; a normal exit with code 0 shows that the program handled the
  // signal and was not killed by it.
  EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(service.exitCode(), 0);
  // Read after the process has ended, so no line can still be on its way to the file.
  std::string record = readFileBytes(dir.file("record.jsonl"));
  EXPECT_NE(record.find("\"endpoint\":\"consulta\""), std::string::npos) << record;
  EXPECT_NE(record.find("\"endpoint\":\"versao\""), std::string::npos) << record;
}

// Starts the program on the folder's certificates, script and record, with a data key; its address.
std::string iniciar(QProcess& service, const TempDir& dir) {
  service.start(kProgram, {"--tls-dir", QString::fromStdString(dir.file("tls")), "--script",
                           QString::fromStdString(dir.file("respostas.txt")), "--record",
                           QString::fromStdString(dir.file("record.jsonl")), "--data-key", "chave"});
  // A failed start gives an empty address, which the caller's prefix check reports.
  if (!service.waitForStarted(10000)) return {};
  for (int i = 0; i < 100 && !service.canReadLine(); ++i) service.waitForReadyRead(100);
  return service.readLine().trimmed().toStdString();
}

// The protocol number of a reception reply ("...enviook<n>|..."), or -1.
long protocolo(const std::string& resposta) {
  // The 7 skips "enviook", and stol stops at the bar: "recebido@enviook1001|" gives 1001.
  const auto p = resposta.find("enviook");
  return p == std::string::npos ? -1 : std::stol(resposta.substr(p + 7));
}

// Both rounds use the same folder and therefore the same record.jsonl, the only place the second
// process can learn the last number from. Round 0 takes 1000 for the contract script and 1001 for
// the package; round 1 must then give 1002. A restart that began afresh would repeat 1000.
TEST(ArchiveServiceProcessTest, ProtocolNumbersGoOnFromTheRecordAfterARestart) {
  TempDir dir;
  writeFileBytes(dir.file("respostas.txt"), "recepcao * @enviook{protocolo}|{agora}\n");
  const std::string pacote = pacote_teste::arquivoPacote(dir, pacote_teste::pacoteValido(), "pacote");
  const std::string contrato = dir.file("contrato1.trf");
  writeFileBytes(contrato, "BEGIN NULL; END;");

  std::vector<long> numeros;
  for (int rodada = 0; rodada < 2; ++rodada) {
    SCOPED_TRACE(rodada);
    QProcess service;
    const std::string endereco = iniciar(service, dir);
    ASSERT_EQ(endereco.rfind("https://127.0.0.1:", 0), 0u) << endereco << service.readAllStandardError().toStdString();
    web::setExtraCaFile(dir.file("tls/ca.pem"));
    // A contract script (answered by the reply script) and a package (checked by the reception).
    numeros.push_back(
        protocolo(web::postMultipart(endereco + "/recepcao", {{"cod", "21"}}, {"file", contrato, ""}).body));
    // Sending the package in the first round only puts both kinds of upload before the restart,
    // which shows that they draw on one sequence.
    if (rodada == 0) {
      numeros.push_back(
          protocolo(web::postMultipart(endereco + "/recepcao",
                                       {{"smd5", pacote_teste::md5(readFileBytes(pacote))}, {"proc_online", "1"}},
                                       {"file", pacote, ""})
                        .body));
    }
    web::setExtraCaFile("");
    service.terminate();
    // The first process must be gone before the next round starts another on the same record file.
    ASSERT_TRUE(service.waitForFinished(10000));
  }
  EXPECT_EQ(numeros, (std::vector<long>{1000, 1001, 1002}));
}

TEST(ArchiveServiceProcessTest, RefusesABadScriptWithItsLine) {
  TempDir dir;
  // The line names an endpoint but no condition, so parsing fails before any request could be
  // served.
  writeFileBytes(dir.file("ruim.txt"), "consulta\n");
  QProcess service;
  service.start(kProgram, {"--tls-dir", QString::fromStdString(dir.file("tls")), "--script",
                           QString::fromStdString(dir.file("ruim.txt"))});
  // Nothing asks the program to stop here: it has to end by itself, with code 1 and the line
  // number on its error output.
  ASSERT_TRUE(service.waitForFinished(10000));
  EXPECT_EQ(service.exitCode(), 1);
  EXPECT_TRUE(service.readAllStandardError().contains("line 1"));
}

}  // namespace
