#pragma once
// The text side of the FTP server: command lines, file-name rules, data addresses, listing lines
// and the login check. Plain functions, so the rules can be checked without a socket.
#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace ftp {

// One command line without its CR LF: the verb in upper case and the rest after one blank.
struct Command {
  std::string verb;
  std::string argument;
};
Command parseCommand(const std::string& line);

// The text with the letters a to z in upper case; every other byte unchanged.
std::string upperAscii(std::string text);

// Uploads arrive under a hidden name that starts with this text and get their own name when the
// last byte is written.
inline constexpr char kPartialPrefix[] = ".upload-";

// A name the server accepts for a file of its folder: not empty, no folder part ("/" or "\"), not
// "." or "..", no control character, and not one of the names uploads use while they arrive.
bool isPlainName(const std::string& name);

// The address a client gives for an active data connection: "PORT h1,h2,h3,h4,p1,p2" and
// "EPRT |1|a.b.c.d|port|" (IPv4 only). Nothing when the text is malformed.
std::optional<sockaddr_in> parsePortArgument(const std::string& argument);
std::optional<sockaddr_in> parseEprtArgument(const std::string& argument);

// Standard protection against third-party transfers: an active data connection goes only to the
// address the control connection comes from, and never to a privileged port.
bool isAllowedActiveTarget(const sockaddr_in& target, const sockaddr_in& controlPeer);

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)." and "229 Entering Extended Passive Mode (|||port|)".
std::string passiveReply(const sockaddr_in& listening);
std::string extendedPassiveReply(std::uint16_t port);

// The TYPE, MODE and STRU arguments the server takes: image and ASCII (both move the bytes as they
// are), stream mode, file structure.
bool isSupportedType(const std::string& argument);
bool isSupportedMode(const std::string& argument);
bool isSupportedStructure(const std::string& argument);

// One LIST line in the usual long form, "-rw-r--r-- 1 owner group 1234 Dec 17 06:38 name";
// entries older than six months (or in the future) show the year instead of the time.
std::string listLine(const std::string& name, bool folder, std::uint64_t size, std::time_t modified, std::time_t now);

// The configured account: the user name and the password compared without regard to letter case
// and in time that does not depend on where the texts differ. An empty configured user name or
// password accepts nobody.
bool accountMatches(const std::string& user, const std::string& password, const std::string& configuredUser,
                    const std::string& configuredPassword);

// A text from the network as it may stand in one log line: control characters (C0, DEL and the
// UTF-8 C1 range) become "?", so that a name can neither start a forged line nor send a terminal
// escape; a text longer than `limit` bytes is cut, "..." marking the cut.
std::string logText(const std::string& text, std::size_t limit = 120);

// The quoted path of a PWD reply, inner quotes doubled.
std::string quotedPath(const std::string& path);

// The folder text after CWD or CDUP. The folder is only remembered: transfers always use the
// server's folder.
std::string changedFolder(const std::string& current, const std::string& requested);
std::string parentFolder(const std::string& current);

}  // namespace ftp
