/*
 * Posts forms to a local HTTPS service through ConsultarWEB and checks three things together: the
 * text handed back, the lines logged and the requests the service received. AnteciparConsultaWEB
 * sends a post ahead of time, and its reply waits until a ConsultarWEB call with the same values
 * takes it. Rules are added to the service before the first post, since they decide its replies.
 * The extra authority file and the environment variables belong to the whole process, so tests
 * that change them set what they need first. The last test runs this same program as a child, to
 * see how it ends with a post still running.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/untConsultarWEB.h"
#include "foundation/windows1252.h"
#include "platform/web/web_client.h"
#include "tests/platform/os/child_process.h"
#include "tests/support/https_test_service.h"
#include "tests/support/relogio_falso.h"
#include "tests/support/temp_dir.h"

using archive_service::ReceivedRequest;
using archive_service::ServiceReply;

namespace {

const std::string kForm = "application/x-www-form-urlencoded";
// Whatever the failure, the caller gets this one text; the cause is found only in the log.
const std::string kConnectionMessage =
    "A conexão com o servidor pode estar comprometida. Caso a falha persista, favor contatar o administrador do "
    "sistema.";

// A log that was never created counts as having no lines, so a test can ask for an empty log
// either way. The file holds Windows-1252 and is converted so that it compares with the UTF-8
// literals here.
std::vector<std::string> logLines(const std::string& path) {
  std::vector<std::string> lines;
  if (!std::filesystem::exists(path)) return lines;
  std::stringstream text(windows1252ToUtf8(readFileBytes(path)));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

TEST(ConsultarWebTest, PostsWindows1252FormAndAnswersTheReplyAsText) {
  HttpsTestService svc;
  svc->addRule([](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.value("cod") != "20") return std::nullopt;
    return ServiceReply::text("ok:" + r.value("nome") + "|São Paulo|");
  });
  std::string log = svc.dir().file("zaltor.log");
  // Only the value is encoded, never the whole body, or the "&" and "=" that separate the fields
  // would be lost. "ã" becomes %E3, its single Windows-1252 byte, where UTF-8 would give %C3%A3.
  std::string body = "usuario=demo&cod=20&nome=" + CodificarValorWEB("João & Filhos=Ltda");
  std::string resposta;

  ConsultarWEB(svc.url("/consulta"), body, 30, log, kForm, resposta);

  EXPECT_EQ(resposta, "ok:João & Filhos=Ltda|São Paulo|");
  auto received = svc->received("consulta");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].contentType, kForm);
  EXPECT_EQ(received[0].body, "usuario=demo&cod=20&nome=Jo%E3o%20%26%20Filhos%3DLtda");
  EXPECT_EQ(received[0].fields.size(), 3u);  // the "&" and "=" typed in the name added no field
  EXPECT_TRUE(logLines(log).empty());
}

TEST(ConsultarWebTest, EmptyReplyIsHandedBackEmpty) {
  HttpsTestService svc;
  svc->addRule([](const ReceivedRequest&) { return ServiceReply::text(""); });
  // Filled beforehand, so the test fails if an empty reply leaves the caller's old text in place.
  std::string resposta = "previous";
  ConsultarWEB(svc.url("/consulta"), "cod=7", 30, svc.dir().file("zaltor.log"), kForm, resposta);
  EXPECT_EQ(resposta, "");
}

TEST(ConsultarWebTest, TimeOutAnswersTheConnectionMessageAndLogsOneLine) {
  HttpsTestService svc;
  svc->addRule([](const ReceivedRequest&) {
    ServiceReply reply = ServiceReply::text("ok:tarde|");
    // Ten seconds against the one second the call allows, so the call gives up long before the
    // reply is due.
    reply.delay = std::chrono::seconds(10);
    return reply;
  });
  std::string log = svc.dir().file("zaltor.log");
  std::string resposta;
  ConsultarWEB(svc.url("/versao"), "tipo=exe", 1, log, kForm, resposta);

  EXPECT_EQ(resposta, kConnectionMessage);
  auto lines = logLines(log);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("CONSULTARWEB=> "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("timed out"), std::string::npos) << lines[0];
}

TEST(ConsultarWebTest, EveryFailureAnswersTheConnectionMessage) {
  HttpsTestService svc;
  svc->addRule([](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint == "erro") return ServiceReply::text("Internal error", 500);
    return std::nullopt;
  });
  TempDir other;
  // A second, unrelated authority: trusting only this one makes the service's certificate fail
  // verification.
  auto stranger = archive_service::generateTestCertificates(other.path().string());

  struct Case {
    const char* what;
    std::string url;
    std::string trustedCa;
  };
  // A port that was free a moment ago and has no listener now.
  int closedPort = 0;
  {
    // The probe starts only to learn a port number; leaving this block destroys it, and nothing
    // listens on the port afterwards.
    archive_service::ServiceConfig config;
    config.certificateFile = svc.certificates().certificateFile;
    config.keyFile = svc.certificates().keyFile;
    archive_service::ArchiveService probe(config);
    closedPort = probe.start();
  }
  const Case cases[] = {
      {"HTTP 500", svc.url("/erro"), svc.certificates().caFile},
      {"untrusted certificate", svc.url("/consulta"), stranger.caFile},
      {"connection refused", "https://127.0.0.1:" + std::to_string(closedPort) + "/consulta",
       svc.certificates().caFile},
  };
  for (const auto& c : cases) {
    // This setting outlives the call, so each case sets its own authority instead of inheriting
    // the one before.
    web::setExtraCaFile(c.trustedCa);
    // One log for each case, so the count of one line below cannot include another case's failure.
    std::string log = svc.dir().file(std::string(c.what) + ".log");
    std::string resposta;
    ConsultarWEB(c.url, "cod=2", 5, log, kForm, resposta);
    EXPECT_EQ(resposta, kConnectionMessage) << c.what;
    EXPECT_EQ(logLines(log).size(), 1u) << c.what;
  }
}

TEST(ConsultarWebTest, AnAnticipatedPostIsTakenOnceByTheSameCallAndLogsItsFailureWhenTaken) {
  HttpsTestService svc;
  // Atomic because the service raises it while the test thread polls it.
  std::atomic<int> answered{0};
  svc->addRule([&answered](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.endpoint == "erro") return ServiceReply::text("Internal error", 500);
    // Replies are numbered in the order they are answered, so the text tells which post a call was
    // given.
    return ServiceReply::text("ok:" + std::to_string(++answered) + "|");
  });
  const std::string log = svc.dir().file("zaltor.log");
  const std::string url = svc.url("/versao");

  AnteciparConsultaWEB(url, "tipo=exe", 2, kForm);
  std::string resposta;
  ConsultarWEB(url, "tipo=exe", 2, log, kForm, resposta);
  EXPECT_EQ(resposta, "ok:1|");
  // One request for two calls: ConsultarWEB took the anticipated reply and sent nothing itself.
  EXPECT_EQ(svc->received("versao").size(), 1u);
  // Taken once: the next call posts again; so does a call that differs in any value.
  ConsultarWEB(url, "tipo=exe", 2, log, kForm, resposta);
  EXPECT_EQ(resposta, "ok:2|");
  AnteciparConsultaWEB(url, "tipo=exe", 2, kForm);
  // Waits until the anticipated post has been answered as number 3. Otherwise the direct post
  // below could overtake it and the two numbers would swap.
  for (int i = 0; i < 500 && answered < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Only the time limit differs, 5 instead of 2, and that is enough for the waiting reply not to
  // match.
  ConsultarWEB(url, "tipo=exe", 5, log, kForm, resposta);
  EXPECT_EQ(resposta, "ok:4|");  // the anticipated post (3) still waits for its own call
  ConsultarWEB(url, "tipo=exe", 2, log, kForm, resposta);
  EXPECT_EQ(resposta, "ok:3|");
  // Two anticipated posts (1 and 3) and two direct ones (2 and 4).
  EXPECT_EQ(svc->received("versao").size(), 4u);
  EXPECT_TRUE(logLines(log).empty());

  // A failure is logged by the call that takes it, not before.
  AnteciparConsultaWEB(svc.url("/erro"), "tipo=exe", 2, kForm);
  // The request reaching the service does not mean the client has its reply yet, so a short pause
  // follows this wait; without it an empty log would prove little.
  for (int i = 0; i < 200 && svc->received("erro").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(logLines(log).empty());
  ConsultarWEB(svc.url("/erro"), "tipo=exe", 2, log, kForm, resposta);
  EXPECT_EQ(resposta, kConnectionMessage);
  EXPECT_EQ(logLines(log).size(), 1u);
  // The call took the failure as its answer and did not try the post again.
  EXPECT_EQ(svc->received("erro").size(), 1u);

  // A reply anticipated too long before the call does not stand for it: the call posts afresh.
  {
    RelogioFalso relogio;
    AnteciparConsultaWEB(url, "tipo=exe", 2, kForm);
    // The fake clock jumps just over ten seconds without any real waiting, which leaves the
    // anticipated reply too old to be used.
    relogio.Avancar(std::chrono::milliseconds(10001));
    ConsultarWEB(url, "tipo=exe", 2, log, kForm, resposta);
  }
  // The four from before, the anticipated post that went stale and the fresh one.
  EXPECT_EQ(svc->received("versao").size(), 6u);
}

TEST(ConsultarWebTest, WhatAnAnticipatedReplyLeadsToIsAnticipatedInTurn) {
  HttpsTestService svc;
  svc->addRule([](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    return ServiceReply::text(r.endpoint == "primeira" ? "ok:segue|" : "ok:segunda|");
  });
  const std::string log = svc.dir().file("zaltor.log");
  std::string recebida;
  // The callback runs when the reply arrives, not when a call takes it. It writes to locals of
  // this test by reference, so the test must not end before it has run; the wait below for the
  // second request sees to that.
  AnteciparConsultaWEB(svc.url("/primeira"), "a=1", 5, kForm, [&](const std::string& resposta) {
    recebida = resposta;
    if (resposta == "ok:segue|") AnteciparConsultaWEB(svc.url("/segunda"), "b=2", 5, kForm);
  });
  // Both posts go out before anybody asks for them; each call then takes its own.
  for (int i = 0; i < 400 && svc->received("segunda").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Checked before any ConsultarWEB call, so only the callback can have sent this request.
  ASSERT_EQ(svc->received("segunda").size(), 1u);
  std::string resposta;
  ConsultarWEB(svc.url("/primeira"), "a=1", 5, log, kForm, resposta);
  EXPECT_EQ(resposta, "ok:segue|");
  EXPECT_EQ(recebida, "ok:segue|");
  ConsultarWEB(svc.url("/segunda"), "b=2", 5, log, kForm, resposta);
  EXPECT_EQ(resposta, "ok:segunda|");
  EXPECT_EQ(svc->received("primeira").size(), 1u);
  EXPECT_EQ(svc->received("segunda").size(), 1u);
}

TEST(ConsultarWebTest, ExtraAuthorityComesFromTheInstallationSettings) {
  HttpsTestService svc;
  svc->addRule([](const ReceivedRequest&) { return ServiceReply::text("ok:1|"); });
  std::string conf = svc.dir().file("zaltor.conf");
  writeFileBytes(conf, "[web]\nca_extra = " + svc.certificates().caFile + "\n");
  const char* previous = std::getenv("ZALTOR_CONF");
  // Copied before setenv can invalidate the pointer. From here on "previous" only tells whether
  // the variable was set, so that at the end an unset one is unset again and not left empty.
  std::string saved = previous ? previous : "";
  setenv("ZALTOR_CONF", conf.c_str(), 1);
  // Cleared so that the call below can succeed only through the authority read from the settings
  // file.
  web::setExtraCaFile("");

  CarregarConfiguracaoWeb();
  std::string resposta;
  ConsultarWEB(svc.url("/versao"), "tipo=exe", 5, svc.dir().file("zaltor.log"), kForm, resposta);
  EXPECT_EQ(resposta, "ok:1|");

  // Without the key only the system's authorities count.
  writeFileBytes(conf, "[web]\n");
  CarregarConfiguracaoWeb();
  // Loading settings without the key clears the authority loaded earlier; it does not keep the old
  // value.
  EXPECT_EQ(web::extraCaFile(), "");

  if (previous)
    setenv("ZALTOR_CONF", saved.c_str(), 1);
  else
    unsetenv("ZALTOR_CONF");
}

// The child of the test below (skipped when run directly): it anticipates a slow post whose reply
// leads to a second one, and its program ends at once.
TEST(ConsultarWebFimDoPrograma, Filho) {
  // The parent passes its values through the environment, and their absence is how a direct run is
  // recognised.
  const char* lenta = std::getenv("ZALTOR_FIM_LENTA");
  const char* segunda = std::getenv("ZALTOR_FIM_SEGUNDA");
  const char* autoridade = std::getenv("ZALTOR_FIM_CA");
  if (!lenta || !segunda || !autoridade) GTEST_SKIP() << "só roda como filho de outro teste";
  web::setExtraCaFile(autoridade);
  // The address is copied into the callback because the reply may come after this body has
  // returned. Nothing here waits or takes the reply, so the program reaches its end with the post
  // still running.
  AnteciparConsultaWEB(lenta, "a=1", 10, kForm, [segunda = std::string(segunda)](const std::string&) {
    AnteciparConsultaWEB(segunda, "b=2", 10, kForm);
  });
}

TEST(ConsultarWebTest, AProgramEndingWhileAnAnticipatedPostRunsWaitsForItAndEndsCleanly) {
  HttpsTestService svc;
  svc->addRule([](const ReceivedRequest& r) {
    ServiceReply reply = ServiceReply::text("ok:" + r.endpoint + "|");
    // Long enough for the child to reach its end while the first post still runs.
    if (r.endpoint == "lenta") reply.delay = std::chrono::milliseconds(1500);
    return reply;
  });
  // Set before the child starts, since it receives its environment at that moment, and removed
  // right after so that no later test in this process sees them.
  setenv("ZALTOR_FIM_LENTA", svc.url("/lenta").c_str(), 1);
  setenv("ZALTOR_FIM_SEGUNDA", svc.url("/segunda").c_str(), 1);
  setenv("ZALTOR_FIM_CA", svc.certificates().caFile.c_str(), 1);
  ChildProcess filho(
      {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=ConsultarWebFimDoPrograma.Filho"});
  for (const char* v : {"ZALTOR_FIM_LENTA", "ZALTOR_FIM_SEGUNDA", "ZALTOR_FIM_CA"}) unsetenv(v);

  // A generous limit that only a hanging child reaches; the slow reply itself takes 1.5 seconds.
  const auto status = filho.waitExit(std::chrono::seconds(60));
  ASSERT_TRUE(status.has_value()) << "the child did not end";
  // The exit code means something only after a normal exit, so an end by signal has to be ruled
  // out first.
  ASSERT_TRUE(WIFEXITED(*status)) << "the child ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  // Shows that the slow post really went out, without which the empty "segunda" below would prove
  // nothing.
  EXPECT_EQ(svc->received("lenta").size(), 1u);
  // The reply came after the end had begun: what it leads to was not anticipated any more.
  EXPECT_TRUE(svc->received("segunda").empty());
}

}  // namespace
