/*
 * Finds a version block inside a file and turns it into strings and four numbers. readVersionBlock
 * maps the file into memory, parseVersionBlock tries the places where the marker occurs, and
 * parseAt reads key and value texts from there up to the empty key. Anything malformed rejects
 * that place as a whole, and the search goes on behind it. Failures come back as an empty
 * optional, without a reason.
 */
#include "platform/os/version_block_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace os {
namespace {

// The marker of version_block.h, kept here one byte off and decoded at run time: a program that
// links this reader must not carry the marker itself, or it would seem to have a block.
const volatile unsigned char kShiftedMarker[] = {0x02, '[', 'b', 'm', 'u', 'p', 's', 'W', 'f', 's',
                                                 't',  'j', 'p', 'o', 'C', 'm', 'p', 'd', 'l', 0x03};

}  // namespace

std::string versionBlockMarker() {
  std::string out;
  // The bytes are volatile, so the compiler must read them at run time and cannot store the
  // decoded marker in the program.
  for (std::size_t i = 0; i < sizeof kShiftedMarker; ++i) out += static_cast<char>(kShiftedMarker[i] - 1);
  return out;
}

namespace {

constexpr std::size_t kMaxBlockSize = 64 * 1024;

bool isStringKey(const std::string& key) {
  for (const char* known : {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                            "OriginalFilename", "ProductName", "ProductVersion", "Comments"})
    if (key == known) return true;
  return false;
}

// One NUL-terminated text at pos; advances pos past the NUL. False when no NUL follows in time.
bool takeText(std::string_view bytes, std::size_t& pos, std::size_t limit, std::string& out) {
  const std::size_t end = bytes.find('\0', pos);
  // A NUL at or past the limit counts as missing, which keeps a block within 64 KiB after its
  // marker.
  if (end == std::string_view::npos || end >= limit) return false;
  out.assign(bytes.substr(pos, end - pos));
  pos = end + 1;
  return true;
}

bool parseNumber(const std::string& text, std::uint32_t& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 0 lets the prefix choose: "0x10" gives 16, as does "16". "16a" stops at the a and is
  // refused.
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (*end != '\0' || value > 0xFFFFFFFFul) return false;
  out = static_cast<std::uint32_t>(value);
  return true;
}

std::optional<VersionBlock> parseAt(std::string_view bytes, std::size_t pos) {
  const std::size_t limit = std::min(bytes.size(), pos + kMaxBlockSize);
  VersionBlock block;
  std::string key, value;
  for (bool first = true;; first = false) {
    if (!takeText(bytes, pos, limit, key)) return std::nullopt;
    // A marker followed at once by the empty key is no block; at least one pair must come first.
    if (key.empty()) return first ? std::nullopt : std::optional<VersionBlock>(block);
    if (!takeText(bytes, pos, limit, value)) return std::nullopt;
    if (key.front() != '#') {
      if (!isStringKey(key)) return std::nullopt;
      block.strings.emplace_back(key, value);
      continue;
    }
    std::uint32_t* field = key == "#FileFlags"     ? &block.fileFlags
                           : key == "#FileOS"      ? &block.fileOS
                           : key == "#FileType"    ? &block.fileType
                           : key == "#FileSubtype" ? &block.fileSubtype
                                                   : nullptr;
    if (!field || !parseNumber(value, *field)) return std::nullopt;
  }
}

}  // namespace

const std::string* VersionBlock::find(std::string_view key) const {
  // Keys may repeat; the first in block order is answered. The pointer is valid only while strings
  // is unchanged.
  for (const auto& [k, v] : strings)
    if (k == key) return &v;
  return nullptr;
}

std::optional<VersionBlock> parseVersionBlock(std::string_view bytes) {
  const std::string m = versionBlockMarker();
  for (std::size_t at = bytes.find(m); at != std::string_view::npos; at = bytes.find(m, at + 1)) {
    if (auto block = parseAt(bytes, at + m.size())) return block;
  }
  return std::nullopt;
}

std::optional<VersionBlock> readVersionBlock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // A mapping of length zero fails, so an empty file is turned away here.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    ::close(fd);
    return std::nullopt;
  }
  const auto size = static_cast<std::size_t>(st.st_size);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (data == MAP_FAILED) return std::nullopt;
  // The block holds its own copies of the texts, so it outlives the mapping.
  auto block = parseVersionBlock(std::string_view(static_cast<const char*>(data), size));
  ::munmap(data, size);
  return block;
}

}  // namespace os
