/*
 * Handles the text side of an FTP server: it splits command lines, reads address arguments, judges
 * names, targets and accounts, and builds replies, listing lines and folder paths. The functions
 * share no state and open no files or sockets. The parsers return an empty optional for malformed
 * input; the addresses they produce are in network byte order, the form in which
 * isAllowedActiveTarget compares them with the control connection's peer.
 */
#include "platform/ftp/ftp_commands.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace ftp {

namespace {

std::string lower(std::string text) {
  // The parameter is unsigned char because tolower is undefined for negative values, which bytes
  // above 0x7f have where char is signed.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Whole-text decimal number in [0, max]; nothing for anything else.
std::optional<unsigned> number(const std::string& text, unsigned max) {
  // Five digits are enough for 65535, the largest port, and cannot overflow an unsigned of 32
  // bits.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

// Empty parts are kept, so "1,,2" gives three parts and empty text gives one; callers can then
// check the exact count.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Compares the whole of both texts, whatever their first difference.
bool sameBytes(const std::string& a, const std::string& b) {
  const std::size_t length = std::max(a.size(), b.size());
  // A difference in length is recorded up front, because the zeros that stand in for missing bytes
  // would otherwise match real zero bytes at the end of the longer text.
  unsigned difference = a.size() == b.size() ? 0u : 1u;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    difference |= static_cast<unsigned>(x ^ y);
  }
  return difference == 0;
}

std::string trimmedArgument(const std::string& argument) {
  const auto first = argument.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return argument.substr(first, argument.find_last_not_of(' ') - first + 1);
}

}  // namespace

// Changes ASCII letters alone, so the result does not depend on the locale and UTF-8 bytes stay
// whole.
std::string upperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

Command parseCommand(const std::string& line) {
  const auto blank = line.find(' ');
  if (blank == std::string::npos) return {upperAscii(line), ""};
  // Only the first blank separates, so "STOR my file.txt" keeps "my file.txt" as its argument.
  return {upperAscii(line.substr(0, blank)), line.substr(blank + 1)};
}

// Accepts a single name within a folder: separators and the dot names would lead elsewhere,
// control characters could break a reply or listing line, and names with kPartialPrefix are
// refused as well. Bytes from 0x80 up pass, so UTF-8 names work.
bool isPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.rfind(kPartialPrefix, 0) == 0) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f;
  });
}

std::optional<sockaddr_in> parsePortArgument(const std::string& argument) {
  const std::vector<std::string> parts = split(trimmedArgument(argument), ',');
  if (parts.size() != 6) return std::nullopt;
  unsigned bytes[6];
  for (int i = 0; i < 6; ++i) {
    const auto value = number(parts[static_cast<std::size_t>(i)], 255);
    if (!value) return std::nullopt;
    bytes[i] = *value;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
  address.sin_port = htons(static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]));
  return address;
}

std::optional<sockaddr_in> parseEprtArgument(const std::string& argument) {
  const std::string text = trimmedArgument(argument);
  if (text.size() < 2) return std::nullopt;
  const char delimiter = text.front();
  // The client chooses the delimiter, any printable character but the blank, and must use the same
  // one at both ends.
  if (delimiter < 33 || delimiter > 126 || text.back() != delimiter) return std::nullopt;
  const std::vector<std::string> parts = split(text.substr(1, text.size() - 2), delimiter);
  if (parts.size() != 3 || parts[0] != "1") return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (inet_pton(AF_INET, parts[1].c_str(), &address.sin_addr) != 1) return std::nullopt;
  const auto port = number(parts[2], 65535);
  if (!port) return std::nullopt;
  address.sin_port = htons(static_cast<std::uint16_t>(*port));
  return address;
}

// Data connections go back to the host that holds the control connection, so a client cannot
// direct the server at a third machine. Ports below 1024 are refused because well-known services
// listen there.
bool isAllowedActiveTarget(const sockaddr_in& target, const sockaddr_in& controlPeer) {
  return target.sin_family == AF_INET && target.sin_addr.s_addr == controlPeer.sin_addr.s_addr &&
         ntohs(target.sin_port) >= 1024;
}

// Writes the address in the form parsePortArgument reads: port 5001 becomes 19,137.
std::string passiveReply(const sockaddr_in& listening) {
  const std::uint32_t host = ntohl(listening.sin_addr.s_addr);
  const std::uint16_t port = ntohs(listening.sin_port);
  return "227 Entering Passive Mode (" + std::to_string(host >> 24 & 255) + "," + std::to_string(host >> 16 & 255) +
         "," + std::to_string(host >> 8 & 255) + "," + std::to_string(host & 255) + "," + std::to_string(port >> 8) +
         "," + std::to_string(port & 255) + ").";
}

