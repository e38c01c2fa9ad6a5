/*
 * Turns script text into a list of rules and picks the one that answers a request. load() reads
 * the whole file and passes it to parse(), which skips blank and comment lines and gives each
 * other line to parseRule(). Rules keep their order in the text, and match() depends on it.
 */
#include "tools/archive-service/reply_script.h"

#include <fstream>
#include <sstream>

namespace archive_service {

namespace {

std::string unescape(const std::string& text, int lineNumber) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps onto the character after the backslash; the loop's own increment then passes it.
    if (++i == text.size()) throw ReplyScriptError("line " + std::to_string(lineNumber) + ": lone \\ at the end");
    switch (text[i]) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        throw ReplyScriptError("line " + std::to_string(lineNumber) + ": unknown escape \\" + text[i]);
    }
  }
  return out;
}

// Splits off the next blank-separated word; `rest` keeps what follows, without leading blanks.
std::string nextWord(std::string& rest) {
  std::size_t start = rest.find_first_not_of(" \t");
  if (start == std::string::npos) {
    rest.clear();
    return {};
  }
  std::size_t end = rest.find_first_of(" \t", start);
  std::string word = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
  rest = end == std::string::npos ? std::string() : rest.substr(end);
  std::size_t next = rest.find_first_not_of(" \t");
  rest = next == std::string::npos ? std::string() : rest.substr(next);
  return word;
}

// Consumes the line from the left: "consulta cod=20 [404] nada" gives the endpoint "consulta", one
// condition, status 404 and the body "nada".
ScriptRule parseRule(std::string line, int lineNumber) {
  ScriptRule rule;
  rule.endpoint = nextWord(line);
  std::string condition = nextWord(line);
  if (condition.empty()) throw ReplyScriptError("line " + std::to_string(lineNumber) + ": condition missing");
  if (condition != "*") {
    std::stringstream pairs(condition);
    std::string pair;
    while (std::getline(pairs, pair, '&')) {
      // Only the first "=" splits, so "a=b=c" asks for the value "b=c". "a=" is allowed and asks
      // for a field that is present but empty.
      std::size_t eq = pair.find('=');
      if (eq == std::string::npos || eq == 0)
        throw ReplyScriptError("line " + std::to_string(lineNumber) + ": condition \"" + pair + "\" is not name=value");
      rule.conditions.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    }
  }
  // A bracket of another length, such as "[ok]", is ordinary body text, while "[abc]" is an error.
  // The digit test means stoi cannot fail.
  if (line.size() >= 5 && line[0] == '[' && line[4] == ']') {
    for (int i = 1; i <= 3; ++i)
      if (line[i] < '0' || line[i] > '9')
        throw ReplyScriptError("line " + std::to_string(lineNumber) + ": bad status " + line.substr(0, 5));
    rule.status = std::stoi(line.substr(1, 3));
    line = line.substr(5);
    // Only one blank is dropped; further ones belong to the body.
    if (!line.empty() && line[0] == ' ') line.erase(0, 1);
  }
  rule.body = unescape(line, lineNumber);
  return rule;
}

}  // namespace

ReplyScript ReplyScript::parse(const std::string& text) {
  ReplyScript script;
  std::stringstream in(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    // Skipped lines are counted too, so error messages give the position in the file.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    script.rules_.push_back(parseRule(line.substr(first), lineNumber));
  }
  return script;
}

ReplyScript ReplyScript::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ReplyScriptError("cannot read the reply script " + path);
  std::stringstream text;
  // An empty file leaves an empty text and so a script without rules.
  text << in.rdbuf();
  return parse(text.str());
}

// The pointer leads into rules_ and is valid only while this script exists unchanged. A rule
// without conditions matches on its endpoint alone, and of repeated fields only the first is
// compared.
const ScriptRule* ReplyScript::match(const ReceivedRequest& request) const {
  for (const auto& rule : rules_) {
    if (rule.endpoint != "*" && rule.endpoint != request.endpoint) continue;
    bool all = true;
    for (const auto& [name, value] : rule.conditions) {
      const ReceivedField* field = request.field(name);
      if (!field || (value != "*" && field->value != value)) {
        all = false;
        break;
      }
    }
    if (all) return &rule;
  }
  return nullptr;
}

}  // namespace archive_service
