// The FTP server on a free loopback port, driven by libcurl's FTP client and by a bare control
// connection where a test needs to stop half-way or send what a normal client never would.
#include "platform/ftp/ftp_server.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ftp/ftp_folder.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kUser[] = "Scanner";
constexpr char kPassword[] = "s3nha-Certa";

// A page-sized file with every byte value, so that any change of bytes in transit shows.
std::string pageBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

struct CurlResult {
  CURLcode code = CURLE_OK;
  long reply = 0;
  std::string body;
  std::string sent;  // the commands curl sent, one a line
};

struct CurlOptions {
  std::string userPassword = std::string(kUser) + ":" + kPassword;
  bool epsv = true;
  bool active = false;  // PORT/EPRT instead of PASV/EPSV
  bool eprt = true;
  bool append = false;
  bool namesOnly = false;
  bool noCwd = false;  // send the URL's path as it stands in the transfer command
  const std::string* upload = nullptr;
  std::vector<std::string> quote;
  bool noBody = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

struct Source {
  const std::string* bytes;
  std::size_t offset = 0;
};

std::size_t supply(char* data, std::size_t size, std::size_t count, void* source) {
  auto* s = static_cast<Source*>(source);
  const std::size_t n = std::min(size * count, s->bytes->size() - s->offset);
  std::memcpy(data, s->bytes->data() + s->offset, n);
  s->offset += n;
  return n;
}

int recordCommands(CURL*, curl_infotype type, char* data, std::size_t size, void* target) {
  if (type == CURLINFO_HEADER_OUT) static_cast<std::string*>(target)->append(data, size);
  return 0;
}

CurlResult curlFtp(const std::string& url, const CurlOptions& o = {}) {
  CurlResult r;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERPWD, o.userPassword.c_str());
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, o.epsv ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, o.eprt ? 1L : 0L);
  if (o.active) curl_easy_setopt(curl, CURLOPT_FTPPORT, "127.0.0.1");
  if (o.noCwd) curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, o.namesOnly ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, recordCommands);
  curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &r.sent);
  Source source{o.upload};
  if (o.upload) {
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_APPEND, o.append ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, supply);
    curl_easy_setopt(curl, CURLOPT_READDATA, &source);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(o.upload->size()));
  }
  curl_slist* quote = nullptr;
  for (const std::string& q : o.quote) quote = curl_slist_append(quote, q.c_str());
  if (quote) curl_easy_setopt(curl, CURLOPT_QUOTE, quote);
  if (o.noBody) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  r.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.reply);
  curl_slist_free_all(quote);
  curl_easy_cleanup(curl);
  return r;
}

std::string code(const std::string& reply) { return reply.substr(0, 3); }

// A socket bound to a loopback address of its own (127.0.0.1, 127.0.0.2, ...: all of them are on
// lo), so that a test can play two machines.
int socketFrom(const char* source, int flags = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &a.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << "cannot bind to " << source;
  return fd;
}

