#pragma once
// Desktop entry files (freedesktop.org), which stand in for shell links and internet shortcuts.
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace os {

// A value as a desktop entry string: backslash, newline, tab and carriage return escaped, and a
// leading space written as \s, so no value can start another key.
std::string escapeDesktopValue(std::string_view value);

// An Exec key of a program and its arguments: arguments with reserved characters are quoted and
// '%' is doubled; the result still goes through escapeDesktopValue.
std::string desktopExecLine(const std::vector<std::string>& argv);

// A "[Desktop Entry]" group from key/value pairs, values escaped, one pair a line.
std::string desktopEntryText(const std::vector<std::pair<std::string, std::string>>& keys);

// Writes a new file with that content and mode, complete or not at all: the text goes to a private
// temporary file in the same folder, which is then linked under the name. An existing file is
// never touched (ec = file_exists).
bool createFileExclusive(const std::string& path, std::string_view content, unsigned mode, std::error_code& ec);

}  // namespace os
