#pragma once
// A private print server for tests: cupsd with its own configuration in a temporary folder,
// listening on a free port of 127.0.0.1, with the queues the test names. CUPS_SERVER points at it
// while the object lives; the server is stopped when the object goes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

// A server started by root runs its filters as an unprivileged user; on a machine whose folders
// above the filters are closed to others (some bare build roots close "/" itself) no job can get
// through its filters, so the tests that print whole jobs have nothing to check there.
inline bool FiltrosCupsAlcancaveis() {
  if (geteuid() != 0) return true;
  for (const char* pasta : {"/", "/usr", "/usr/lib", "/usr/lib/cups", "/usr/lib/cups/filter"}) {
    struct stat st {};
    if (::stat(pasta, &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

class CupsdTestServer {
 public:
  // queues: jobs are discarded. fileQueues: each job's document lands unchanged in the queue's
  // output file (outputOf), through a description whose one filter passes it through.
  explicit CupsdTestServer(const std::vector<std::string>& queues, const std::vector<std::string>& fileQueues = {}) {
    port_ = FreePort();
    const std::string root = dir_.path().string();
    for (const char* sub : {"spool", "cache", "state", "tmp", "log", "ppd", "out"})
      std::filesystem::create_directories(dir_.path() / sub);
    writeFileBytes(dir_.file("cupsd.conf"),
                   "Listen 127.0.0.1:" + std::to_string(port_) +
                       "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    std::string files = "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nCacheDir " + root +
                        "/cache\nStateDir " + root + "/state\nTempDir " + root + "/tmp\nErrorLog " + root +
                        "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " + root +
                        "/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n";
    if (geteuid() != 0) {
      // An unprivileged server runs as the user running the tests.
      files += "User " + std::string(getpwuid(geteuid())->pw_name) + "\nGroup " +
               std::string(getgrgid(getegid())->gr_name) + "\n";
    }
    writeFileBytes(dir_.file("cups-files.conf"), files);
    std::string printers;
    for (const auto& q : queues)
      printers += "<Printer " + q + ">\nState Idle\nAccepting Yes\nDeviceURI file:///dev/null\n</Printer>\n";
    for (const auto& q : fileQueues) {
      writeFileBytes(outputOf(q), "");
      chmod(outputOf(q).c_str(), 0666);
      printers += "<Printer " + q + ">\nState Idle\nAccepting Yes\nDeviceURI file://" + outputOf(q) + "\n</Printer>\n";
      writeFileBytes(dir_.file("ppd/" + q + ".ppd"),
                     "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
                     "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TESTE.PPD\"\n*Manufacturer: \"Teste\"\n"
                     "*Product: \"(Teste)\"\n*ModelName: \"Teste\"\n*ShortNickName: \"Teste\"\n*NickName: \"Teste\"\n"
                     "*PSVersion: \"(3010.000) 0\"\n*ColorDevice: False\n"
                     "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 gziptoany\"\n"
                     "*OpenUI *PageSize/Page Size: PickOne\n*DefaultPageSize: A4\n"
                     "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                     "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
                     "*PaperDimension A4: \"595 842\"\n");
    }
    writeFileBytes(dir_.file("printers.conf"), printers);
    chmod(dir_.file("printers.conf").c_str(), 0600);

    pid_ = fork();
    if (pid_ == 0) {
      const int log = open(dir_.file("log/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
      }
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", dir_.file("cupsd.conf").c_str(), "-s",
            dir_.file("cups-files.conf").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("cannot start cupsd");
    // Bounded wait until the server answers on its port.
    for (int i = 0; i < 200 && !Answers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!Answers()) {
      Stop();
      throw std::runtime_error("cupsd did not start; see " + dir_.file("log/error_log"));
    }
    const std::string server = "127.0.0.1:" + std::to_string(port_);
    setenv("CUPS_SERVER", server.c_str(), 1);
  }
  ~CupsdTestServer() {
    unsetenv("CUPS_SERVER");
    Stop();
  }
  CupsdTestServer(const CupsdTestServer&) = delete;
  CupsdTestServer& operator=(const CupsdTestServer&) = delete;

  int port() const { return port_; }
  // What the jobs of a file queue wrote.
  std::string outputOf(const std::string& queue) const { return dir_.file("out/" + queue); }
  std::string errorLog() const { return readFileBytes(dir_.file("log/error_log")); }

 private:
  static int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      close(s);
      throw std::runtime_error("no free port");
    }
    close(s);
    return ntohs(a.sin_port);
  }
  bool Answers() const {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port_);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  TempDir dir_;
  int port_ = 0;
  pid_t pid_ = -1;
};