sockaddr_in serverAddress(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A bare control connection: one command, one reply line.
class Control {
 public:
  explicit Control(std::uint16_t port, const char* source = "127.0.0.1")
      : source_(source), fd_(connectTo(port, source)) {}
  ~Control() {
    if (fd_ >= 0) ::close(fd_);
  }
  static int connectTo(std::uint16_t port, const char* source = "127.0.0.1") {
    const int fd = socketFrom(source);
    const sockaddr_in a = serverAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << "cannot connect";
    return fd;
  }
  // The next reply line, "" when the server closed the connection, "timeout" after `wait`.
  std::string line(std::chrono::milliseconds wait = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      const auto end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        std::string l = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return l;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "timeout";
      char chunk[1024];
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }
  std::string command(const std::string& text) {
    const std::string l = text + "\r\n";
    if (::send(fd_, l.data(), l.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(l.size())) return "send failed";
    return line();
  }
  void login() {
    ASSERT_EQ(line().substr(0, 3), "220");
    ASSERT_EQ(command(std::string("USER ") + kUser).substr(0, 3), "331");
    ASSERT_EQ(command(std::string("PASS ") + kPassword).substr(0, 3), "230");
  }
  // PASV, then a data connection to the port it names.
  int passiveData() {
    const std::string reply = command("PASV");
    unsigned h1, h2, h3, h4, p1, p2;
    if (std::sscanf(reply.c_str(), "227 Entering Passive Mode (%u,%u,%u,%u,%u,%u)", &h1, &h2, &h3, &h4, &p1, &p2) !=
        6) {
      ADD_FAILURE() << reply;
      return -1;
    }
    return connectTo(static_cast<std::uint16_t>(p1 * 256 + p2), source_);
  }
  // STOR over PASV: the final reply ("226 ..." when the page arrived).
  std::string store(const std::string& name, const std::string& bytes) {
    const int data = passiveData();
    if (data < 0) return "no data connection";
    const std::string opening = command("STOR " + name);
    if (code(opening) != "150") {
      ::close(data);
      return opening;
    }
    const bool sent = ::send(data, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    ::close(data);
    return sent ? line() : "send failed";
  }

 private:
  const char* source_;
  int fd_;
  std::string buffer_;
};

class FtpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.file("FTP");
    fs::create_directory(root_);
    start();
  }

  void start(int maxConnections = 4, std::chrono::milliseconds idle = 10s,
             const std::function<void(ftp::ServerSettings&)>& adjust = {}) {
    ftp::ServerSettings s;
    s.folder = root_ + "/";
    s.bindAddress = "127.0.0.1";
    s.port = 0;
    s.user = kUser;
    s.password = kPassword;
    s.maxConnections = maxConnections;
    s.idleTimeout = idle;
    s.onEvent = [this](const std::string& e) {
      std::lock_guard lock(eventsMutex_);
      events_.push_back(e);
    };
    if (adjust) adjust(s);
    std::string error;
    ASSERT_TRUE(server_.start(s, error)) << error;
    ASSERT_TRUE(server_.running());
    ASSERT_NE(server_.port(), 0);
  }

  void restart(int maxConnections, std::chrono::milliseconds idle,
               const std::function<void(ftp::ServerSettings&)>& adjust = {}) {
    server_.stop();
    {
      std::lock_guard lock(eventsMutex_);
      events_.clear();
    }
    start(maxConnections, idle, adjust);
  }

  // The URL of a name in the server's folder; blanks are escaped as a URL needs.
  std::string url(const std::string& path = "") const {
    std::string escaped;
    for (char ch : path) escaped += ch == ' ' ? std::string("%20") : std::string(1, ch);
    return "ftp://127.0.0.1:" + std::to_string(server_.port()) + "/" + escaped;
  }
  std::string file(const std::string& name) const { return root_ + "/" + name; }

  std::vector<std::string> events() {
    std::lock_guard lock(eventsMutex_);
    return events_;
  }

  TempDir dir_;
  std::string root_;
  ftp::Server server_;
  std::mutex eventsMutex_;
  std::vector<std::string> events_;
};

TEST_F(FtpServerTest, RefusesEveryLoginButTheConfiguredAccount) {
  const std::string right = std::string(kUser) + ":" + kPassword;
  struct Case {
    std::string userPassword;
    bool accepted;
  };
  // The name and the password in any letter case, as a scanner may have them configured.
  for (const Case& c : {Case{"Scanner:errada", false}, Case{"Scanner:S3NHA-CERTA", true},
                        Case{std::string("desconhecido:") + kPassword, false}, Case{"anonymous:guest@", false},
                        Case{"Scanner:", false}, Case{right, true}, Case{std::string("sCANNER:") + kPassword, true},
                        Case{"SCANNER:s3nha-certa", true}, Case{"Scanner:s3nha-cert", false}}) {
    CurlOptions o;
    o.userPassword = c.userPassword;
    const CurlResult r = curlFtp(url(), o);
    EXPECT_EQ(r.code, c.accepted ? CURLE_OK : CURLE_LOGIN_DENIED) << c.userPassword;
  }
  EXPECT_EQ(events().size(), 5u);  // each refusal is reported
  // Nothing but the greeting, the login and QUIT before a login.
  Control c(server_.port());
  ASSERT_EQ(code(c.line()), "220");
  EXPECT_EQ(code(c.command("PASS " + std::string(kPassword))), "503");
  EXPECT_EQ(code(c.command("RETR x")), "530");
  EXPECT_EQ(code(c.command("USER scanner")), "331");
  EXPECT_EQ(code(c.command("PASS nada")), "530");
  EXPECT_EQ(code(c.command("LIST")), "530");
  EXPECT_EQ(code(c.command("QUIT")), "221");
  EXPECT_EQ(c.line(), "");
}

TEST_F(FtpServerTest, StoreAppendRetrieveListAndDeleteOverPasvAndEpsv) {
  for (const bool epsv : {true, false}) {
    SCOPED_TRACE(epsv ? "EPSV" : "PASV");
    CurlOptions o;
    o.epsv = epsv;
    const std::string first = pageBytes(300000), second = pageBytes(70001);
    o.upload = &first;
    CurlResult r = curlFtp(url("pagina 1.jpg"), o);
    ASSERT_EQ(r.code, CURLE_OK) << r.sent;
    EXPECT_NE(r.sent.find(epsv ? "EPSV" : "PASV"), std::string::npos) << r.sent;
    EXPECT_NE(r.sent.find("STOR pagina 1.jpg"), std::string::npos) << r.sent;
    o.upload = &second;
    o.append = true;
    ASSERT_EQ(curlFtp(url("pagina 1.jpg"), o).code, CURLE_OK);
    ASSERT_EQ(curlFtp(url("nova.tif"), o).code, CURLE_OK);  // appending to nothing creates the file
    EXPECT_EQ(readFileBytes(file("pagina 1.jpg")), first + second);

    CurlOptions plain;
    plain.epsv = epsv;
    r = curlFtp(url("pagina 1.jpg"), plain);
    ASSERT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.body, first + second);

    fs::create_directory(file("pasta"));
    r = curlFtp(url(), plain);
    ASSERT_EQ(r.code, CURLE_OK);
    EXPECT_NE(r.body.find(" 370001 "), std::string::npos) << r.body;
    EXPECT_NE(r.body.find(" pagina 1.jpg\n"), std::string::npos) << r.body;  // curl turns CR LF into LF
    EXPECT_EQ(r.body.rfind("-rw-r--r-- 1 owner group ", 0), 0u) << r.body;
    EXPECT_NE(r.body.find("drwxr-xr-x 1 owner group "), std::string::npos) << r.body;
    plain.namesOnly = true;
    EXPECT_EQ(curlFtp(url(), plain).body, "nova.tif\npagina 1.jpg\npasta\n");

    CurlOptions dele;
    dele.epsv = epsv;
    dele.noBody = true;
    dele.quote = {"DELE pagina 1.jpg", "DELE nova.tif"};
    ASSERT_EQ(curlFtp(url(), dele).code, CURLE_OK);
    EXPECT_TRUE(ftp::completeFiles(root_).empty());
    dele.quote = {"DELE pagina 1.jpg"};
    EXPECT_EQ(curlFtp(url(), dele).code, CURLE_QUOTE_ERROR);  // already gone
    dele.quote = {"DELE pasta"};
    EXPECT_EQ(curlFtp(url(), dele).code, CURLE_QUOTE_ERROR);  // folders are not deleted
    fs::remove(file("pasta"));
  }
}

