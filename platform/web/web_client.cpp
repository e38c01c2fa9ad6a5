#include "platform/web/web_client.h"

// The library's functions are called through the table below: its checking macros would take
// their names.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/os/system_library.h"

namespace web {

namespace {

// libcurl, opened the first time a call needs it (or when the authorities are read ahead):
// with the libraries it pulls in, it took longer to load than anything else before the program's
// first window.
#define ZALTOR_CURL_FUNCTIONS(F) \
  F(curl_easy_cleanup)           \
  F(curl_easy_getinfo)           \
  F(curl_easy_init)              \
  F(curl_easy_perform)           \
  F(curl_easy_setopt)            \
  F(curl_easy_strerror)          \
  F(curl_global_init)            \
  F(curl_mime_addpart)           \
  F(curl_mime_data)              \
  F(curl_mime_filedata)          \
  F(curl_mime_filename)          \
  F(curl_mime_free)              \
  F(curl_mime_init)              \
  F(curl_mime_name)              \
  F(curl_mime_type)              \
  F(curl_share_cleanup)          \
  F(curl_share_init)             \
  F(curl_share_setopt)           \
  F(curl_slist_append)           \
  F(curl_slist_free_all)
ZALTOR_SYSTEM_LIBRARY(Curl, api, "libcurl.so.4", ZALTOR_CURL_FUNCTIONS)

// The library, or a local failure that says why it cannot be had.
const Curl& loadedApi() {
  const Curl& c = api();
  if (!c.error.empty()) throw WebError(WebError::Kind::Local, 0, "cannot start the HTTPS client: " + c.error);
  return c;
}

std::mutex caMutex;
std::string caFile;

void initialiseCurlOnce() {
  loadedApi();
  static std::once_flag once;
  std::call_once(once, [] { api().curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* h) const { api().curl_easy_cleanup(h); }
  void operator()(curl_slist* l) const { api().curl_slist_free_all(l); }
  void operator()(curl_mime* m) const { api().curl_mime_free(m); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// The certificate authorities every call trusts: the system's own (the bundle and the folder
// libcurl was built to read) and the installation's extra file. libcurl would read the system's
// bundle, some hundred and fifty certificates, for every call, which took longer than the rest
// of a small call; they are read once here, and again only when one of the files changes. The
// calls' TLS contexts share the store (OpenSSL counts its users and only reads it).
class Authorities {
 public:
  // The store for that extra file (may be empty), one reference for the caller; null when a
  // file cannot be read.
  X509_STORE* get(const std::string& extra) {
    std::lock_guard lock(mutex_);
    const Key key{stamp(systemBundle()), stamp(extra), extra};
    if (!store_ || key != key_) {
      X509_STORE* fresh = build(extra);
      if (!fresh) return nullptr;
      if (store_) X509_STORE_free(store_);
      store_ = fresh;
      key_ = key;
    }
    X509_STORE_up_ref(store_);
    return store_;
  }

 private:
  struct Key {
    std::string system, extraStamp, extra;
    bool operator!=(const Key& o) const { return system != o.system || extraStamp != o.extraStamp || extra != o.extra; }
  };

  // libcurl's own defaults, as it reports them.
  static std::string defaultPath(CURLINFO what) {
    if (!api().error.empty()) return {};
    CurlPtr<CURL> probe(api().curl_easy_init());
    char* path = nullptr;
    if (probe) api().curl_easy_getinfo(probe.get(), what, &path);
    return path ? path : "";
  }
  static const std::string& systemBundle() {
    static const std::string path = defaultPath(CURLINFO_CAINFO);
    return path;
  }
  static const std::string& systemFolder() {
    static const std::string path = defaultPath(CURLINFO_CAPATH);
    return path;
  }
  // Size and time of change: a file replaced meanwhile is read again.
  static std::string stamp(const std::string& file) {
    std::error_code ec;
    if (file.empty()) return {};
    const auto size = std::filesystem::file_size(file, ec);
    const auto time = std::filesystem::last_write_time(file, ec);
    return ec ? std::string("?") : std::to_string(size) + "/" + std::to_string(time.time_since_epoch().count());
  }

  static X509_STORE* build(const std::string& extra) {
    X509_STORE* store = X509_STORE_new();
    if (!store) return nullptr;
    bool ok = true;
    if (!systemBundle().empty()) ok = X509_STORE_load_file(store, systemBundle().c_str()) == 1;
    if (ok && !systemFolder().empty()) ok = X509_STORE_load_path(store, systemFolder().c_str()) == 1;
    if (ok && !extra.empty()) ok = X509_STORE_load_file(store, extra.c_str()) == 1;
    // The checks libcurl asks of its own store: trusted certificates first, and a chain may end
    // at any trusted certificate.
    if (ok) ok = X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN) == 1;
    if (!ok) {
      X509_STORE_free(store);
      return nullptr;
    }
    return store;
  }

  std::mutex mutex_;
  X509_STORE* store_ = nullptr;
  Key key_;
};

Authorities& authorities() {
  static Authorities* shared = new Authorities;  // calls may run until the very end of the process
  return *shared;
}

// Gives a call's TLS context the shared store of authorities.
CURLcode useSharedAuthorities(CURL*, void* sslCtx, void* extra) {
  X509_STORE* store = authorities().get(*static_cast<const std::string*>(extra));
  if (!store) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslCtx), store);  // takes the reference
  return CURLE_OK;
}

bool startsOnHttps(const std::string& url) {
  static constexpr char kScheme[] = "https://";
  if (url.size() < sizeof kScheme - 1) return false;
  for (std::size_t i = 0; i + 1 < sizeof kScheme; ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
  return true;
}

int reportProgress(void* callback, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
  Progress p;
  p.sent = static_cast<std::uint64_t>(ulNow);
  p.sendTotal = static_cast<std::uint64_t>(ulTotal);
  p.received = static_cast<std::uint64_t>(dlNow);
  p.receiveTotal = static_cast<std::uint64_t>(dlTotal);
  try {
    (*static_cast<const ProgressCallback*>(callback))(p);
    return 0;
  } catch (...) {
    return 1;  // an exception must not cross libcurl: end the transfer instead
  }
}

// The connection's socket, closed in every program this one starts (libcurl's own is not).
curl_socket_t openSocketClosedOnExec(void*, curlsocktype, curl_sockaddr* address) {
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

// One call's client: created per request, freed when it goes out of scope.
class Call {
 public:
  Call(const std::string& url, const RequestOptions& options) : options_(options) {
    initialiseCurlOnce();
    handle_.reset(api().curl_easy_init());
    if (!handle_) throw WebError(WebError::Kind::Local, 0, "cannot create the HTTPS client");
    {
      std::lock_guard lock(caMutex);
      extraCa_ = caFile;
    }
    CURL* h = handle_.get();
    errorText_[0] = '\0';
    api().curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    api().curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText_);
    api().curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    api().curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, openSocketClosedOnExec);
    api().curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A call that starts on HTTPS stays on it: a redirect to plain HTTP would let anyone on the way
    // read what is sent and hand over another reply or file.
    api().curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, startsOnHttps(url) ? "https" : "http,https");
    api().curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    api().curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
    api().curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing read or kept
    if (options.cookies) api().curl_easy_setopt(h, CURLOPT_SHARE, options.cookies->share());
    api().curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    api().curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // The authorities come from the shared store, not from files libcurl reads for this call.
    api().curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    api().curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    api().curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, useSharedAuthorities);
    api().curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &extraCa_);
    api().curl_easy_setopt(h, CURLOPT_TIMEOUT,
                           static_cast<long>(options.timeoutSeconds > 0 ? options.timeoutSeconds : 0));
    // A reply that announces a longer body is refused before it comes; receive() holds the rest.
    api().curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                           static_cast<curl_off_t>(std::min<std::uint64_t>(options.maxBodyBytes, INT64_MAX)));
    api().curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, receive);
    api().curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    if (options.stallSeconds > 0) {
      api().curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
      api().curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stallSeconds));
    }
    if (options_.progress) {
      api().curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
      api().curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, reportProgress);
      api().curl_easy_setopt(h, CURLOPT_XFERINFODATA, &options_.progress);
    }
    // Servers of this kind do not answer "100 Continue"; waiting for it only delays uploads.
    addHeader("Expect:");
    for (const auto& line : options.extraHeaders) addHeader(line);
  }

  CURL* handle() { return handle_.get(); }

  void addHeader(const std::string& line) {
    curl_slist* grown = api().curl_slist_append(headers_.get(), line.c_str());
    if (!grown) throw WebError(WebError::Kind::Local, 0, "out of memory");
    (void)headers_.release();
    headers_.reset(grown);
  }

  void bodyTo(std::string& target) { text_ = &target; }
  void bodyTo(FILE* file) { file_ = file; }

  // Runs the request; throws WebError on a transport failure or an HTTP status of 400 or more.
  Reply perform() {
    api().curl_easy_setopt(handle(), CURLOPT_HTTPHEADER, headers_.get());
    CURLcode rc = api().curl_easy_perform(handle());
    if (rc == CURLE_FILESIZE_EXCEEDED || (rc == CURLE_WRITE_ERROR && tooLarge_))
      throw WebError(WebError::Kind::Transport, CURLE_FILESIZE_EXCEEDED,
                     "reply larger than " + std::to_string(options_.maxBodyBytes) + " bytes");
    if (rc != CURLE_OK) {
      std::string message = errorText_[0] ? errorText_ : api().curl_easy_strerror(rc);
      throw WebError(WebError::Kind::Transport, static_cast<int>(rc), message);
    }
    Reply reply;
    api().curl_easy_getinfo(handle(), CURLINFO_RESPONSE_CODE, &reply.status);
    char* finalUrl = nullptr;
    api().curl_easy_getinfo(handle(), CURLINFO_EFFECTIVE_URL, &finalUrl);
    if (finalUrl) reply.finalUrl = finalUrl;
    char* contentType = nullptr;
    api().curl_easy_getinfo(handle(), CURLINFO_CONTENT_TYPE, &contentType);
    if (contentType) reply.contentType = contentType;
    if (reply.status >= 400 && !options_.errorStatusIsReply)
      throw WebError(WebError::Kind::Http, static_cast<int>(reply.status),
                     "HTTP error " + std::to_string(reply.status));
    return reply;
  }

 private:
  // The body as it arrives, up to its limit, into the string or the file.
  static size_t receive(char* data, size_t size, size_t count, void* self) {
    Call& call = *static_cast<Call*>(self);
    const size_t n = size * count;
    if (n > call.options_.maxBodyBytes - call.received_) {
      call.tooLarge_ = true;
      return 0;  // libcurl ends the transfer
    }
    call.received_ += n;
    if (call.text_) {
      call.text_->append(data, n);
      return n;
    }
    return call.file_ ? std::fwrite(data, 1, n, call.file_) : n;
  }

  RequestOptions options_;
  std::string* text_ = nullptr;
  FILE* file_ = nullptr;
  std::uint64_t received_ = 0;
  bool tooLarge_ = false;
  std::string extraCa_;
  CurlPtr<CURL> handle_;
  CurlPtr<curl_slist> headers_;
  char errorText_[CURL_ERROR_SIZE];
};

}  // namespace

