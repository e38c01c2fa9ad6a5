#pragma once
// The server's folder: what a listing shows, the files whose upload is complete, uploads that
// arrive under a partial name, and moving a received file elsewhere.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace ftp {

struct Entry {
  std::string name;
  bool folder = false;
  std::uint64_t size = 0;
  std::time_t modified = 0;
};

// Every entry of the folder (files and folders, read-only ones included) but the uploads still
// arriving, sorted by name. Empty with `error` set when the folder cannot be read.
std::vector<Entry> listEntries(const std::string& folder, std::string& error);

// The names of the regular files whose upload is complete, sorted by name: what the intake may
// take.
std::vector<std::string> completeFiles(const std::string& folder);

// Removes what interrupted uploads left behind (a stopped server, a killed program).
void removePartialUploads(const std::string& folder);

// Moves a file, also to another file system: there it is copied under a partial name beside the
// target, flushed, renamed into place and only then removed from its old place. An existing
// target is replaced.
bool moveFile(const std::string& from, const std::string& to, std::string& error);

// One upload into the folder. The bytes go to a new partial file; commit() gives it the requested
// name in one step (replacing a file of that name); without commit() the partial file is removed.
// Appending starts the partial file with a copy of the existing file.
class PartialUpload {
 public:
  PartialUpload() = default;
  ~PartialUpload();
  PartialUpload(const PartialUpload&) = delete;
  PartialUpload& operator=(const PartialUpload&) = delete;

  bool open(const std::string& folder, const std::string& name, bool append, std::string& error);
  bool write(const char* data, std::size_t size, std::string& error);
  bool commit(std::string& error);
  // Removes the partial file now.
  void discard();

 private:
  int fd_ = -1;
  std::string partialPath_;
  std::string finalPath_;
};

}  // namespace ftp