TEST_F(FtpServerTest, ActiveTransfersGoOnlyToTheClientsOwnAddress) {
  for (const bool eprt : {true, false}) {
    SCOPED_TRACE(eprt ? "EPRT" : "PORT");
    CurlOptions o;
    o.active = true;
    o.eprt = eprt;
    const std::string bytes = pageBytes(150000);
    o.upload = &bytes;
    CurlResult r = curlFtp(url("ativo.jpg"), o);
    ASSERT_EQ(r.code, CURLE_OK) << r.sent;
    EXPECT_NE(r.sent.find(eprt ? "EPRT |1|127.0.0.1|" : "PORT 127,0,0,1,"), std::string::npos) << r.sent;
    o.upload = nullptr;
    EXPECT_EQ(curlFtp(url("ativo.jpg"), o).body, bytes);
  }
  Control c(server_.port());
  c.login();
  // Another address (still loopback, so nothing leaves the machine were the guard missing), or a
  // privileged port of the client's own address: refused, and a transfer then has no data path.
  for (const char* bounce :
       {"PORT 127,0,0,2,195,80", "EPRT |1|127.0.0.2|50000|", "PORT 127,0,0,1,0,25", "EPRT |1|127.0.0.1|25|"})
    EXPECT_EQ(code(c.command(bounce)), "500") << bounce;
  EXPECT_EQ(code(c.command("RETR ativo.jpg")), "425");
  EXPECT_EQ(code(c.command("EPRT |2|::1|50000|")), "522");
  EXPECT_EQ(code(c.command("PORT 1,2,3")), "501");
}

