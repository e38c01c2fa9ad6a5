#include "tools/archive-service/archive_service.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <regex>
#include <sstream>

#include "foundation/windows1252.h"
#include "platform/web/web_client.h"
#include "tests/support/https_test_service.h"
#include "tools/archive-service/reply_script.h"

using archive_service::ReceivedRequest;
using archive_service::ReplyScript;
using archive_service::ReplyScriptError;
using archive_service::ServiceReply;

namespace {

ReceivedRequest request(const std::string& endpoint, std::vector<archive_service::ReceivedField> fields) {
  ReceivedRequest r;
  r.endpoint = endpoint;
  r.fields = std::move(fields);
  return r;
}

// A rule is an endpoint, a condition, an optional status in brackets and the reply text. The
// indented line covers several details at once: leading blanks are skipped, [500] replaces the
// default 200, the written escapes become a real CR LF, and the line's own CR LF ending is not
// part of the reply.
TEST(ReplyScriptTest, FirstMatchingRuleAnswers) {
  ReplyScript script = ReplyScript::parse(
      "# query service\n"
      "consulta  cod=20&cpf=52998224725   ok:Maria|Rua A, 1|\n"
      "consulta  cod=20&cpf=*             CPF não encontrado.\n"
      "\n"
      "  consulta cod=5  [500] falha\\r\\nlinha\r\n"
      "versao    *       ok:12|0|3900|\n"
      "*         *       outro\n");
  // The comment and the blank line make no rules, which leaves five.
  ASSERT_EQ(script.rules().size(), 5u);

  struct Case {
    ReceivedRequest request;
    int status;
    const char* body;
  };
  // The first request fits both cod=20 rules and gets the earlier one; cpf 111 fits only the
  // wildcard. A wildcard value still needs the field to be present, while a bare "*" condition
  // accepts a request with no fields.
  const Case cases[] = {
      {request("consulta", {{"cod", "20"}, {"cpf", "52998224725"}}), 200, "ok:Maria|Rua A, 1|"},
      {request("consulta", {{"cod", "20"}, {"cpf", "111"}}), 200, "CPF não encontrado."},
      {request("consulta", {{"cod", "5"}}), 500, "falha\r\nlinha"},
      {request("versao", {}), 200, "ok:12|0|3900|"},
      {request("consulta", {{"cod", "20"}}), 200, "outro"},  // cpf missing: falls through to "*"
  };
  for (const auto& c : cases) {
    const auto* rule = script.match(c.request);
    ASSERT_NE(rule, nullptr) << c.body;
    EXPECT_EQ(rule->status, c.status) << c.body;
    EXPECT_EQ(rule->body, c.body);
  }
  // With no matching rule the result is null; the script itself supplies no default reply.
  EXPECT_EQ(ReplyScript::parse("consulta cod=1 x\n").match(request("login", {})), nullptr);
}

TEST(ReplyScriptTest, BadLinesAreNamed) {
  const std::pair<const char*, const char*> cases[] = {
      {"consulta\n", "line 1: condition missing"},
      {"# ok\nconsulta cod x\n", "line 2: condition \"cod\""},
      {"consulta * [5x0] texto\n", "line 1: bad status"},
      {"consulta * texto\\q\n", "line 1: unknown escape"},
  };
  for (const auto& [text, expected] : cases) {
    try {
      ReplyScript::parse(text);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ReplyScriptError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

TEST(ArchiveServiceTest, CodeRulesComeBeforeTheScriptAndUnknownRequestsGetTheFixedText) {
  HttpsTestService svc;
  svc->setScript(
      ReplyScript::parse("consulta cod=20 ok:do script|\n"
                         "recepcao *      Recebido@enviook{protocolo}|{agora}\n"));
  // Returning nullopt passes the request on. With cpf=1 this rule answers, with cpf=2 the script
  // does, and cod=99 fits neither and gets the fixed text.
  svc->addRule([](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.value("cod") == "20" && r.value("cpf") == "1") return ServiceReply::text("ok:da regra|");
    return std::nullopt;
  });

  auto post = [&](const std::string& path, const std::string& body) {
    return web::postForm(svc.url(path), body, "application/x-www-form-urlencoded").body;
  };
  EXPECT_EQ(post("/consulta", "cod=20&cpf=1"), "ok:da regra|");
  EXPECT_EQ(post("/consulta", "cod=20&cpf=2"), "ok:do script|");
  // The client returns the raw reply bytes, which are Windows-1252, so the UTF-8 constant is
  // converted before comparing.
  EXPECT_EQ(post("/consulta", "cod=99"), utf8ToWindows1252(archive_service::kNoReplyText));

  std::string archive = svc.dir().file("1.zlt");
  writeFileBytes(archive, "PK");
  // The group captures the protocol number; the rest pins the form that {agora} expands to, such
  // as 14/12/2026 10:00:00.
  std::regex reception(R"(Recebido@enviook(\d+)\|\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");
  std::smatch first, second;
  std::string reply1 = web::postMultipart(svc.url("/recepcao"), {{"username", "u"}}, {"file", archive, ""}).body;
  std::string reply2 = web::postMultipart(svc.url("/recepcao"), {{"username", "u"}}, {"file", archive, ""}).body;
  // The match results point into reply1 and reply2, so both strings must outlive the comparison of
  // the captured numbers.
  ASSERT_TRUE(std::regex_match(reply1, first, reception)) << reply1;
  ASSERT_TRUE(std::regex_match(reply2, second, reception)) << reply2;
  EXPECT_NE(first[1], second[1]);  // every reception gets a protocol of its own

  auto all = svc->received();
  // Three queries and two uploads, kept in order of arrival, so index 3 is the first upload.
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].endpoint, "consulta");
  EXPECT_EQ(all[3].endpoint, "recepcao");
  EXPECT_EQ(svc->received("recepcao").size(), 2u);
}

TEST(ArchiveServiceTest, RecordFileHoldsOneJsonLinePerRequestWithoutPasswords) {
  TempDir dir;
  auto certificates = archive_service::generateTestCertificates(dir.path().string());
  archive_service::ServiceConfig config;
  config.certificateFile = certificates.certificateFile;
  config.keyFile = certificates.keyFile;
  config.recordFile = dir.file("record.jsonl");
  archive_service::ArchiveService service(config);
  service.start();
  web::setExtraCaFile(certificates.caFile);

  std::string archive = dir.file("9.zlt");
  writeFileBytes(archive, "abc");
  // The \xE9 byte is "é" in Windows-1252. The record has to hold it as UTF-8, which the check for
  // "José" below confirms.
  web::postMultipart(service.url("/recepcao"), {{"username", "ana"}, {"password", "segredo"}, {"pv", "Jos\xE9"}},
                     {"file", archive, ""});
  web::postForm(service.url("/login?x=1"), "username=ana&password=segredo", "application/x-www-form-urlencoded");
  // The service is stopped before its record is read, so both requests are complete in the file.
  service.stop();
  web::setExtraCaFile("");

  std::string text = readFileBytes(config.recordFile);
  // Searching the raw text catches the password wherever it might appear, not just in the fields
  // checked below.
  EXPECT_EQ(text.find("segredo"), std::string::npos);
  std::stringstream lines(text);
  std::vector<QJsonObject> records;
  // Each line must be a JSON document by itself; one that doesn't parse becomes an empty object
  // and fails the checks that follow.
  for (std::string line; std::getline(lines, line);)
    records.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
  ASSERT_EQ(records.size(), 2u);

  QJsonArray fields = records[0]["fields"].toArray();
  ASSERT_EQ(fields.size(), 3);
  EXPECT_EQ(fields[0].toObject()["value"].toString(), "ana");
  EXPECT_EQ(fields[1].toObject()["value"].toString(), "***");
  EXPECT_EQ(fields[2].toObject()["value"].toString(), QString::fromUtf8("José"));
  QJsonObject file = records[0]["files"].toArray()[0].toObject();
  EXPECT_EQ(file["fileName"].toString(), "9.zlt");
  EXPECT_EQ(file["size"].toInt(), 3);
  // This is the MD5 of "abc", the three bytes uploaded.
  EXPECT_EQ(file["md5"].toString(), "900150983cd24fb0d6963f7d28e17f72");

  EXPECT_EQ(records[1]["endpoint"].toString(), "login");
  QJsonArray loginFields = records[1]["fields"].toArray();
  ASSERT_EQ(loginFields.size(), 3);  // query string first, then the body
  EXPECT_EQ(loginFields[0].toObject()["name"].toString(), "x");
  EXPECT_EQ(loginFields[2].toObject()["value"].toString(), "***");
}

TEST(ArchiveServiceTest, FilesFolderServesPlainNamesOnly) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "arquivos");
  // The length 6 is explicit because the content holds a zero byte; built from the bare literal,
  // the string would end after four bytes.
  writeFileBytes(dir.file("arquivos/zaltor.upd"), std::string("PK\x03\x04\0\xff", 6));
  // Lies one level above the served folder, so a path that climbed out would find a real file.
  writeFileBytes(dir.file("segredo.txt"), "fora da pasta");
  auto certificates = archive_service::generateTestCertificates(dir.path().string());
  archive_service::ServiceConfig config;
  config.certificateFile = certificates.certificateFile;
  config.keyFile = certificates.keyFile;
  config.filesFolder = dir.file("arquivos");
  archive_service::ArchiveService service(config);
  service.start();
  web::setExtraCaFile(certificates.caFile);

  web::download(service.url("/arquivos/zaltor.upd"), dir.file("baixado.upd"));
  EXPECT_EQ(readFileBytes(dir.file("baixado.upd")), std::string("PK\x03\x04\0\xff", 6));
  // An encoded slash with a parent step, a subfolder and an absent name must all look alike to the
  // client: 404. The first one's target exists, so its 404 comes from a refusal and not from a
  // missing file.
  for (const char* path : {"/arquivos/..%2Fsegredo.txt", "/arquivos/sub/zaltor.upd", "/arquivos/nada.upd"}) {
    try {
      web::download(service.url(path), dir.file("x"));
      ADD_FAILURE() << "served " << path;
    } catch (const web::WebError& e) {
      EXPECT_EQ(e.code(), 404) << path << ": " << e.what();
    }
  }
  web::setExtraCaFile("");
}

}  // namespace
