#pragma once
// Reading back the version block a file carries (see version_block.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

// Values of the fixed part.
enum VersionFileFlag : std::uint32_t {
  kFlagDebug = 0x01,
  kFlagPreRelease = 0x02,
  kFlagPatched = 0x04,
  kFlagPrivateBuild = 0x08,
  kFlagInfoInferred = 0x10,
  kFlagSpecialBuild = 0x20,
};

struct VersionBlock {
  std::vector<std::pair<std::string, std::string>> strings;  // string keys in block order
  std::uint32_t fileFlags = 0;
  std::uint32_t fileOS = 0;
  std::uint32_t fileType = 0;
  std::uint32_t fileSubtype = 0;

  // The value of a string key, when the block has it.
  const std::string* find(std::string_view key) const;
};

// The marker a block starts with, made at run time (see the reader).
std::string versionBlockMarker();

// The first well-formed block (at least one known key, then the empty key) in the bytes, if any.
std::optional<VersionBlock> parseVersionBlock(std::string_view bytes);

// The block of a file; nothing when the file cannot be read or carries none.
std::optional<VersionBlock> readVersionBlock(const std::string& path);

}  // namespace os