TEST_F(FtpServerTest, NamesWithAFolderPartAreRefusedForEveryFileCommand) {
  writeFileBytes(dir_.file("fora.jpg"), "fora da pasta");
  fs::create_directory(file("sub"));
  writeFileBytes(file("sub/x"), "na subpasta");
  Control c(server_.port());
  c.login();
  for (const std::string verb : {"RETR", "STOR", "APPE", "DELE", "SIZE"}) {
    for (const std::string name : {"../fora.jpg", "sub/x", "/etc/passwd", "..", "sub\\x", ".upload-0"}) {
      EXPECT_EQ(code(c.command(verb + " " + name)), "553") << verb << " " << name;
    }
  }
  // The same through an ordinary client that sends the path as given.
  CurlOptions o;
  o.noCwd = true;
  const std::string bytes = "nunca";
  EXPECT_NE(curlFtp(url("../fora.jpg"), o).code, CURLE_OK);
  EXPECT_NE(curlFtp(url("sub/x"), o).code, CURLE_OK);
  o.upload = &bytes;
  EXPECT_NE(curlFtp(url("../fora.jpg"), o).code, CURLE_OK);
  EXPECT_NE(curlFtp(url("sub/novo"), o).code, CURLE_OK);
  EXPECT_EQ(readFileBytes(dir_.file("fora.jpg")), "fora da pasta");
  EXPECT_EQ(readFileBytes(file("sub/x")), "na subpasta");
  EXPECT_FALSE(fs::exists(file("sub/novo")));
  EXPECT_EQ(ftp::completeFiles(root_), std::vector<std::string>{});
  // CWD is only remembered: a plain name still lands in the server's folder.
  EXPECT_EQ(code(c.command("CWD sub")), "250");
  EXPECT_EQ(c.command("PWD"), "257 \"/sub\" is the current folder.");
  EXPECT_EQ(code(c.command("SIZE x")), "550");
  EXPECT_EQ(code(c.command("CDUP")), "250");
  EXPECT_EQ(c.command("PWD"), "257 \"/\" is the current folder.");
}

TEST_F(FtpServerTest, AHalfWrittenUploadIsNeverAVisibleCompleteFile) {
  const std::string bytes = pageBytes(200000);
  Control c(server_.port());
  c.login();
  const int data = c.passiveData();
  ASSERT_GE(data, 0);
  ASSERT_EQ(code(c.command("STOR chegando.jpg")), "150");
  ASSERT_EQ(::send(data, bytes.data(), bytes.size() / 2, MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size() / 2));
  // Wait until the first half is on disk under the partial name.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  auto partialSize = [&] {
    for (const auto& e : fs::directory_iterator(root_)) return e.file_size();
    return std::uintmax_t{0};
  };
  while (partialSize() < bytes.size() / 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  ASSERT_EQ(partialSize(), bytes.size() / 2);
  EXPECT_TRUE(ftp::completeFiles(root_).empty());
  EXPECT_FALSE(fs::exists(file("chegando.jpg")));
  CurlOptions names;
  names.namesOnly = true;
  EXPECT_EQ(curlFtp(url(), names).body, "");
  EXPECT_NE(curlFtp(url("chegando.jpg")).code, CURLE_OK);

  ASSERT_EQ(::send(data, bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2, MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size() - bytes.size() / 2));
  ::close(data);
  EXPECT_EQ(code(c.line()), "226");
  EXPECT_EQ(ftp::completeFiles(root_), std::vector<std::string>{"chegando.jpg"});
  EXPECT_EQ(readFileBytes(file("chegando.jpg")), bytes);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), {}), 1);
}

TEST_F(FtpServerTest, AStalledUploadIsDroppedAfterTheIdleTimeOut) {
  restart(4, 600ms);
  Control c(server_.port());
  c.login();
  const int data = c.passiveData();
  ASSERT_GE(data, 0);
  ASSERT_EQ(code(c.command("STOR parado.jpg")), "150");
  ASSERT_EQ(::send(data, "meio arquivo", 12, MSG_NOSIGNAL), 12);
  EXPECT_EQ(code(c.line(5s)), "426");
  ::close(data);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), {}), 0);  // no partial file left
}

