#pragma once
// The system's HTTPS client. Every call uses a client of its own (nothing is shared between calls
// or threads): redirects are followed (from an HTTPS address only to HTTPS ones), cookies the server sets are sent back
// within the same call and forgotten afterwards, the server's certificate and host name are always verified, a
// reply with an HTTP status of 400 or more is a failure, and a reply's body has a bound.
//
// Bodies are bytes: callers convert their texts to Windows-1252 (foundation/windows1252.h) on the
// way out and back on the way in.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace web {

// Bytes moved so far; the totals are 0 while unknown.
struct Progress {
  std::uint64_t sent = 0;
  std::uint64_t sendTotal = 0;
  std::uint64_t received = 0;
  std::uint64_t receiveTotal = 0;
};
using ProgressCallback = std::function<void(const Progress&)>;

// Cookies kept across several calls, the way a browser session keeps them (the web login walks
// through several pages that depend on the cookies of the earlier ones). Use from one thread.
class CookieJar {
 public:
  CookieJar();
  ~CookieJar();
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;
  void* share() const { return share_; }

 private:
  void* share_;  // libcurl's share handle for cookies
};

// The most bytes a reply's body may bring unless a call says otherwise: far above any reply of
// the services (texts and pages of some kilobytes), far below what would fill the memory.
inline constexpr std::uint64_t kMaxBodyBytes = 32ull << 20;

struct RequestOptions {
  // Limit for the whole call, in seconds; 0 means no limit.
  int timeoutSeconds = 30;
  // A transfer that moves no byte for this many seconds fails; 0 means no such limit.
  int stallSeconds = 0;
  // The most bytes the reply's body may bring, in memory or into a download's file: a reply that
  // announces more fails at once, one that sends more fails when it gets there.
  std::uint64_t maxBodyBytes = kMaxBodyBytes;
  // Extra header lines, "Name: value" (or "Name:value") each.
  std::vector<std::string> extraHeaders;
  // Called from the calling thread while the transfer runs.
  ProgressCallback progress;
  // Cookies are read from and kept in this jar; without one they last for the call only.
  CookieJar* cookies = nullptr;
  // A reply with an HTTP status of 400 or more is handed back like any other instead of failing
  // (a browser shows such pages too).
  bool errorStatusIsReply = false;
};

struct Reply {
  long status = 0;
  std::string body;         // empty for downloads, whose body goes to the file
  std::string finalUrl;     // the address of the last page, after redirects
  std::string contentType;  // of the last page, as the server sent it
};

// A failed call. code() is libcurl's error number for transport failures (a body beyond its
// limit is CURLE_FILESIZE_EXCEEDED), the HTTP status for replies of 400 and more, and 0 for local
// failures (a file that cannot be read or written).
class WebError : public std::runtime_error {
 public:
  enum class Kind { Transport, Http, Local };
  WebError(Kind kind, int code, const std::string& message) : std::runtime_error(message), kind_(kind), code_(code) {}
  Kind kind() const { return kind_; }
  int code() const { return code_; }

 private:
  Kind kind_;
  int code_;
};

// The common transport failures, told apart for messages to people.
enum class TransportFailure {
  Other,             // any other failure, an HTTP error or a local one
  CannotConnect,     // the connection was refused or the host could not be reached
  TimedOut,          // the call's time limit passed
  NameNotFound,      // the host's (or proxy's) name did not resolve
  Certificate,       // the server's certificate could not be verified or trusted
  SecureConnection,  // the TLS handshake failed for another reason
};
TransportFailure transportFailure(const WebError& error);

struct FormField {
  std::string name;
  std::string value;  // bytes
};

struct FilePart {
  std::string name;      // the form field's name
  std::string path;      // the file sent
  std::string fileName;  // the name the server sees; empty: the file's own name
};

// POSTs the body with the given content type (libcurl's form default when empty).
Reply postForm(const std::string& url, const std::string& body, const std::string& contentType,
               const RequestOptions& options = {});

// POSTs a multipart/form-data body: the fields in the order given, then the file.
Reply postMultipart(const std::string& url, const std::vector<FormField>& fields, const FilePart& file,
                    const RequestOptions& options = {});

// GETs the address.
Reply get(const std::string& url, const RequestOptions& options = {});

// GETs the address into localPath (created or replaced). On failure the partial file is removed.
Reply download(const std::string& url, const std::string& localPath, const RequestOptions& options = {});

// A PEM file of certificate authorities trusted in addition to the system's own (the
// installation's setting; tests point it at a throw-away test authority). Empty: the system's
// authorities only. Applies to every call that starts afterwards, on any thread.
void setExtraCaFile(const std::string& path);
std::string extraCaFile();

// Reads the certificate authorities the calls trust (the system's and the extra file) now, on the
// calling thread, instead of in the first call that needs them: reading the system's bundle takes
// longer than a whole small call. Calls that start meanwhile wait for it.
void prepareAuthorities();

}  // namespace web