CookieJar::CookieJar() : share_(nullptr) {
  initialiseCurlOnce();
  CURLSH* share = api().curl_share_init();
  if (!share) throw WebError(WebError::Kind::Local, 0, "cannot create the cookie store");
  api().curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  share_ = share;
}

CookieJar::~CookieJar() { api().curl_share_cleanup(static_cast<CURLSH*>(share_)); }

TransportFailure transportFailure(const WebError& error) {
  if (error.kind() != WebError::Kind::Transport) return TransportFailure::Other;
  switch (static_cast<CURLcode>(error.code())) {
    case CURLE_COULDNT_CONNECT:
      return TransportFailure::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return TransportFailure::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return TransportFailure::NameNotFound;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return TransportFailure::Certificate;
    case CURLE_SSL_CONNECT_ERROR:
      return TransportFailure::SecureConnection;
    default:
      return TransportFailure::Other;
  }
}

void setExtraCaFile(const std::string& path) {
  std::lock_guard lock(caMutex);
  caFile = path;
}

std::string extraCaFile() {
  std::lock_guard lock(caMutex);
  return caFile;
}

void prepareAuthorities() {
  if (X509_STORE* store = authorities().get(extraCaFile())) X509_STORE_free(store);
}

Reply postForm(const std::string& url, const std::string& body, const std::string& contentType,
               const RequestOptions& options) {
  Call call(url, options);
  if (!contentType.empty()) call.addHeader("Content-Type: " + contentType);
  api().curl_easy_setopt(call.handle(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  api().curl_easy_setopt(call.handle(), CURLOPT_POSTFIELDS, body.data());
  std::string received;
  call.bodyTo(received);
  Reply reply = call.perform();
  reply.body = std::move(received);
  return reply;
}

Reply postMultipart(const std::string& url, const std::vector<FormField>& fields, const FilePart& file,
                    const RequestOptions& options) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file.path, ec))
    throw WebError(WebError::Kind::Local, 0, "cannot read the file " + file.path);
  Call call(url, options);
  CurlPtr<curl_mime> mime(api().curl_mime_init(call.handle()));
  for (const auto& field : fields) {
    curl_mimepart* part = api().curl_mime_addpart(mime.get());
    api().curl_mime_name(part, field.name.c_str());
    api().curl_mime_data(part, field.value.data(), field.value.size());
  }
  curl_mimepart* part = api().curl_mime_addpart(mime.get());
  api().curl_mime_name(part, file.name.c_str());
  if (api().curl_mime_filedata(part, file.path.c_str()) != CURLE_OK)
    throw WebError(WebError::Kind::Local, 0, "cannot read the file " + file.path);
  if (!file.fileName.empty()) api().curl_mime_filename(part, file.fileName.c_str());
  api().curl_mime_type(part, "application/octet-stream");
  api().curl_easy_setopt(call.handle(), CURLOPT_MIMEPOST, mime.get());
  std::string received;
  call.bodyTo(received);
  Reply reply = call.perform();
  reply.body = std::move(received);
  return reply;
}

Reply get(const std::string& url, const RequestOptions& options) {
  Call call(url, options);
  std::string received;
  call.bodyTo(received);
  Reply reply = call.perform();
  reply.body = std::move(received);
  return reply;
}

Reply download(const std::string& url, const std::string& localPath, const RequestOptions& options) {
  Call call(url, options);
  std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(localPath.c_str(), "wbe"), std::fclose);
  if (!out) throw WebError(WebError::Kind::Local, 0, "cannot write the file " + localPath);
  call.bodyTo(out.get());
  try {
    Reply reply = call.perform();
    if (std::fclose(out.release()) != 0) throw WebError(WebError::Kind::Local, 0, "cannot write the file " + localPath);
    return reply;
  } catch (...) {
    out.reset();
    std::remove(localPath.c_str());
    throw;
  }
}

}  // namespace web
