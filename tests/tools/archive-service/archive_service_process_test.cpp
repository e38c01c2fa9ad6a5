// The archive stand-in as a program of its own, the way the demo run starts it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "foundation/untConsultarWEB.h"
#include "platform/web/web_client.h"
#include "tests/support/temp_dir.h"

namespace {

const QString kProgram = ARCHIVE_SERVICE_PROGRAM;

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
  for (int i = 0; i < 100 && !service.canReadLine(); ++i) service.waitForReadyRead(100);
  address = service.readLine().trimmed().toStdString();
  ASSERT_EQ(address.rfind("https://127.0.0.1:", 0), 0u) << address << service.readAllStandardError().toStdString();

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
  EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(service.exitCode(), 0);
  std::string record = readFileBytes(dir.file("record.jsonl"));
  EXPECT_NE(record.find("\"endpoint\":\"consulta\""), std::string::npos) << record;
  EXPECT_NE(record.find("\"endpoint\":\"versao\""), std::string::npos) << record;
}

TEST(ArchiveServiceProcessTest, RefusesABadScriptWithItsLine) {
  TempDir dir;
  writeFileBytes(dir.file("ruim.txt"), "consulta\n");
  QProcess service;
  service.start(kProgram, {"--tls-dir", QString::fromStdString(dir.file("tls")), "--script",
                           QString::fromStdString(dir.file("ruim.txt"))});
  ASSERT_TRUE(service.waitForFinished(10000));
  EXPECT_EQ(service.exitCode(), 1);
  EXPECT_TRUE(service.readAllStandardError().contains("line 1"));
}

}  // namespace