TEST_F(FtpServerTest, AnIdleControlConnectionIsClosedInBoundedTime) {
  restart(4, 500ms);
  Control c(server_.port());
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(code(c.line()), "220");
  EXPECT_EQ(code(c.line(5s)), "421");
  EXPECT_EQ(c.line(5s), "");  // closed
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_GE(took, 400ms);
  EXPECT_LT(took, 5s);
}

// At the limit an idle session gives way to a newcomer; sessions in a transfer never do, so then
// the newcomer is turned away until one of them ends.
TEST_F(FtpServerTest, ConnectionsAreBoundedAndFreedWhenTheyEnd) {
  restart(2, 10s);
  Control idle(server_.port());
  idle.login();
  auto first = std::make_unique<Control>(server_.port());
  first->login();
  Control second(server_.port());
  EXPECT_EQ(idle.line(2s), "421 Too many connections, closing the connection.");
  second.login();
  int data[2];
  for (int i = 0; i < 2; ++i) {
    Control& c = i == 0 ? *first : second;
    data[i] = c.passiveData();
    ASSERT_GE(data[i], 0);
    ASSERT_EQ(code(c.command("STOR longo-" + std::to_string(i) + ".jpg")), "150");
    ASSERT_EQ(::send(data[i], "parte", 5, MSG_NOSIGNAL), 5);
  }
  {
    Control third(server_.port());
    EXPECT_EQ(third.line(), "421 Too many connections, try again later.");
    EXPECT_EQ(third.line(), "");
  }
  for (const int d : data) ::close(d);
  EXPECT_EQ(code(first->line()), "226");
  EXPECT_EQ(code(second.line()), "226");
  EXPECT_EQ(code(first->command("QUIT")), "221");
  first.reset();
  std::string greeting;
  for (int attempt = 0; attempt < 50 && greeting != "220"; ++attempt) {
    Control again(server_.port());
    greeting = code(again.line());
    if (greeting != "220") std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(greeting, "220");
}

TEST_F(FtpServerTest, StoppingEndsConnectionsDiscardsUploadsAndFreesThePort) {
  Control c(server_.port());
  c.login();
  const int data = c.passiveData();
  ASSERT_GE(data, 0);
  ASSERT_EQ(code(c.command("STOR meio.jpg")), "150");
  ASSERT_EQ(::send(data, "parte", 5, MSG_NOSIGNAL), 5);
  const auto begin = std::chrono::steady_clock::now();
  server_.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
  EXPECT_FALSE(server_.running());
  ::close(data);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), {}), 0);
  EXPECT_NE(code(c.line(2s)), "226");

  // A partial file left by a killed program is cleared at the next start.
  writeFileBytes(file(".upload-0123456789abcdef"), "resto");
  start();
  EXPECT_EQ(std::distance(fs::directory_iterator(root_), {}), 0);
  EXPECT_EQ(curlFtp(url()).code, CURLE_OK);
}

TEST_F(FtpServerTest, SmallCommandsAnswerAsClientsExpect) {
  writeFileBytes(file("p.jpg"), std::string(12345, 'x'));
  Control c(server_.port());
  c.login();
  EXPECT_EQ(c.command("SYST"), "215 WIN32");
  EXPECT_EQ(code(c.command("NOOP")), "200");
  EXPECT_EQ(c.command("SIZE p.jpg"), "213 12345");
  EXPECT_EQ(code(c.command("SIZE falta.jpg")), "550");
  for (const char* ok : {"TYPE I", "TYPE A", "type i", "MODE S", "STRU F"}) EXPECT_EQ(code(c.command(ok)), "200") << ok;
  for (const char* no : {"TYPE E", "MODE B", "STRU R"}) EXPECT_EQ(code(c.command(no)), "504") << no;
  EXPECT_EQ(code(c.command("RNFR p.jpg")), "502");
  EXPECT_EQ(code(c.command("LIST")), "425");  // no data path chosen yet
  EXPECT_EQ(code(c.command("EPSV ALL")), "200");
  EXPECT_EQ(code(c.command("PASV")), "503");
  EXPECT_EQ(code(c.command("EPSV 2")), "522");
  EXPECT_EQ(c.command(std::string(5000, 'A')).substr(0, 3), "500");
  EXPECT_EQ(c.line(), "");  // an over-long line ends the connection
}

