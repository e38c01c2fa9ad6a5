/*
 * Runs the web client's get, form post, multipart post and download calls against test servers and
 * checks both ends of each exchange. In most tests a rule lambda turns the received request into a
 * reply; the test then compares what the call returned or wrote with what the server recorded.
 * Failures arrive as a WebError, whose kind decides how its code is read: an HTTP status for Http,
 * a libcurl code for Transport. The extra certificate authority is set apart from the calls
 * through setExtraCaFile and applies to the calls that follow, so its order relative to them
 * matters.
 */
#include "platform/web/web_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "platform/web/form_encoding.h"
#include "tests/support/http_simples.h"
#include "tests/support/https_test_service.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transporte_falhas.h"

using archive_service::ReceivedRequest;
using archive_service::ServiceReply;

namespace {

// The fixed seed gives the same bytes on every run, so a failure can be reproduced. Two calls of
// one size return equal content. Keeping the low 8 bits of each number yields the full byte range,
// zero bytes included.
std::string randomBytes(std::size_t size) {
  std::mt19937 gen(1234);
  std::string out(size, '\0');
  for (auto& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

TEST(FormEncodingTest, EncodesEverythingButUnreservedAndDecodesBack) {
  // A space becomes %20, not a plus sign, and the single byte E9 becomes %E9, with no conversion
  // to UTF-8 first.
  EXPECT_EQ(web::percentEncode("a&b=c d\xE9~_.-Z9"), "a%26b%3Dc%20d%E9~_.-Z9");
  // Decoding accepts more than encoding produces: lowercase hex digits and a plus sign for a
  // space. Malformed escapes, such as %zz or a %4 cut off at the end, stay in the text as they
  // are.
  EXPECT_EQ(web::percentDecode("a%26b%3dc+d%E9%zz%4"), "a&b=c d\xE9%zz%4");
  // All 256 byte values must survive the round trip. Plus and percent are the delicate ones: left
  // unencoded, a plus would come back as a space.
  std::string every;
  for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
  EXPECT_EQ(web::percentDecode(web::percentEncode(every)), every);
}

TEST(WebClientTest, RedirectIsFollowedAndItsCookieSentToTheNextPage) {
  HttpsTestService svc;
  svc->addRule([&](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.path == "/login/inicio") {
      ServiceReply reply = ServiceReply::redirect("/login/final");
      reply.headers.emplace_back("Set-Cookie", "sessao=abc123; Path=/");
      return reply;
    }
    // Echoes the Cookie header into the body, so the test can see what the client sent after the
    // redirect. Only the name and value come back; the Path attribute stays with the client.
    if (r.path == "/login/final") return ServiceReply::text("cookie=" + r.header("Cookie"));
    return std::nullopt;
  });

  web::Reply reply = web::postForm(svc.url("/login/inicio"), "a=1", "application/x-www-form-urlencoded");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "cookie=sessao=abc123");
  // The reply carries the address that finally answered, not the one the call was given.
  EXPECT_EQ(reply.finalUrl, svc.url("/login/final"));

  // Nothing survives the call: a new call starts without the cookie.
  reply = web::postForm(svc.url("/login/final"), "", "");
  EXPECT_EQ(reply.body, "cookie=");
}

// A call that starts on HTTPS never follows a redirect to plain HTTP (where anyone on the way could
// hand over another file or read what is posted), whatever the call.
TEST(WebClientTest, RedirectsFromHttpsStayOnHttps) {
  HttpsTestService svc;
  ServidorHttpSimples plano("arquivo trocado no caminho");
  svc->addRule([&](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    if (r.path == "/arquivos/zaltor.upd") return ServiceReply::redirect(plano.url("/zaltor.upd"));
    // Status 307 keeps the method and the body, so a client that followed it would repeat the
    // posted form over plain HTTP.
    if (r.path == "/consulta") return ServiceReply::redirect(plano.url("/consulta"), 307);
    if (r.path == "/final") return ServiceReply::text("seguro");
    return std::nullopt;
  });
  TempDir dir;
  const std::string target = dir.file("zaltorup-1.upd");
  struct Caso {
    const char* what;
    std::function<void()> call;
  };
  const std::vector<Caso> casos = {
      {"download", [&] { web::download(svc.url("/arquivos/zaltor.upd"), target); }},
      {"get", [&] { web::get(svc.url("/arquivos/zaltor.upd")); }},
      {"form post", [&] { web::postForm(svc.url("/consulta"), "senha=x", "application/x-www-form-urlencoded"); }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      // This records the failure without leaving the test, so the remaining kinds of call still
      // run.
      ADD_FAILURE() << "the redirect to plain HTTP was followed";
    } catch (const web::WebError& e) {
      EXPECT_EQ(e.kind(), web::WebError::Kind::Transport);
      // The exact libcurl code shows that the redirect's protocol was refused. A connection that
      // merely failed would give another code and must not pass here.
      EXPECT_EQ(e.code(), CURLE_UNSUPPORTED_PROTOCOL) << e.what();
    }
  }
  // Must be checked before the direct request below, which reaches the same server.
  EXPECT_EQ(plano.pedidos(), 0);
  EXPECT_FALSE(std::filesystem::exists(target));
  // The same server reached on plain HTTP directly answers: only the redirect was refused.
  EXPECT_EQ(web::get(plano.url("/zaltor.upd")).body, "arquivo trocado no caminho");
}

TEST(WebClientTest, CertificateOfAnUnknownAuthorityIsRefused) {
  HttpsTestService svc;
  TempDir other;
  // Creates a second authority, unrelated to the one behind the service's certificate. Trusting it
  // must not make the service acceptable.
  auto stranger = archive_service::generateTestCertificates(other.path().string());
  for (const std::string& trusted : {std::string(), stranger.caFile}) {
    web::setExtraCaFile(trusted);
    try {
      web::postForm(svc.url("/consulta"), "cod=1", "");
      FAIL() << "an untrusted certificate was accepted (extra authority \"" << trusted << "\")";
    } catch (const web::WebError& e) {
      EXPECT_EQ(e.kind(), web::WebError::Kind::Transport);
      EXPECT_EQ(e.code(), CURLE_PEER_FAILED_VERIFICATION) << e.what();
    }
  }
  // Verification fails during the TLS handshake, before any HTTP request is sent, so the service
  // must have recorded nothing.
  EXPECT_TRUE(svc->received().empty());
}

TEST(WebClientTest, TheAuthoritiesReadOnceFollowAFileThatChangesOrGoesAway) {
  HttpsTestService svc;
  svc->addRule([](const ReceivedRequest&) { return ServiceReply::text("ok"); });
  TempDir other;
  auto stranger = archive_service::generateTestCertificates(other.path().string());
  // One path for the installation's extra authority; its content changes between calls.
  const std::string extra = other.file("autoridade.pem");
  web::setExtraCaFile(extra);
  // Reduces a call to whether the service's certificate was accepted. Any WebError counts as a
  // refusal, so the accepted calls between the refused ones show that the service itself still
  // answers.
  auto aceito = [&] {
    try {
      web::postForm(svc.url("/consulta"), "cod=1", "");
      return true;
    } catch (const web::WebError&) {
      return false;
    }
  };
  std::filesystem::copy_file(svc.certificates().caFile, extra);
  EXPECT_TRUE(aceito());
  // The second call finds the file unchanged, which covers the use of authorities that were
  // already read.
  EXPECT_TRUE(aceito());
  std::filesystem::copy_file(stranger.caFile, extra, std::filesystem::copy_options::overwrite_existing);
  // Overwriting sets the file's time to the present, which may equal the earlier time if the steps
  // run quickly. Moving it 2 seconds ahead makes the change visible through the time stamp.
  std::filesystem::last_write_time(extra, std::filesystem::last_write_time(extra) + std::chrono::seconds(2));
  EXPECT_FALSE(aceito());
  std::filesystem::copy_file(svc.certificates().caFile, extra, std::filesystem::copy_options::overwrite_existing);
  // Needs a larger step than the previous one. With all copies made at about time t, the stamps
  // are t, t+2 and t+4, so each version differs from the one before.
  std::filesystem::last_write_time(extra, std::filesystem::last_write_time(extra) + std::chrono::seconds(4));
  EXPECT_TRUE(aceito());
  // An extra file that cannot be read fails the call instead of trusting less or more.
  std::filesystem::remove(extra);
  EXPECT_FALSE(aceito());
  web::setExtraCaFile(svc.certificates().caFile);
  EXPECT_TRUE(aceito());
}

TEST(WebClientTest, HttpErrorStatusIsAFailure) {
  HttpsTestService svc;
  svc->addRule([](const ReceivedRequest&) { return ServiceReply::text("falhou", 500); });
  try {
    web::postForm(svc.url("/consulta"), "cod=1", "");
    FAIL() << "HTTP 500 was taken as success";
  } catch (const web::WebError& e) {
    EXPECT_EQ(e.kind(), web::WebError::Kind::Http);
    // For an Http error the code is the status itself, not a libcurl code.
    EXPECT_EQ(e.code(), 500);
  }
}

TEST(WebClientTest, SlowReplyTimesOut) {
  HttpsTestService svc;
  svc->addRule([](const ReceivedRequest&) {
    ServiceReply reply = ServiceReply::text("tarde demais");
    // The delay is far longer than the 1 second limit set below, so the call can end early only
    // through its time-out.
    reply.delay = std::chrono::seconds(10);
    return reply;
  });
  web::RequestOptions options;
  options.timeoutSeconds = 1;
  auto started = std::chrono::steady_clock::now();
  try {
    web::postForm(svc.url("/consulta"), "cod=1", "", options);
    FAIL() << "no time-out";
  } catch (const web::WebError& e) {
    EXPECT_EQ(e.code(), CURLE_OPERATION_TIMEDOUT) << e.what();
  }
  // The bound lies between the 1 second limit and the 10 second delay. It leaves room for a slow
  // machine, yet fails a client that reports a time-out only after waiting for the whole reply.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(WebClientTest, MultipartSendsFieldsInOrderThenTheFileWithHeaderAndProgress) {
  HttpsTestService svc;
  svc->addRule([](const ReceivedRequest&) { return ServiceReply::text("x@enviook1|14/12/2026|10:20:30"); });
  std::string archive = randomBytes(300 * 1024);
  std::string path = svc.dir().file("123.zlt");
  writeFileBytes(path, archive);

  // Names out of alphabetical order, a repeated-looking prefix, separators and a Windows-1252 byte
  // inside values: the service must see exactly these, in this order.
  std::vector<web::FormField> fields = {{"username", "operador"}, {"password", "s&e=nh@"}, {"smd5", "abc"},
                                        {"pv", "0042"},           {"cpfcnpj", ""},         {"id_empresa", "Jos\xE9"},
                                        {"adicional", "NAO"}};
  web::RequestOptions options;
  // Without the hyphen this is a different header from Content-Type. It must arrive as given and
  // must not displace the multipart Content-Type that the client sets itself.
  options.extraHeaders = {"ContentType:multipart/form-data"};
  std::vector<web::Progress> progress;
  options.progress = [&](const web::Progress& p) { progress.push_back(p); };

  web::Reply reply = web::postMultipart(svc.url("/recepcao"), fields, {"file", path, ""}, options);
  EXPECT_EQ(reply.body, "x@enviook1|14/12/2026|10:20:30");

  auto received = svc->received("recepcao");
  ASSERT_EQ(received.size(), 1u);
  const ReceivedRequest& r = received[0];
  EXPECT_EQ(r.method, "POST");
  // Only the beginning is compared, because the boundary parameter follows the media type.
  EXPECT_EQ(r.contentType.rfind("multipart/form-data", 0), 0u) << r.contentType;
  EXPECT_EQ(r.header("ContentType"), "multipart/form-data");
  // Stops the test if the counts differ, since the loop below indexes both lists by the same
  // position.
  ASSERT_EQ(r.fields.size(), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(r.fields[i].name, fields[i].name) << i;
  EXPECT_EQ(r.value("password"), "s&e=nh@");
  EXPECT_EQ(r.value("cpfcnpj"), "");
  EXPECT_EQ(r.value("id_empresa"), "José");  // the service reads Windows-1252
  ASSERT_EQ(r.files.size(), 1u);
  EXPECT_EQ(r.files[0].field, "file");
  EXPECT_EQ(r.files[0].fileName, "123.zlt");
  EXPECT_EQ(r.files[0].content, archive);

  ASSERT_FALSE(progress.empty());
  // The total covers the whole multipart body, with the fields, part headers and boundaries, so it
  // must exceed the size of the file alone.
  EXPECT_GT(progress.back().sendTotal, archive.size());
  EXPECT_EQ(progress.back().sent, progress.back().sendTotal);
}

TEST(WebClientTest, UploadThatMeetsAFailingPeerFailsWithinItsTimeLimit) {
  TempDir dir;
  const std::string archive = randomBytes(2 * 1024 * 1024);
  const std::string path = dir.file("124.zlt");
  writeFileBytes(path, archive);
  struct Caso {
    TransporteFalhas::Falha falha;
    web::WebError::Kind tipo;
    int codigo;  // 0: any transport error
  } casos[] = {
      {TransporteFalhas::Falha::Erro5xx, web::WebError::Kind::Http, 503},
      {TransporteFalhas::Falha::CortarNoEnvio, web::WebError::Kind::Transport, 0},
      {TransporteFalhas::Falha::Travar, web::WebError::Kind::Transport, 0},
  };
  for (const auto& c : casos) {
    TransporteFalhas peer(c.falha);
    web::RequestOptions options;
    // Applies to each peer separately; the clock below also restarts for each case.
    options.timeoutSeconds = 2;
    const auto started = std::chrono::steady_clock::now();
    try {
      web::postMultipart(peer.url("/recepcao"), {{"username", "operador"}}, {"file", path, ""}, options);
      ADD_FAILURE() << "an upload to a failing peer reported success";
    } catch (const web::WebError& e) {
      EXPECT_EQ(e.kind(), c.tipo) << e.what();
      if (c.codigo != 0) {
        EXPECT_EQ(e.code(), c.codigo) << e.what();
      }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    // A failed upload is not tried again: a second attempt on a new connection would raise this
    // count.
    EXPECT_EQ(peer.conexoes(), 1);
    if (c.falha == TransporteFalhas::Falha::CortarNoEnvio) {
      // The peer must have received part of the body but less than the 2 MiB file, which proves
      // that the cut came during the upload and not before or after it.
      EXPECT_GT(peer.bytesCorpo(), 0u);
      EXPECT_LT(peer.bytesCorpo(), archive.size());
    }
  }
}

TEST(WebClientTest, MultipartWithAMissingFileFailsBeforeSending) {
  HttpsTestService svc;
  try {
    web::postMultipart(svc.url("/recepcao"), {{"cod", "21"}}, {"file", svc.dir().file("nada.trf"), ""});
    FAIL() << "a missing file was sent";
  } catch (const web::WebError& e) {
    // Kind Local separates a problem on this machine from one in the connection or the server's
    // answer.
    EXPECT_EQ(e.kind(), web::WebError::Kind::Local);
  }
  EXPECT_TRUE(svc->received().empty());
}

TEST(WebClientTest, DownloadWritesTheFileAndReportsProgress) {
  HttpsTestService svc;
  // The 17 extra bytes make the size 2,097,169, not a multiple of any usual block size, so the
  // last, short block must be written too.
  std::string content = randomBytes(2 * 1024 * 1024 + 17);
  svc->addRule([&](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    // Every other path answers 404, which the failing download at the end relies on.
    if (r.path != "/arquivos/zaltor.upd") return ServiceReply::text("não existe", 404);
    ServiceReply reply;
    reply.body = content;
    reply.bodyIsBytes = true;
    reply.contentType = "application/octet-stream";
    return reply;
  });
  std::string target = svc.dir().file("zaltorup-7.upd");
  std::vector<std::uint64_t> received;
  web::RequestOptions options;
  options.progress = [&](const web::Progress& p) { received.push_back(p.received); };

  web::download(svc.url("/arquivos/zaltor.upd"), target, options);
  EXPECT_EQ(readFileBytes(target), content);
  ASSERT_FALSE(received.empty());
  // Reports may repeat a count but must never go back.
  EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
  EXPECT_EQ(received.back(), content.size());

  // A failed download leaves no partial file behind.
  std::string missing = svc.dir().file("faltando.upd");
  EXPECT_THROW(web::download(svc.url("/arquivos/outro.upd"), missing), web::WebError);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// A reply's body has a bound, whether the server announces its length or not: beyond the call's
// limit every kind of call fails (a download leaves no file), at the limit it passes, and a call
// that sets no limit has one far above the services' replies.
TEST(WebClientTest, ABodyBeyondTheCallsLimitFails) {
  HttpsTestService svc;
  const std::string corpo = randomBytes(1000);
  svc->addRule([&](const ReceivedRequest& r) -> std::optional<ServiceReply> {
    ServiceReply reply;
    reply.bodyIsBytes = true;
    if (r.path == "/anunciado") {
      reply.body = corpo;
    } else if (r.path == "/em-pedacos") {
      // The function receives the number of bytes already sent and returns the next piece. The
      // 1000 bytes go out as ten pieces from offsets 0 to 900; at 1000 it returns an empty piece,
      // which ends the body.
      reply.stream = [&](std::uint64_t enviados) { return enviados < corpo.size() ? corpo.substr(enviados, 100) : ""; };
    } else if (r.path == "/grande") {
      reply.stream = [](std::uint64_t enviados) {
        // Ends at twice the default limit, so the body is certain to exceed it, yet a client that
        // ignored the limit would still finish instead of reading forever.
        return enviados < 2 * web::kMaxBodyBytes ? std::string(1 << 16, 'g') : std::string();
      };
    } else {
      return std::nullopt;
    }
    return reply;
  });
  TempDir dir;
  const std::string arquivo = dir.file("baixado");
  writeFileBytes(dir.file("enviado"), "arquivo");
  // Each kind of call, its body as it arrived.
  const std::vector<std::pair<std::string, std::function<std::string(const std::string&, const web::RequestOptions&)>>>
      chamadas = {
          {"get", [](const std::string& url, const web::RequestOptions& o) { return web::get(url, o).body; }},
          {"form post",
           [](const std::string& url, const web::RequestOptions& o) { return web::postForm(url, "a=1", "", o).body; }},
          {"multipart post",
           [&](const std::string& url, const web::RequestOptions& o) {
             return web::postMultipart(url, {}, {"file", dir.file("enviado"), ""}, o).body;
           }},
          {"download",
           [&](const std::string& url, const web::RequestOptions& o) {
             // A download returns no body, so the file is read back to let all four kinds be
             // compared alike.
             web::download(url, arquivo, o);
             return readFileBytes(arquivo);
           }},
      };
  const auto recusada = [&](const auto& chamada, const std::string& url, const web::RequestOptions& o) {
    try {
      chamada(url, o);
      return false;
    } catch (const web::WebError& e) {
      EXPECT_EQ(e.code(), CURLE_FILESIZE_EXCEEDED) << e.what();
      // For a download, the preceding call at the exact limit has just written this path. The
      // refused call must therefore leave not even that earlier file.
      EXPECT_FALSE(std::filesystem::exists(arquivo));
      return true;
    }
  };
  for (const auto& [nome, chamada] : chamadas) {
    for (const char* caminho : {"/anunciado", "/em-pedacos"}) {
      SCOPED_TRACE(nome + " " + caminho);
      web::RequestOptions justo;
      // The limit is inclusive: with a body of 1000 bytes, a limit of 1000 passes and one of 999
      // fails.
      justo.maxBodyBytes = corpo.size();
      EXPECT_EQ(chamada(svc.url(caminho), justo), corpo);
      web::RequestOptions menos;
      menos.maxBodyBytes = corpo.size() - 1;
      EXPECT_TRUE(recusada(chamada, svc.url(caminho), menos));
    }
  }
  // Without a limit of its own.
  EXPECT_TRUE(recusada(chamadas[0].second, svc.url("/grande"), {}));
}

TEST(WebClientTest, CallsFromSeveralThreadsDoNotShareState) {
  HttpsTestService svc;
  svc->addRule([](const ReceivedRequest& r) { return ServiceReply::text("eco:" + r.value("n")); });
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<std::string> answers(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      // An exception leaving a thread's function would end the whole process. Stored as the
      // answer, its message instead shows up in the failed comparison.
      try {
        answers[i] = web::postForm(svc.url("/consulta"), "n=" + std::to_string(i), "").body;
      } catch (const std::exception& e) {
        answers[i] = e.what();
      }
    });
  // All threads must have ended before the answers are read. Each reply echoes its own number, so
  // an answer delivered to the wrong thread would be noticed.
  for (auto& t : threads) t.join();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(answers[i], "eco:" + std::to_string(i));
}

}  // namespace
