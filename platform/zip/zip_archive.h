#pragma once
// Zip archives over minizip: building an archive from files (entries named by the file name
// alone, deflated at the normal level), listing, testing every entry, and extracting into a
// folder. Extraction never writes outside its folder: entries with absolute names, ".." parts or
// links refuse the whole archive, and so do archives that would unpack to far more than any
// archive of the system holds or than the target's file system has free. Every check and every
// write goes to a staging folder inside the target first, and is on disk before the files are
// moved into place (a power cut afterwards leaves no empty file); when a move fails the ones
// already made are undone, so a refused, damaged or failed archive leaves the target as it was.
// Staging folders that an interrupted extraction left behind are removed by the next one. An entry
// name of 4,096 bytes or more is damage.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zip {

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct EntryInfo {
  std::string name;
  std::uint64_t size = 0;            // unpacked
  std::uint64_t compressedSize = 0;  // as stored
  std::uint32_t crc = 0;
  int method = 0;  // 0 stored, 8 deflated
  bool directory = false;
  bool link = false;  // a symbolic link (or another special file) written by a Unix tool
  unsigned mode = 0;  // Unix permission bits when the archive carries them, else 0
};

// Adds the files to the archive, creating it when it does not exist. Each entry is named by its
// file's name alone (no folder), and an entry of that name already in the archive is replaced, so
// no name appears twice. The archive is rebuilt in a temporary file beside it and renamed over it:
// a failure leaves the old archive as it was. Throws ZipError.
void addFiles(const std::string& archive, const std::vector<std::string>& files);

// The entries in archive order. Throws ZipError when the archive cannot be read.
std::vector<EntryInfo> list(const std::string& archive);

// Reads every entry to its end and checks its checksum. Empty when the archive is sound, else the
// first problem found.
std::string test(const std::string& archive);

// Whether an entry name stays inside the folder it is extracted into: not empty, not absolute
// ("/", "\" or a drive letter), and without a ".." part ("/" and "\" both separate parts).
bool isSafeEntryName(std::string_view name);

// What one extraction may unpack. The defaults lie far beyond the archives of the system (an
// update's program files, the pages of a package) and far below what a crafted archive reaches.
struct ExtractLimits {
  std::uint64_t maxEntries = 10000;
  std::uint64_t maxTotalBytes = 2ull << 30;  // unpacked, all entries together
  // An entry larger than this may expand at most maxRatio times its stored size; smaller ones
  // (a blank page, a text file) may expand as they like.
  std::uint64_t ratioCheckedAbove = 4ull << 20;
  std::uint64_t maxRatio = 100;
  // Bytes that must stay free on the target's file system after the extraction.
  std::uint64_t keepFree = 0;
};

// Extracts every entry into folder (created when missing), overwriting files of the same names.
// Files keep the permission bits the archive carries, limited to 0755 for executable files and
// 0644 for the others (never setuid, setgid or writable by others); without them a replaced file
// keeps its own bits (so limited) and a new one gets 0644. Throws ZipError, and then nothing in
// folder has changed.
void extractAll(const std::string& archive, const std::string& folder, const ExtractLimits& limits = {});

}  // namespace zip