// Silent connections that never log in cannot keep the scanner out, even from its own address:
// each new connection at the limit takes the place of the one of its address that has waited
// longest, and the scanner's account logs in and delivers its page at once (long before any login
// deadline).
TEST_F(FtpServerTest, SilentConnectionsDoNotKeepTheScannerOut) {
  restart(8, 5min, [](ftp::ServerSettings& s) {
    s.maxPendingLogins = 4;
    s.maxPendingLoginsPerAddress = 3;
    s.loginTimeout = 60s;
  });
  std::vector<std::unique_ptr<Control>> silent;
  for (int i = 0; i < 8; ++i) {
    silent.push_back(std::make_unique<Control>(server_.port()));
    ASSERT_EQ(code(silent.back()->line()), "220");
  }
  const std::string page = pageBytes(300000);
  CurlOptions o;
  o.upload = &page;
  const auto begin = std::chrono::steady_clock::now();
  const CurlResult r = curlFtp(url("pagina.jpg"), o);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
  ASSERT_EQ(r.code, CURLE_OK) << r.sent;
  EXPECT_EQ(readFileBytes(file("pagina.jpg")), page);
  EXPECT_LT(took, 30s);  // not after a login deadline of the silent ones
  // The ones pushed out heard why; as many as one address may keep waiting for their logins stay.
  int pushedOut = 0;
  for (auto& c : silent) {
    const std::string reply = c->line(200ms);
    if (reply == "timeout") continue;
    EXPECT_EQ(reply, "421 Too many connections waiting to log in, closing the connection.");
    EXPECT_EQ(c->line(), "");
    ++pushedOut;
  }
  EXPECT_EQ(pushedOut, 6);  // 3 of the 8 stayed, and the scanner took the place of one more
  std::cout << "[ figures ] 8 silent connections, then the scanner's account logged in and delivered a " << page.size()
            << "-byte page in " << took.count() << " ms; " << pushedOut << " silent connections were pushed out"
            << std::endl;
}

