#pragma once
// Reply scripts: the archive stand-in's answers written as text, one rule a line.
//
//   # comment (blank lines are skipped too)
//   <endpoint> <condition> <reply>
//
// endpoint   first path segment ("consulta", "recepcao", "versao", "login", ...) or "*".
// condition  "*", or field=value pairs joined by "&" that must all hold ("cod=20&cpf=52998224725");
//            a value "*" only asks for the field to be present.
// reply      the rest of the line: optionally "[NNN] " with an HTTP status first, then the body;
//            "\n", "\r", "\t" and "\\" are escapes; "{protocolo}" becomes the service's next protocol
//            number (ArchiveService::takeProtocol) and "{agora}" the current date and time as DD/MM/YYYY HH:MM:SS.
//
// The first rule that matches a request answers it.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/archive-service/service_types.h"

namespace archive_service {

class ReplyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ScriptRule {
  std::string endpoint;
  std::vector<std::pair<std::string, std::string>> conditions;
  int status = 200;
  std::string body;  // with escapes resolved, placeholders still in place
};

class ReplyScript {
 public:
  ReplyScript() = default;
  // Throws ReplyScriptError naming the line of a rule that cannot be read.
  static ReplyScript parse(const std::string& text);
  static ReplyScript load(const std::string& path);

  const std::vector<ScriptRule>& rules() const { return rules_; }
  // The first matching rule, or nothing.
  const ScriptRule* match(const ReceivedRequest& request) const;

 private:
  std::vector<ScriptRule> rules_;
};

}  // namespace archive_service
