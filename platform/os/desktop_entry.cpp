/*
 * Builds the text of a desktop entry and creates files without replacing existing ones. A command
 * line is quoted first and then escaped again as a value when the entry text is put together, so
 * the two layers must stay separate.
 */
#include "platform/os/desktop_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace os {

std::string escapeDesktopValue(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == ' ' && i == 0)
      out += "\\s";
    else
      out += c;
  }
  return out;
}

std::string desktopExecLine(const std::vector<std::string>& argv) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string line;
  for (const auto& arg : argv) {
    if (!line.empty()) line += ' ';
    std::string escaped;
    for (char c : arg) {
      if (c == '%')
        escaped += "%%";
      else if (c == '"' || c == '`' || c == '$' || c == '\\')
        (escaped += '\\') += c;
      else
        escaped += c;
    }
    // Quotes keep an empty argument from vanishing. The argument `a b$` becomes `"a b\$"`, while
    // `100%` becomes `100%%` without quotes.
    if (arg.empty() || arg.find_first_of(kReserved) != std::string::npos) escaped = '"' + escaped + '"';
    line += escaped;
  }
  return line;
}

std::string desktopEntryText(const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string text = "[Desktop Entry]\n";
  for (const auto& [key, value] : keys) text += key + "=" + escapeDesktopValue(value) + "\n";
  return text;
}

bool createFileExclusive(const std::string& path, std::string_view content, unsigned mode, std::error_code& ec) {
  ec.clear();
  // A name already taken (the autostart entry at every start after the first) is left at once,
  // without writing and flushing a temporary file that the link below would refuse anyway.
  struct stat existing {};
  // lstat does not follow links, so even a dangling symbolic link counts as a taken name.
  if (::lstat(path.c_str(), &existing) == 0) {
    ec = std::make_error_code(std::errc::file_exists);
    return false;
  }
  const std::filesystem::path target(path);
  // The temporary file lies in the target's own folder because a hard link cannot cross file
  // systems.
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    ec.assign(errno, std::generic_category());
    return false;
  }
  // mkostemp creates the file for its owner alone; fchmod sets the wanted mode regardless of the
  // umask.
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode)) == 0;
  for (std::size_t done = 0; ok && done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      ok = false;
    else
      done += static_cast<std::size_t>(n);
  }
  // Flushed before the link, so the final name does not appear ahead of its content.
  if (ok) ok = ::fsync(fd) == 0;
  if (!ok) ec.assign(errno, std::generic_category());
  ::close(fd);
  // Unlike a rename, link fails if the name was taken since the check above, so an existing file
  // is not replaced.
  if (ok && ::link(temp.c_str(), path.c_str()) != 0) {
    ec.assign(errno, std::generic_category());
    ok = false;
  }
  ::unlink(temp.c_str());
  return ok;
}

}  // namespace os