// A steady flood of silent connections from one address, 200 a second for as long as the scanner
// works, against a scanner on another address that needs 200 ms from the greeting to its login:
// the scanner logs in and delivers its page every time, and what the flood loses is logged at the
// limited rate.
TEST_F(FtpServerTest, AFloodFromOneAddressNeverKeepsTheScannerOut) {
  constexpr int kLogLines = 10;
  restart(8, 10s, [](ftp::ServerSettings& s) {
    s.loginTimeout = 60s;  // the flood is never cleared by the login deadline
    s.refusalLogInterval = 60s;
    s.refusalLogLines = kLogLines;
  });
  const sockaddr_in target = serverAddress(server_.port());
  std::atomic<bool> scannerDone{false};
  int flooded = 0, floodPushedOut = 0;
  std::thread flood([&] {
    std::deque<int> open;
    auto next = std::chrono::steady_clock::now();
    // Bounded: at most a minute of flood, whatever the scanner does.
    for (int i = 0; i < 12000 && !scannerDone; ++i) {
      next += 5ms;
      std::this_thread::sleep_until(next);
      const int fd = socketFrom("127.0.0.1", SOCK_NONBLOCK);
      ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);  // completes in the background
      open.push_back(fd);
      ++flooded;
      // Silent: never a word. Connections the server closed are closed here too.
      for (auto it = open.begin(); it != open.end();) {
        char reply[512];
        const ssize_t got = ::recv(*it, reply, sizeof reply, MSG_DONTWAIT);
        if (got > 0 &&
            std::string(reply, static_cast<std::size_t>(got)).find("421 Too many connections") != std::string::npos)
          ++floodPushedOut;
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || open.size() > 500) {
          ::close(*it);
          it = open.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (const int fd : open) ::close(fd);
  });

  const std::string page = pageBytes(40000);
  int logins = 0, pages = 0;
  std::vector<std::string> failures;
  for (int attempt = 0; attempt < 20; ++attempt) {
    Control scanner(server_.port(), "127.0.0.2");
    std::string reply = scanner.line();
    if (code(reply) == "220") {
      std::this_thread::sleep_for(200ms);  // a slow scanner
      reply = scanner.command(std::string("USER ") + kUser);
      if (code(reply) == "331") reply = scanner.command(std::string("PASS ") + kPassword);
    }
    if (code(reply) != "230") {
      failures.push_back(reply);
      continue;
    }
    ++logins;
    if (code(scanner.store("pagina-" + std::to_string(attempt) + ".jpg", page)) == "226") ++pages;
    scanner.command("QUIT");
  }
  scannerDone = true;
  flood.join();
  server_.stop();  // writes the count of what was not logged line by line
  const auto lines = events();
  std::cout << "[ figures ] the scanner (127.0.0.2, 200 ms to log in) logged in " << logins
            << " times out of 20 and delivered " << pages << " pages during a flood of " << flooded
            << " silent connections at 200 a second from 127.0.0.1; " << floodPushedOut
            << " flood connections heard they were pushed out; " << lines.size() << " log lines" << std::endl;
  EXPECT_EQ(logins, 20) << (failures.empty() ? "" : failures.front());
  EXPECT_EQ(pages, logins);
  EXPECT_GT(floodPushedOut, 0);
  // What was pushed out is logged, a few lines in full and then one count.
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(lines.size(), static_cast<std::size_t>(kLogLines + 1));
  EXPECT_EQ(lines.front(), "conexão sem login de 127.0.0.1 encerrada para dar lugar a uma nova conexão de 127.0.0.1");
  EXPECT_NE(lines.back().find(" ocorrências a mais nos últimos "), std::string::npos) << lines.back();
  for (const std::string& line : lines) EXPECT_EQ(line.find("de 127.0.0.2 encerrada"), std::string::npos) << line;
}

// Sessions that logged in with the right password and then idle, as many as the server takes,
// from one address: the scanner on another address still gets in at once and delivers its page;
// more sessions of the first address replace only that address's own.
TEST_F(FtpServerTest, IdleSessionsOfOneAddressGiveWayToAnother) {
  restart(8, 5min);
  std::vector<std::unique_ptr<Control>> idle;
  for (int i = 0; i < 8; ++i) {
    idle.push_back(std::make_unique<Control>(server_.port(), "127.0.0.1"));
    idle.back()->login();
  }
  Control scanner(server_.port(), "127.0.0.2");
  scanner.login();
  const std::string page = pageBytes(40000);
  EXPECT_EQ(code(scanner.store("pagina.jpg", page)), "226");
  EXPECT_EQ(readFileBytes(file("pagina.jpg")), page);
  // The session idle the longest heard why.
  EXPECT_EQ(idle[0]->line(2s), "421 Too many connections, closing the connection.");
  EXPECT_EQ(idle[0]->line(2s), "");
  std::vector<std::unique_ptr<Control>> more;
  for (std::size_t i = 1; i < 4; ++i) {
    more.push_back(std::make_unique<Control>(server_.port(), "127.0.0.1"));
    more.back()->login();
    EXPECT_EQ(idle[i]->line(2s), "421 Too many connections, closing the connection.");
  }
  EXPECT_EQ(code(scanner.command("NOOP")), "200");
  EXPECT_EQ(code(scanner.store("pagina2.jpg", page)), "226");
  const auto lines = events();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "conexão ociosa de 127.0.0.1 encerrada para dar lugar a uma nova conexão de 127.0.0.2");
}

// A logged-in client's file names reach the log with nothing that could forge a line, clear a
// terminal or cut the line short, and a stream of them is rate-limited like every other line.
TEST_F(FtpServerTest, NetworkTextReachesTheLogCleanedAndAtALimitedRate) {
  restart(4, 10s, [](ftp::ServerSettings& s) {
    s.refusalLogInterval = 60s;
    s.refusalLogLines = 5;
  });
  Control c(server_.port());
  c.login();
  const std::string forged = std::string("DELE a\rFORJADO] - X=> \x1b[2J\x1b]0;t\x07/") + '\0' + "z";
  EXPECT_EQ(code(c.command(forged)), "553");
  for (int i = 0; i < 40; ++i) EXPECT_EQ(code(c.command("DELE ../x" + std::to_string(i) + "\x1b[K")), "553");
  EXPECT_EQ(code(c.command("STOR ../y\rz")), "553");
  server_.stop();
  const auto lines = events();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines.front(), "nome de arquivo recusado: \"a?FORJADO] - X=> ?[2J?]0;t?/?z\" (127.0.0.1)");
  EXPECT_EQ(lines.back().rfind("37 ocorrências a mais", 0), 0u) << lines.back();
  for (const std::string& line : lines)
    for (const char ch : line) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << line;
}

