/*
 * Runs an HTTPS server on the loopback address that records each request and answers it from
 * rules, a files folder or a script. Impl::handle is the path of every request: readRequest turns
 * it into fields and files, record stores it, answer picks the reply, recordAnswered appends the
 * JSON line, and then the reply is delayed, streamed or sent whole. Handlers may run at the same
 * time, so rules, script and stored requests share one mutex, while a second mutex and a condition
 * variable let stop() cut waits short. Text is UTF-8 inside and Windows-1252 on the wire.
 */
#include "tools/archive-service/archive_service.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <mutex>
#include <thread>

#include "foundation/windows1252.h"
#include "platform/web/form_encoding.h"
#include "tools/archive-service/package_reception.h"

namespace archive_service {

// With duplicate names the first one wins. The pointer leads into fields, so it is lost when that
// vector changes.
const ReceivedField* ReceivedRequest::field(const std::string& name) const {
  for (const auto& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// A missing field and an empty one both give ""; call field() to tell them apart.
std::string ReceivedRequest::value(const std::string& name) const {
  const ReceivedField* f = field(name);
  return f ? f->value : std::string();
}

std::string ReceivedRequest::header(const std::string& name) const {
  // Header names compare without regard to case. The four-iterator form of std::equal also returns
  // false for different lengths, so a prefix does not match.
  auto same = [](const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
  };
  for (const auto& [key, value] : headers)
    if (same(key, name)) return value;
  return {};
}

namespace {

// "a=1&b=x%26y" -> fields, in order; names and values read as Windows-1252.
void addFormFields(std::string_view text, std::vector<ReceivedField>& fields) {
  std::size_t start = 0;
  // The loop ends because start moves past the size: for "a=1" end is 3 and start becomes 4. With
  // "a=1&" start equals the size once, and the empty pair is skipped.
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view pair = text.substr(start, end - start);
    if (!pair.empty()) {
      // Splits at the first "=", so "a=b=c" has the value "b=c". Without "=" the whole pair is the
      // name and the value is empty.
      std::size_t eq = pair.find('=');
      std::string_view name = pair.substr(0, eq);
      std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
      // Decoding comes after the splitting, so an encoded "&" or "=" stays part of its name or
      // value.
      fields.push_back({windows1252ToUtf8(web::percentDecode(name)), windows1252ToUtf8(web::percentDecode(value))});
    }
    start = end + 1;
  }
}

// Passwords sent by the station stay out of the record file.
bool isSecretField(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Matches anywhere in the lowered name, so "novaSenha" is masked as well.
  return lower.find("password") != std::string::npos || lower.find("senha") != std::string::npos;
}

// The protocol number a reception reply gives ("...enviook" + digits), or "".
std::string protocolOf(const std::string& replyBody) {
  const std::size_t at = replyBody.find("enviook");
  if (at == std::string::npos) return {};
  // Skips the 7 letters of "enviook" and then takes digits: "enviook123;" gives "123". Without a
  // digit right after the word the result is empty, and no protocol is recorded.
  std::size_t end = at + 7;
  while (end < replyBody.size() && std::isdigit(static_cast<unsigned char>(replyBody[end]))) ++end;
  return replyBody.substr(at + 7, end - at - 7);
}

// File contents are reduced to size and MD5, and the raw body is left out, so the line stays small
// whatever was uploaded.
std::string recordLine(const ReceivedRequest& request, const ServiceReply& reply) {
  QJsonObject line;
  line["endpoint"] = QString::fromStdString(request.endpoint);
  line["method"] = QString::fromStdString(request.method);
  line["path"] = QString::fromStdString(request.path);
  QJsonArray fields;
  for (const auto& f : request.fields)
    fields.append(QJsonObject{{"name", QString::fromStdString(f.name)},
                              {"value", isSecretField(f.name) ? QString("***") : QString::fromStdString(f.value)}});
  line["fields"] = fields;
  QJsonArray files;
  for (const auto& f : request.files)
    files.append(QJsonObject{{"field", QString::fromStdString(f.field)},
                             {"fileName", QString::fromStdString(f.fileName)},
                             {"size", static_cast<qint64>(f.content.size())},
                             {"md5", QString::fromStdString(md5Hex(f.content))}});
  line["files"] = files;
  if (const std::string protocol = protocolOf(reply.body); !protocol.empty())
    line["protocol"] = QString::fromStdString(protocol);
  // Compact JSON escapes line breaks inside values, so one request is exactly one line.
  // highestRecordedProtocol depends on that when it reads line by line.
  return QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

// A plain file name inside the files folder: no folders, no way out of it.
bool plainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

struct ArchiveService::Impl {
  ServiceConfig config;
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;  // guards everything below
  std::vector<ReplyRule> rules;
  ReplyScript script;
  std::vector<ReceivedRequest> received;
  // Atomic because takeProtocol() increments it without the mutex.
  std::atomic<long> nextProtocol{1};

  // Guards stopping. Delayed and streamed replies wait on it, apart from the mutex above, so a
  // wait does not hold up requests that need the rules or the script.
  std::mutex stopMutex;
  std::condition_variable stopSignal;
  bool stopping = false;

  // The reader is null for GET, and then the result has the query fields but no body. For POST the
  // body arrives through the reader and has to be drawn from it here.
  ReceivedRequest readRequest(const httplib::Request& req, const httplib::ContentReader* reader) {
    ReceivedRequest r;
    r.method = req.method;
    r.path = req.path;
    // Leading slashes are skipped, so "//consulta/x" and "/consulta" both give the endpoint
    // "consulta".
    std::size_t first = req.path.find_first_not_of('/');
    std::string segments = first == std::string::npos ? std::string() : req.path.substr(first);
    r.endpoint = segments.substr(0, segments.find('/'));
    r.contentType = req.get_header_value("Content-Type");
    for (const auto& [key, value] : req.headers) r.headers.emplace_back(key, value);
    std::size_t query = req.target.find('?');
    // Query fields go in before body fields, so field() returns the query's value when both carry
    // the same name.
    if (query != std::string::npos) addFormFields(std::string_view(req.target).substr(query + 1), r.fields);
    if (!reader) return r;
    if (req.is_multipart_form_data()) {
      std::vector<httplib::MultipartFormData> parts;
      (*reader)(
          [&](const httplib::MultipartFormData& part) {
            // The first callback opens a part and the second delivers its content in pieces, which
            // therefore belong to the last part opened.
            parts.push_back(part);
            return true;
          },
          [&](const char* data, size_t length) {
            parts.back().content.append(data, length);
            return true;
          });
      for (auto& part : parts) {
        // A part without a file name is a text field and is converted to UTF-8. A file keeps its
        // bytes as received, so the recorded size and MD5 are those of the upload.
        if (part.filename.empty())
          r.fields.push_back({part.name, windows1252ToUtf8(part.content)});
        else
          r.files.push_back({part.name, part.filename, std::move(part.content)});
      }
    } else {
      (*reader)([&](const char* data, size_t length) {
        r.body.append(data, length);
        return true;
      });
      // A prefix test, so a content type followed by "; charset=..." still counts as a form.
      if (r.contentType.rfind("application/x-www-form-urlencoded", 0) == 0) addFormFields(r.body, r.fields);
    }
    return r;
  }

  ServiceReply answer(const ReceivedRequest& request) {
    std::vector<ReplyRule> ruleCopy;
    {
      std::lock_guard lock(mutex);
      // The rules run on a copy, outside the lock. A rule that calls received() or addRule() would
      // otherwise block on a mutex its own thread already holds.
      ruleCopy = rules;
    }
    for (const auto& rule : ruleCopy)
      if (auto reply = rule(request)) return *reply;

    if (request.endpoint == "arquivos" && request.method == "GET" && !config.filesFolder.empty()) {
      const std::string prefix = "/arquivos/";
      // The endpoint ignores extra leading slashes but this prefix does not: "//arquivos/a" gives
      // an empty name and so a 404.
      std::string name = request.path.rfind(prefix, 0) == 0 ? request.path.substr(prefix.size()) : std::string();
      if (!plainFileName(name)) return ServiceReply::text("arquivo não encontrado", 404);
      std::ifstream in(config.filesFolder + "/" + name, std::ios::binary);
      if (!in) return ServiceReply::text("arquivo não encontrado", 404);
      ServiceReply reply;
      reply.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // Keeps handle() from converting the file's content to Windows-1252.
      reply.bodyIsBytes = true;
      reply.contentType = "application/octet-stream";
      return reply;
    }

    // The lock stays held while rule is in use, because it points into script and setScript()
    // could replace that.
    std::lock_guard lock(mutex);
    if (const ScriptRule* rule = script.match(request)) {
      ServiceReply reply = ServiceReply::text(rule->body, rule->status);
      // Replaces one placeholder per turn, so each takes its own number: with 7 next,
      // "{protocolo}-{protocolo}" becomes "7-8".
      for (std::size_t at; (at = reply.body.find("{protocolo}")) != std::string::npos;)
        reply.body.replace(at, 11, std::to_string(nextProtocol++));  // under the mutex: one number a use
      for (std::size_t at; (at = reply.body.find("{agora}")) != std::string::npos;)
        reply.body.replace(at, 7, localTimeText());
      return reply;
    }
    return ServiceReply::text(kNoReplyText);
  }

  void record(const ReceivedRequest& request) {
    std::lock_guard lock(mutex);
    received.push_back(request);
  }

  // Runs after answer() because the protocol number is taken from the reply. The lock keeps lines
  // of simultaneous requests from mixing, and append mode keeps what earlier runs wrote.
  void recordAnswered(const ReceivedRequest& request, const ServiceReply& reply) {
    if (config.recordFile.empty()) return;
    std::lock_guard lock(mutex);
    std::ofstream out(config.recordFile, std::ios::binary | std::ios::app);
    out << recordLine(request, reply);
  }

  // Requests being answered right now, and the most there ever were at once.
  std::atomic<int> inFlight{0};
  std::atomic<int> mostInFlight{0};

  struct InFlight {
    Impl& d;
    explicit InFlight(Impl& impl) : d(impl) {
      const int now = ++d.inFlight;
      int most = d.mostInFlight.load();
      // A failed exchange reloads most. With now 3 and most 2, if another thread stores 4 first,
      // most becomes 4 and the loop ends without lowering the record.
      while (now > most && !d.mostInFlight.compare_exchange_weak(most, now)) {
      }
    }
    ~InFlight() { --d.inFlight; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
  };

  void handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader) {
    // Counts until handle() returns, on every way out, and so includes the delay. The pieces of a
    // streamed reply are sent after that and are not counted.
    const InFlight counted(*this);
    ReceivedRequest request = readRequest(req, reader);
    // Stored before the answer is chosen, so a rule that looks at received() already finds the
    // current request there.
    record(request);
    ServiceReply reply = answer(request);
    recordAnswered(request, reply);
    if (reply.delay.count() > 0) {
      std::unique_lock lock(stopMutex);
      // The predicate ends the wait early on stop(), or at once if stopping is already set; the
      // reply is then still sent.
      stopSignal.wait_for(lock, reply.delay, [this] { return stopping; });
    }
    res.status = reply.status;
    for (const auto& [key, value] : reply.headers) res.headers.emplace(key, value);
    if (reply.stream) {
      // The server calls this provider after handle() has returned, so stream and pause are
      // captured by copy and not taken from the local reply.
      res.set_chunked_content_provider(
          reply.contentType, [this, stream = reply.stream, pause = reply.pause](size_t sent, httplib::DataSink& sink) {
            {
              std::unique_lock lock(stopMutex);
              // The pause comes before each piece, the first included. Returning false on stop
              // breaks the stream off instead of finishing it.
              if (stopSignal.wait_for(lock, pause, [this] { return stopping; })) return false;
            }
            // The function receives the number of bytes sent so far and returns the next piece; an
            // empty piece marks the end of the reply.
            const std::string piece = stream(sent);
            if (piece.empty()) {
              sink.done();
              return true;
            }
            return sink.write(piece.data(), piece.size());
          });
      return;
    }
    res.set_content(reply.bodyIsBytes ? reply.body : utf8ToWindows1252(reply.body), reply.contentType.c_str());
  }
};

ArchiveService::ArchiveService(ServiceConfig config) : impl_(std::make_unique<Impl>()) {
  impl_->config = std::move(config);
  impl_->nextProtocol = impl_->config.firstProtocol;
}

// Without this a still joinable thread would be destroyed, which terminates the program.
ArchiveService::~ArchiveService() { stop(); }

int ArchiveService::start() {
  Impl& d = *impl_;
  if (d.server) throw std::runtime_error("archive service: already started");
  d.server = std::make_unique<httplib::SSLServer>(d.config.certificateFile.c_str(), d.config.keyFile.c_str());
  if (!d.server->is_valid()) {
    // Clearing the server lets start() be tried again, since a server that is set means already
    // started.
    d.server.reset();
    throw std::runtime_error("archive service: cannot use the certificate " + d.config.certificateFile);
  }
  d.server->set_keep_alive_timeout(1);
  // A reply goes out in more than one write; without this each later write waits for the
  // client's delayed acknowledgement of the first (some 40 ms on loopback).
  d.server->set_tcp_nodelay(true);
  // The pattern matches every path; choosing by endpoint is left to answer().
  d.server->Get(".*", [&d](const httplib::Request& req, httplib::Response& res) { d.handle(req, res, nullptr); });
  d.server->Post(".*", [&d](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    d.handle(req, res, &reader);
  });
  if (d.config.port == 0) {
    d.port = d.server->bind_to_any_port("127.0.0.1");
  } else {
    d.port = d.server->bind_to_port("127.0.0.1", d.config.port) ? d.config.port : -1;
  }
  if (d.port <= 0) {
    d.server.reset();
    throw std::runtime_error("archive service: cannot listen on 127.0.0.1:" + std::to_string(d.config.port));
  }
  {
    std::lock_guard lock(d.stopMutex);
    // Needed for a start after a stop: with the flag still set, delays would be skipped and
    // streams cut off at once.
    d.stopping = false;
  }
  d.thread = std::thread([&d] { d.server->listen_after_bind(); });
  // The listening socket is open already; wait (bounded) until the loop accepts as well.
  for (int i = 0; i < 500 && !d.server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return d.port;
}

// The order matters: waiting handlers are released first, then the server is told to stop, then
// the thread is joined. The server object goes last because the thread is using it until the join.
void ArchiveService::stop() {
  Impl& d = *impl_;
  if (!d.server) return;
  {
    std::lock_guard lock(d.stopMutex);
    // Set under the mutex so that a handler between checking the flag and going to sleep cannot
    // miss the notification.
    d.stopping = true;
  }
  d.stopSignal.notify_all();
  d.server->stop();
  if (d.thread.joinable()) d.thread.join();
  d.server.reset();
}

// 0 before the first start. After stop() it keeps the last port, so a value here does not mean the
// service is running.
int ArchiveService::port() const { return impl_->port; }

std::string ArchiveService::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(impl_->port) + path;
}

// Returns the number before the increment: with firstProtocol 5 the calls give 5, then 6.
long ArchiveService::takeProtocol() { return impl_->nextProtocol++; }

long highestRecordedProtocol(const std::string& recordFile) {
  std::ifstream in(recordFile, std::ios::binary);
  long highest = 0;
  for (std::string line; std::getline(in, line);) {
    // A line that is not valid JSON gives an empty object, and one without a protocol gives an
    // empty text; neither converts to a number, so both are skipped.
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    bool number = false;
    const long protocol = object.value("protocol").toString().toLong(&number);
    // Takes the maximum and not the last line, because simultaneous requests may be recorded out
    // of number order.
    if (number) highest = std::max(highest, protocol);
  }
  return highest;
}

void ArchiveService::addRule(ReplyRule rule) {
  std::lock_guard lock(impl_->mutex);
  impl_->rules.push_back(std::move(rule));
}

void ArchiveService::setScript(ReplyScript script) {
  std::lock_guard lock(impl_->mutex);
  impl_->script = std::move(script);
}

std::vector<ReceivedRequest> ArchiveService::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

std::vector<ReceivedRequest> ArchiveService::received(const std::string& endpoint) const {
  std::vector<ReceivedRequest> out;
  // received() returns a copy that lives through the loop, so moving elements out of it leaves the
  // stored requests untouched.
  for (auto& r : received())
    if (r.endpoint == endpoint) out.push_back(std::move(r));
  return out;
}

int ArchiveService::mostRequestsAtOnce() const { return impl_->mostInFlight.load(); }

}  // namespace archive_service
