#include "platform/os/program_path.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace os {

std::string ProgramPath() {
  std::error_code error;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error) return {};
  // The kernel's mark on the link of a program whose file was removed or replaced.
  constexpr std::string_view kGone = " (deleted)";
  if (path.ends_with(kGone)) path.resize(path.size() - kGone.size());
  return path;
}

std::string ProgramFolder() {
  const std::string path = ProgramPath();
  return path.empty() ? std::string() : std::filesystem::path(path).parent_path().string();
}

}  // namespace os