TEST_F(FtpServerTest, TheLoginHasADeadlineThatTalkingDoesNotExtend) {
  restart(4, 10s, [](ftp::ServerSettings& s) { s.loginTimeout = 400ms; });
  Control silent(server_.port()), talking(server_.port()), loggedIn(server_.port());
  ASSERT_EQ(code(silent.line()), "220");
  ASSERT_EQ(code(talking.line()), "220");
  loggedIn.login();
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(code(talking.command("USER " + std::string(kUser))), "331");
  std::string reply;
  for (int i = 0; i < 100 && code(reply) != "421"; ++i) {
    reply = talking.command("NOOP");
    if (code(reply) == "200") std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(reply, "421 Login time-out, closing the connection.");
  EXPECT_GE(std::chrono::steady_clock::now() - begin, 300ms);
  EXPECT_EQ(silent.line(5s), "421 Login time-out, closing the connection.");
  EXPECT_EQ(silent.line(), "");
  // A connection that logged in is held to the idle time-out only, also when it logs in again.
  EXPECT_EQ(code(loggedIn.command("NOOP")), "200");
  EXPECT_EQ(code(loggedIn.command("USER " + std::string(kUser))), "331");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(code(loggedIn.command("PASS " + std::string(kPassword))), "230");
}

// Failed logins slow their address down (as the database server does) and the refusals reach the
// log at a limited rate: a hundred wrong passwords take at least the sum of the delays and leave a
// few lines; the right password right after a slow-down started is refused until it is over.
TEST_F(FtpServerTest, FailedLoginsAreSlowedDownAndLoggedAtALimitedRate) {
  constexpr int kFree = 5;
  constexpr auto kFirst = 10ms, kMax = 40ms;
  restart(8, 10s, [&](ftp::ServerSettings& s) {
    s.failedLoginsBeforeDelay = kFree;
    s.failedLoginDelay = kFirst;
    s.maxFailedLoginDelay = kMax;
    s.refusalLogInterval = 60s;
    s.refusalLogLines = 10;
  });
  std::chrono::milliseconds least{0};
  for (int failure = kFree + 1; failure < 100; ++failure)
    least += std::min<std::chrono::milliseconds>(kFirst * (1 << std::min(failure - kFree - 1, 10)), kMax);
  int wrong = 0, refusedConnections = 0;
  const auto begin = std::chrono::steady_clock::now();
  for (int attempt = 0; attempt < 200000 && wrong < 100; ++attempt) {
    Control c(server_.port());
    const std::string greeting = c.line();
    if (code(greeting) == "421") {
      ++refusedConnections;
      std::this_thread::sleep_for(2ms);
      continue;
    }
    ASSERT_EQ(code(greeting), "220");
    ASSERT_EQ(code(c.command("USER " + std::string(kUser))), "331");
    const std::string answer = c.command("PASS errada-" + std::to_string(wrong));
    if (code(answer) == "421") {
      ++refusedConnections;
      continue;
    }
    ASSERT_EQ(code(answer), "530");
    ++wrong;
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
  ASSERT_EQ(wrong, 100);
  EXPECT_GE(took, least);
  server_.stop();  // writes the count of what was not logged line by line
  const auto lines = events();
  EXPECT_LE(lines.size(), 12u);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find(" ocorrências a mais nos últimos "), std::string::npos) << lines.back();
  std::cout << "[ figures ] 100 wrong passwords took " << took.count() << " ms (the slow-down alone " << least.count()
            << " ms); " << refusedConnections << " connections refused meanwhile; " << lines.size() << " log lines"
            << std::endl;

  // A slow-down long enough to try the right password within it.
  restart(8, 10s, [](ftp::ServerSettings& s) {
    s.failedLoginsBeforeDelay = 2;
    s.failedLoginDelay = 1500ms;
  });
  for (int i = 0; i < 3; ++i) {
    Control c(server_.port());
    ASSERT_EQ(code(c.line()), "220");
    ASSERT_EQ(code(c.command("USER " + std::string(kUser))), "331");
    EXPECT_EQ(code(c.command("PASS errada")), "530");
  }
  const auto slowedDown = std::chrono::steady_clock::now();
  EXPECT_NE(curlFtp(url()).code, CURLE_OK);  // right after: refused without a look at the password
  EXPECT_LT(std::chrono::steady_clock::now() - slowedDown, 1500ms) << "the check came too late to mean anything";
  std::this_thread::sleep_for(1600ms - (std::chrono::steady_clock::now() - slowedDown));
  EXPECT_EQ(curlFtp(url()).code, CURLE_OK);
}

}  // namespace
