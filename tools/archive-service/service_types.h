#pragma once
// What the archive stand-in receives and what it answers.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace archive_service {

struct ReceivedField {
  std::string name;
  std::string value;  // UTF-8, read from the Windows-1252 the station sends
};

struct ReceivedFile {
  std::string field;
  std::string fileName;
  std::string content;  // the bytes as sent
};

struct ReceivedRequest {
  std::string endpoint;  // first segment of the path: "consulta", "recepcao", "versao", "login", ...
  std::string method;
  std::string path;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;
  // Form fields of the body (url-encoded or multipart text parts) and of the query string, in the
  // order they arrived.
  std::vector<ReceivedField> fields;
  std::vector<ReceivedFile> files;
  std::string body;  // raw body of a request that is not multipart

  // The first field of that name, or nullptr.
  const ReceivedField* field(const std::string& name) const;
  // The value of the first field of that name, or "".
  std::string value(const std::string& name) const;
  // The first header of that name (any case), or "".
  std::string header(const std::string& name) const;
};

struct ServiceReply {
  int status = 200;
  std::string body;          // UTF-8 text, sent as Windows-1252 unless bodyIsBytes
  bool bodyIsBytes = false;  // send the body as it stands
  std::string contentType = "text/plain; charset=windows-1252";
  std::vector<std::pair<std::string, std::string>> headers;  // Location, Set-Cookie, ...
  // Wait this long before answering (time-out tests); cut short when the service stops.
  std::chrono::milliseconds delay{0};
  // A body made while it is sent, instead of `body`, without announcing its length: answers the
  // bytes that follow the ones sent so far, nothing at the end. Each piece waits `pause` first; the
  // reply ends when the service stops.
  std::function<std::string(std::uint64_t sent)> stream;
  std::chrono::milliseconds pause{0};

  static ServiceReply text(std::string body, int status = 200) {
    ServiceReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
  }
  static ServiceReply redirect(const std::string& location, int status = 302) {
    ServiceReply r;
    r.status = status;
    r.headers.emplace_back("Location", location);
    return r;
  }
};

}  // namespace archive_service
