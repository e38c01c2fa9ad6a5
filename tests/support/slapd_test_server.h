/*
 * Prepares a folder with certificates, schema, entries and configuration, loads the entries with
 * slapadd, then starts slapd and waits until both ports accept connections. Each program is a
 * forked child writing to one log in that folder, which supplies the text of the errors thrown.
 * The process id is kept only once the server answers, so a positive value means there is a child
 * to stop.
 */
#pragma once
// A private directory server for a test: slapd on free loopback ports (ldap:// with StartTLS and
// ldaps://), with certificates from a throw-away test authority, a small schema of the test's own
// and the entries the test gives, loaded before the start. Stopped and removed with the object.
// Tests that include this link zaltor_archive_service (for the certificates).
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/archive-service/test_certificates.h"

class SlapdTestServer {
 public:
  // suffix: the directory's base ("dc=corp,dc=example"); schema: extra slapd.conf schema lines;
  // ldif: the entries, the base entry first.
  SlapdTestServer(const std::string& suffix, const std::string& schema, const std::string& ldif)
      : certificates_(archive_service::generateTestCertificates(dir_.path().string())) {
    writeFileBytes(dir_.file("teste.schema"), schema);
    writeFileBytes(dir_.file("dados.ldif"), ldif);
    std::filesystem::create_directory(dir_.path() / "db");
    writeFileBytes(dir_.file("slapd.conf"), configuration(suffix));
    // slapadd writes straight into the database folder, so it has to finish before slapd opens the
    // same files.
    run({"/usr/sbin/slapadd", "-f", dir_.file("slapd.conf"), "-l", dir_.file("dados.ldif"), "-q"}, "slapadd");
    // A port drawn free can be taken before slapd binds it: try a few draws.
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) start();
    if (pid_ <= 0) throw std::runtime_error("slapd did not start: " + readLog());
  }

  ~SlapdTestServer() { stop(); }
  SlapdTestServer(const SlapdTestServer&) = delete;
  SlapdTestServer& operator=(const SlapdTestServer&) = delete;

  std::string ldapUrl() const { return "ldap://127.0.0.1:" + std::to_string(ldapPort_); }
  std::string ldapsUrl() const { return "ldaps://127.0.0.1:" + std::to_string(ldapsPort_); }
  const archive_service::TestCertificates& certificates() const { return certificates_; }
  const TempDir& dir() const { return dir_; }

  // Asks with SIGTERM first, so that slapd can close its database, and kills it after five
  // seconds. Resetting pid_ makes a second call harmless, as when a test stops the server itself
  // and the destructor follows.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!waitFor(pid_, std::chrono::seconds(5))) {
      ::kill(pid_, SIGKILL);
      waitFor(pid_, std::chrono::seconds(5));
    }
    pid_ = -1;
  }

 private:
  // The access rules let an anonymous client use userPassword only to authenticate, and let only
  // authenticated users read the other attributes.
  std::string configuration(const std::string& suffix) const {
    const std::string d = dir_.path().string();
    return "include /etc/ldap/schema/core.schema\n"
           "include /etc/ldap/schema/cosine.schema\n"
           "include /etc/ldap/schema/inetorgperson.schema\n"
           "include " +
           d +
           "/teste.schema\n"
           "pidfile " +
           d +
           "/slapd.pid\n"
           "modulepath /usr/lib/ldap\n"
           "moduleload back_mdb\n"
           "TLSCACertificateFile " +
           certificates_.caFile +
           "\n"
           "TLSCertificateFile " +
           certificates_.certificateFile +
           "\n"
           "TLSCertificateKeyFile " +
           certificates_.keyFile +
           "\n"
           "database mdb\n"
           "maxsize 10485760\n"
           "suffix \"" +
           suffix +
           "\"\n"
           "directory " +
           d +
           "/db\n"
           "access to attrs=userPassword by anonymous auth by * none\n"
           "access to * by users read by * none\n";
  }

  // Binds to port 0, which makes the system choose a free port, and reads the choice back with
  // getsockname. The socket is closed before returning, so the port is only probably free when
  // slapd binds it.
  static int freePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      if (s >= 0) ::close(s);
      throw std::runtime_error("no free port");
    }
    ::close(s);
    return ntohs(a.sin_port);
  }

  // A completed connection is the sign that slapd listens on the port; nothing is sent over it.
  static bool accepts(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (s >= 0) ::close(s);
    return ok;
  }

  // Waits for the child to end, at most limit; true when it ended.
  static bool waitFor(pid_t pid, std::chrono::milliseconds limit, int* exitStatus = nullptr) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      // A match also reaps the child, so its pid must not be waited for or signalled afterwards.
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        if (exitStatus) *exitStatus = status;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Starts args[0], a full path since execv does not search PATH, with output and errors appended
  // to the log. Answers the child's pid, or -1 when fork fails; a program that cannot be executed
  // shows up later as exit status 127.
  pid_t spawn(const std::vector<std::string>& args) const {
    // The pointers refer to the strings in args, which outlive the exec; execv needs the closing
    // null pointer.
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string log = dir_.file("slapd.log");
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }

  // Runs a program to its end and throws unless it exits with 0 within 30 seconds; one that
  // overruns is killed and reaped first.
  void run(const std::vector<std::string>& args, const char* what) const {
    const pid_t pid = spawn(args);
    int status = 0;
    if (pid < 0) throw std::runtime_error(std::string(what) + " could not be started");
    if (!waitFor(pid, std::chrono::seconds(30), &status)) {
      ::kill(pid, SIGKILL);
      waitFor(pid, std::chrono::seconds(5));
      throw std::runtime_error(std::string(what) + " did not finish");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error(std::string(what) + " failed: " + readLog());
  }

  // Makes one attempt on freshly drawn ports. On failure pid_ stays unset, which is what the
  // constructor's loop tests before trying again.
  void start() {
    ldapPort_ = freePort();
    ldapsPort_ = freePort();
    const std::string urls = ldapUrl() + "/ " + ldapsUrl() + "/";
    // With -d slapd stays in the foreground, so the forked pid remains the server's; if it
    // detached, the waitpid below would take that for a failed start.
    const pid_t pid = spawn({"/usr/sbin/slapd", "-d", "0", "-f", dir_.file("slapd.conf"), "-h", urls});
    if (pid < 0) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) return;  // it ended: the ports were taken, or worse
      if (accepts(ldapPort_) && accepts(ldapsPort_)) {
        pid_ = pid;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    waitFor(pid, std::chrono::seconds(5));
  }

  // Answers an empty text when the log cannot be read, so that the error being built around it is
  // still the one thrown.
  std::string readLog() const {
    try {
      return readFileBytes(dir_.file("slapd.log"));
    } catch (...) {
      return {};
    }
  }

  // Declared before certificates_, whose initializer already needs the folder.
  TempDir dir_;
  archive_service::TestCertificates certificates_;
  pid_t pid_ = -1;
  int ldapPort_ = 0;
  int ldapsPort_ = 0;
};