std::string extendedPassiveReply(std::uint16_t port) {
  // Carries no address, since the client connects to the host it already uses for the control
  // connection.
  return "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)";
}

bool isSupportedType(const std::string& argument) {
  const std::string type = upperAscii(trimmedArgument(argument));
  return type == "I" || type == "A" || type == "A N" || type == "L 8";
}

bool isSupportedMode(const std::string& argument) { return upperAscii(trimmedArgument(argument)) == "S"; }

bool isSupportedStructure(const std::string& argument) { return upperAscii(trimmedArgument(argument)) == "F"; }

std::string listLine(const std::string& name, bool folder, std::uint64_t size, std::time_t modified, std::time_t now) {
  std::tm when{};
  localtime_r(&modified, &when);
  constexpr std::time_t kHalfYear = 182 * 24 * 60 * 60;
  // As in ls, a recent file shows its time and others their year. Up to an hour in the future
  // still counts as recent, which allows for clocks that differ a little.
  const bool recent = modified <= now + 60 * 60 && now - modified < kHalfYear;
  char date[32];
  // The second blank before the year makes both forms equally wide, so the names after them line
  // up.
  std::strftime(date, sizeof date, recent ? "%b %d %H:%M" : "%b %d  %Y", &when);
  std::string sizeText = std::to_string(size);
  // Pads to twelve places; a longer size is written in full and shifts the rest of the line.
  if (sizeText.size() < 12) sizeText.insert(0, 12 - sizeText.size(), ' ');
  return std::string(folder ? "drwxr-xr-x" : "-rw-r--r--") + " 1 owner group " + sizeText + " " + date + " " + name;
}

bool accountMatches(const std::string& user, const std::string& password, const std::string& configuredUser,
                    const std::string& configuredPassword) {
  // Both comparisons always run, so the answer time does not tell which one failed.
  const bool userMatches = sameBytes(lower(user), lower(configuredUser));
  const bool passwordMatches = sameBytes(lower(password), lower(configuredPassword));
  // An account with an empty name or password set matches nobody, not even a login with empty
  // texts.
  return !configuredUser.empty() && !configuredPassword.empty() && userMatches && passwordMatches;
}

// Makes client text fit for one log line: control characters become '?', so a name cannot start a
// new line. The limit counts bytes, and "..." comes on top of it when text is cut.
std::string logText(const std::string& text, std::size_t limit) {
  std::string shown;
  shown.reserve(std::min(text.size(), limit) + 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (shown.size() >= limit) {
      // Never end on half a UTF-8 character: a cut before a continuation byte takes the whole
      // character away.
      if ((static_cast<unsigned char>(text[i]) & 0xc0) == 0x80) {
        while (!shown.empty() && (static_cast<unsigned char>(shown.back()) & 0xc0) == 0x80) shown.pop_back();
        // Removes the lead byte left without its continuation: "abcé" at limit 4 holds abc and the
        // first byte of é, and becomes "abc...".
        if (!shown.empty() && static_cast<unsigned char>(shown.back()) >= 0xc0) shown.pop_back();
      }
      return shown + "...";
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9f;
    // The control characters U+0080 to U+009F take two bytes in UTF-8; skipping the second lets
    // the pair give a single '?'.
    if (c1) ++i;
    shown += byte < 0x20 || byte == 0x7f || c1 ? '?' : text[i];
  }
  return shown;
}

std::string quotedPath(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    quoted += c;
    // A quote within the path is doubled, as FTP asks, so the client can tell it from the closing
    // one.
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string changedFolder(const std::string& current, const std::string& requested) {
  std::string folder = trimmedArgument(requested);
  if (folder.empty()) return current;
  // A relative name is joined to the current folder: "b/" in "/a" ends as "/a/b". The root already
  // ends in a slash, so none is added there.
  if (folder.front() != '/') folder = (current == "/" ? "/" : current + "/") + folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string parentFolder(const std::string& current) {
  const auto slash = current.find_last_of('/');
  // Both "/a" and "/" have their last slash at 0 and give "/", so going up from the root stays at
  // the root.
  if (slash == std::string::npos || slash == 0) return "/";
  return current.substr(0, slash);
}

}  // namespace ftp
