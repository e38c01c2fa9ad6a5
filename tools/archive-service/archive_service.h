#pragma once
// Stand-in of the client's archive web services, for tests and the demo run. It serves HTTPS on
// 127.0.0.1 only and answers every request (any path, GET or POST) from its reply rules:
//   1. the rules a test adds in code, in the order added;
//   2. the reply script (reply_script.h);
//   3. otherwise a fixed message that names no known answer.
// The endpoint of a request is the first segment of its path: the query service ("consulta",
// operation code in field "cod"), the reception service ("recepcao", multipart), the version
// service ("versao") and the web login ("login") are the usual ones. GET /arquivos/<name> serves
// the file of that plain name from the files folder, when one is set (update downloads).
// Every request is kept in memory and, when a record file is set, appended to it as one JSON line
// once it is answered; a reply that gives a protocol number ("enviook" and the number) adds it to
// the line as "protocol", so a service started again on the same record continues the numbers.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/archive-service/reply_script.h"
#include "tools/archive-service/service_types.h"

namespace archive_service {

struct ServiceConfig {
  std::string certificateFile;
  std::string keyFile;
  int port = 0;             // 0: a free port chosen by the system
  std::string filesFolder;  // empty: no file downloads
  std::string recordFile;   // empty: keep the record in memory only
  long firstProtocol = 1;   // the first protocol number takeProtocol gives
};

// A rule written in code; nothing means "not mine, ask the next rule".
using ReplyRule = std::function<std::optional<ServiceReply>(const ReceivedRequest&)>;

// The body sent when no rule answers.
inline const std::string kNoReplyText = "Serviço de teste: nenhuma resposta definida para esta requisição.";

class ArchiveService {
 public:
  explicit ArchiveService(ServiceConfig config);
  ~ArchiveService();
  ArchiveService(const ArchiveService&) = delete;
  ArchiveService& operator=(const ArchiveService&) = delete;

  // Binds 127.0.0.1 and serves on a thread of its own; returns the port. Throws
  // std::runtime_error when the certificate cannot be used or the port cannot be bound.
  int start();
  // Stops serving; requests held by a delay are answered at once. Safe to call twice.
  void stop();

  int port() const;
  // "https://127.0.0.1:<port>" followed by path (which should start with "/").
  std::string url(const std::string& path = "") const;

  // The next protocol number: "{protocolo}" of the reply script takes it, and so may a rule (the
  // package reception), so every reception of the service has a number of its own.
  long takeProtocol();

  void addRule(ReplyRule rule);
  void setScript(ReplyScript script);

  // Copies of what arrived so far, oldest first.
  std::vector<ReceivedRequest> received() const;
  // The requests of one endpoint.
  std::vector<ReceivedRequest> received(const std::string& endpoint) const;
  // The most requests that were ever being answered at the same time (1 when they never overlapped,
  // 0 before the first).
  int mostRequestsAtOnce() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The highest protocol number the record file holds; 0 when it holds none (or does not exist).
long highestRecordedProtocol(const std::string& recordFile);

}  // namespace archive_service
