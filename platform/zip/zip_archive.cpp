#include "platform/zip/zip_archive.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "platform/os/file_streams.h"

namespace fs = std::filesystem;

namespace zip {
namespace {

constexpr std::size_t kBuffer = 64 * 1024;
constexpr unsigned long kUnixHost = 3;
constexpr unsigned long kMadeByUnix = (kUnixHost << 8) | 20;
constexpr unsigned long kUtf8NamesFlag = 0x800;

struct UnzCloser {
  void operator()(void* f) const { unzClose(f); }
};
using UnzHandle = std::unique_ptr<void, UnzCloser>;

UnzHandle openForReading(const std::string& archive) {
  UnzHandle h(unzOpen64(archive.c_str()));
  if (!h) throw ZipError("Arquivo zip inválido ou inexistente: \"" + archive + "\"");
  return h;
}

// A unique name beside path, for a file or folder that is renamed into place afterwards.
std::string besidePath(const fs::path& path, const std::string& tag) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
  const fs::path parent = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  return (parent / ("." + path.filename().string() + "." + tag + "-" + suffix)).string();
}

// The current entry's header and name. A name of kMaxName bytes or more is damage: no file
// system holds such a path, and minizip would hand it over cut and without its terminating zero.
constexpr std::size_t kMaxName = 4096;
std::string entryHeader(unzFile f, unz_file_info64& info) {
  char name[kMaxName];
  if (unzGetCurrentFileInfo64(f, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
      info.size_filename >= sizeof name)
    throw ZipError("Cabeçalho de entrada do arquivo zip danificado.");
  return std::string(name, ::strnlen(name, info.size_filename));
}

EntryInfo currentEntry(unzFile f) {
  unz_file_info64 info{};
  EntryInfo e;
  e.name = entryHeader(f, info);
  e.size = info.uncompressed_size;
  e.compressedSize = info.compressed_size;
  e.crc = static_cast<std::uint32_t>(info.crc);
  e.method = static_cast<int>(info.compression_method);
  e.directory = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
  if ((info.version >> 8) == kUnixHost) {
    const unsigned unixMode = static_cast<unsigned>(info.external_fa >> 16);
    const unsigned type = unixMode & S_IFMT;
    if (type == S_IFDIR) e.directory = true;
    e.link = type != 0 && type != S_IFREG && type != S_IFDIR;
    e.mode = unixMode & 07777;
  }
  return e;
}

template <typename Fn>
void forEachEntry(unzFile f, Fn&& fn) {
  int rc = unzGoToFirstFile(f);
  while (rc == UNZ_OK) {
    fn(currentEntry(f));
    rc = unzGoToNextFile(f);
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) throw ZipError("Índice do arquivo zip danificado.");
}

// Reads the current entry to its end, handing each piece to sink; throws on a damaged entry. The
// reader never hands out more than the entry's declared size; data that ends before it is damage
// too (the checksum is only compared once the declared size is reached).
template <typename Sink>
void readCurrent(unzFile f, const EntryInfo& e, Sink&& sink) {
  const std::string& name = e.name;
  if (unzOpenCurrentFile(f) != UNZ_OK) throw ZipError("Entrada \"" + name + "\" danificada ou não suportada.");
  std::vector<char> buffer(kBuffer);
  std::uint64_t read = 0;
  int n = 0;
  while ((n = unzReadCurrentFile(f, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
    read += static_cast<std::uint64_t>(n);
    sink(buffer.data(), n);
  }
  const int closed = unzCloseCurrentFile(f);
  if (n < 0) throw ZipError("Entrada \"" + name + "\" danificada.");
  if (closed == UNZ_CRCERROR) throw ZipError("Entrada \"" + name + "\" com soma de verificação inválida.");
  if (closed != UNZ_OK) throw ZipError("Entrada \"" + name + "\" danificada.");
  if (read != e.size) throw ZipError("Entrada \"" + name + "\" danificada: tamanho diferente do declarado.");
}

tm_zip zipTime(const fs::path& file) {
  struct stat st {};
  tm_zip t{};
  std::time_t when = ::stat(file.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
  std::tm local{};
  localtime_r(&when, &local);
  t.tm_sec = static_cast<uInt>(local.tm_sec);
  t.tm_min = static_cast<uInt>(local.tm_min);
  t.tm_hour = static_cast<uInt>(local.tm_hour);
  t.tm_mday = static_cast<uInt>(local.tm_mday);
  t.tm_mon = static_cast<uInt>(local.tm_mon);
  t.tm_year = static_cast<uInt>(local.tm_year + 1900);
  return t;
}

bool asciiOnly(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

void copyRawEntry(unzFile from, zipFile to) {
  unz_file_info64 info{};
  const std::string name = entryHeader(from, info);
  int method = 0, level = 0;
  if (unzOpenCurrentFile2(from, &method, &level, 1) != UNZ_OK) throw ZipError("Entrada \"" + name + "\" danificada.");
  zip_fileinfo zi{};
  zi.dosDate = info.dosDate;
  zi.internal_fa = info.internal_fa;
  zi.external_fa = info.external_fa;
  const int zip64 = info.uncompressed_size >= 0xffffffffULL || info.compressed_size >= 0xffffffffULL;
  if (zipOpenNewFileInZip4_64(to, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method, level, 1, -MAX_WBITS,
                              DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, info.version, info.flag & kUtf8NamesFlag,
                              zip64) != ZIP_OK)
    throw ZipError("Falha gravando o arquivo zip.");
  std::vector<char> buffer(kBuffer);
  int n = 0;
  while ((n = unzReadCurrentFile(from, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
    if (zipWriteInFileInZip(to, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK)
      throw ZipError("Falha gravando o arquivo zip.");
  unzCloseCurrentFile(from);
  if (n < 0) throw ZipError("Entrada \"" + name + "\" danificada.");
  if (zipCloseFileInZipRaw64(to, info.uncompressed_size, info.crc) != ZIP_OK)
    throw ZipError("Falha gravando o arquivo zip.");
}

void addFile(zipFile to, const fs::path& source, const std::string& name) {
  os::InputFile in(source);
  if (!in) throw ZipError("Arquivo não encontrado: \"" + source.string() + "\"");
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    throw ZipError("Não é um arquivo comum: \"" + source.string() + "\"");
  zip_fileinfo zi{};
  zi.tmz_date = zipTime(source);
  zi.external_fa = (static_cast<unsigned long>(S_IFREG | (st.st_mode & 07777)) << 16);
  const int zip64 = static_cast<std::uint64_t>(st.st_size) >= 0xffffffffULL;
  if (zipOpenNewFileInZip4_64(to, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                              0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix,
                              asciiOnly(name) ? 0 : kUtf8NamesFlag, zip64) != ZIP_OK)
    throw ZipError("Falha gravando o arquivo zip.");
  std::vector<char> buffer(kBuffer);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto n = in.gcount();
    if (n > 0 && zipWriteInFileInZip(to, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK)
      throw ZipError("Falha gravando o arquivo zip.");
  }
  if (in.bad()) throw ZipError("Falha lendo \"" + source.string() + "\"");
  if (zipCloseFileInZip(to) != ZIP_OK) throw ZipError("Falha gravando o arquivo zip.");
}

std::vector<std::string> nameParts(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : name) {
    if (c == '/' || c == '\\') {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty() && part != ".") parts.push_back(part);
  return parts;
}

// Writes the current entry into a new file, refusing more bytes than the entry declares.
void writeEntry(unzFile f, const EntryInfo& e, const fs::path& target) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw ZipError("Falha criando \"" + target.string() + "\": " + std::strerror(errno));
  std::uint64_t written = 0;
  try {
    readCurrent(f, e, [&](const char* data, int n) {
      written += static_cast<std::uint64_t>(n);
      if (written > e.size) throw ZipError("Entrada \"" + e.name + "\" maior que o tamanho declarado no arquivo zip.");
      for (int done = 0; done < n;) {
        const ssize_t w = ::write(fd, data + done, static_cast<std::size_t>(n - done));
        if (w < 0) {
          if (errno == EINTR) continue;
          throw ZipError("Falha gravando \"" + target.string() + "\": " + std::strerror(errno));
        }
        done += static_cast<int>(w);
      }
    });
  } catch (...) {
    ::close(fd);
    throw;
  }
  // On disk before it is moved into place: a power cut after the moves must not leave an empty file.
  const bool flushed = ::fsync(fd) == 0;
  if (::close(fd) != 0 || !flushed)
    throw ZipError("Falha gravando \"" + target.string() + "\": " + std::strerror(errno));
}

// Puts a folder's own entries (the names of what it holds) on disk.
void flushFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool flushed = fd >= 0 && ::fsync(fd) == 0;
  const std::string reason = std::strerror(errno);
  if (fd >= 0) ::close(fd);
  if (!flushed) throw ZipError("Falha gravando a pasta \"" + folder.string() + "\": " + reason);
}

// No part of relative below folder may be a symbolic link already there: renaming through one
// would write outside folder.
void refuseLinksOnTheWay(const fs::path& folder, const fs::path& relative) {
  fs::path at = folder;
  for (const auto& part : relative.parent_path()) {
    at /= part;
    std::error_code ec;
    const auto st = fs::symlink_status(at, ec);
    if (!ec && fs::is_symlink(st)) throw ZipError("Caminho de destino passa por um link: \"" + at.string() + "\"");
  }
}

// Permission bits only, and at most 0755 for an executable file, 0644 for any other.
unsigned limitedMode(unsigned mode) {
  mode &= 0777;
  return (mode & 0111) != 0 ? (mode & 0755) : (mode & 0644);
}

std::string sizeText(std::uint64_t bytes) {
  if (bytes >= (1ull << 20)) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

// The archive as a whole against the limits, before anything is written.
void checkLimits(const std::vector<EntryInfo>& entries, const ExtractLimits& limits) {
  std::uint64_t total = 0;
  for (const EntryInfo& e : entries) {
    if (e.directory) continue;
    const auto most = static_cast<unsigned __int128>(std::max<std::uint64_t>(e.compressedSize, 1)) * limits.maxRatio;
    if (e.size > limits.ratioCheckedAbove && e.size > most)
      throw ZipError("Arquivo zip recusado: a entrada \"" + e.name + "\" se expande de " + sizeText(e.compressedSize) +
                     " para " + sizeText(e.size) + ", mais de " + std::to_string(limits.maxRatio) +
                     " vezes o tamanho guardado.");
    total += e.size;
    if (total > limits.maxTotalBytes)
      throw ZipError("Arquivo zip recusado: descompactado passaria de " + sizeText(limits.maxTotalBytes) + ".");
  }
}

// Bytes the unprivileged user may still write on the file system that holds path.
std::uint64_t freeBytes(const fs::path& path) {
  struct statvfs vfs {};
  if (::statvfs(path.c_str(), &vfs) != 0)
    throw ZipError("Falha consultando o espaço livre em \"" + path.string() + "\": " + std::strerror(errno));
  return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

fs::path relativePath(const std::string& name) {
  fs::path relative;
  for (const auto& part : nameParts(name)) relative /= part;
  return relative;
}

// What the archive will put into the target: each folder and each file (the last entry of a
// name wins), by path relative to the target.
struct Plan {
  std::set<fs::path> folders;             // explicit folder entries and the parents of files
  std::map<fs::path, std::size_t> files;  // path -> index of its entry
  std::uint64_t bytes = 0;                // of the files written
};

Plan makePlan(const std::vector<EntryInfo>& entries) {
  Plan plan;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const fs::path relative = relativePath(entries[i].name);
    if (entries[i].directory)
      plan.folders.insert(relative);
    else
      plan.files[relative] = i;
    for (fs::path parent = relative.parent_path(); !parent.empty(); parent = parent.parent_path())
      plan.folders.insert(parent);
  }
  for (const auto& [relative, index] : plan.files) {
    if (plan.folders.count(relative))
      throw ZipError("Arquivo zip recusado: \"" + relative.string() + "\" é ao mesmo tempo arquivo e pasta.");
    plan.bytes += entries[index].size;
  }
  return plan;
}

// The checks that need the target as it is now: nothing is written yet.
void checkAgainstTarget(const Plan& plan, const fs::path& target) {
  std::error_code ec;
  for (const auto& relative : plan.folders) {
    refuseLinksOnTheWay(target, relative / "x");
    const auto st = fs::symlink_status(target / relative, ec);
    if (!ec && fs::exists(st) && !fs::is_directory(st))
      throw ZipError("Já existe um arquivo com o nome da pasta \"" + (target / relative).string() + "\"");
  }
  for (const auto& [relative, index] : plan.files) {
    refuseLinksOnTheWay(target, relative);
    const auto st = fs::symlink_status(target / relative, ec);
    if (!ec && fs::is_directory(st))
      throw ZipError("Já existe uma pasta com o nome \"" + (target / relative).string() + "\"");
  }
}

// The folders of path that do not exist yet, outermost first.
std::vector<fs::path> missingFolders(const fs::path& path) {
  std::vector<fs::path> missing;
  std::error_code ec;
  for (fs::path at = path; !at.empty() && !fs::exists(fs::symlink_status(at, ec)); at = at.parent_path()) {
    missing.insert(missing.begin(), at);
    if (at == at.parent_path()) break;
  }
  return missing;
}

// The staging folders of extractions into a folder are named ".x.desempacotando-" and a random
// suffix; each is locked for as long as its extraction runs.
const std::string kStagingTag = "desempacotando";
const std::string kStagingPrefix = ".x." + kStagingTag + "-";

// Locks a staging folder just made. The lock stays with the descriptor answered (-1: the folder
// is gone or taken, which only a concurrent clean-up can do).
int lockStaging(const fs::path& staging) {
  const int fd = ::open(staging.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat locked {};
  struct stat now {};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &locked) != 0 || ::lstat(staging.c_str(), &now) != 0 ||
      locked.st_dev != now.st_dev || locked.st_ino != now.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Removes the staging folders that an extraction interrupted by a crash or a power cut left in
// folder: those no running extraction holds locked.
void removeAbandonedStaging(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    if (path.filename().string().rfind(kStagingPrefix, 0) != 0) continue;
    if (!fs::is_directory(fs::symlink_status(path, ec))) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
    ::close(fd);
  }
}

// The moves into the target, each one undone in reverse order when a later one fails.
class Installation {
 public:
  Installation(fs::path target, fs::path asideFolder, std::size_t moves)
      : target_(std::move(target)), aside_(std::move(asideFolder)) {
    steps_.reserve(moves);  // recording a move that was made never fails
  }

  void createFolder(const fs::path& relative) {
    const fs::path folder = target_ / relative;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(folder, ec))) return;
    if (::mkdir(folder.c_str(), 0755) != 0)
      throw ZipError("Falha criando a pasta \"" + folder.string() + "\": " + std::strerror(errno));
    steps_.push_back({folder, {}, true});
  }

  // Puts staged in the place of relative; a file already there is kept aside until the end.
  void install(const fs::path& staged, const fs::path& relative) {
    const fs::path destination = target_ / relative;
    fs::path kept;
    struct stat st {};
    if (::lstat(destination.c_str(), &st) == 0) {
      kept = aside_ / std::to_string(steps_.size());
      if (std::rename(destination.c_str(), kept.c_str()) != 0)
        throw ZipError("Falha substituindo \"" + destination.string() + "\": " + std::strerror(errno));
    }
    if (std::rename(staged.c_str(), destination.c_str()) != 0) {
      const std::string reason = std::strerror(errno);
      if (!kept.empty() && std::rename(kept.c_str(), destination.c_str()) != 0)
        unrestored_.push_back(destination.string());
      throw ZipError("Falha gravando \"" + destination.string() + "\": " + reason);
    }
    steps_.push_back({destination, kept, false});
  }

  // Undoes every move made so far; the paths that could not be put back, if any.
  std::vector<std::string> undo() {
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
      bool ok = true;
      if (step->folder)
        ok = ::rmdir(step->path.c_str()) == 0;
      else if (!step->kept.empty())
        ok = std::rename(step->kept.c_str(), step->path.c_str()) == 0;
      else
        ok = ::unlink(step->path.c_str()) == 0;
      if (!ok) unrestored_.push_back(step->path.string());
    }
    steps_.clear();
    return unrestored_;
  }

 private:
  struct Step {
    fs::path path;
    fs::path kept;  // the file that stood there before, set aside
    bool folder;
  };
  fs::path target_, aside_;
  std::vector<Step> steps_;
  std::vector<std::string> unrestored_;
};

}  // namespace

bool isSafeEntryName(std::string_view name) {
  if (name.empty()) return false;
  if (name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  for (const auto& part : nameParts(name))
    if (part == "..") return false;
  return !nameParts(name).empty();
}

void addFiles(const std::string& archive, const std::vector<std::string>& files) {
  // The last file of a name wins; entries keep the order of the list.
  std::vector<std::pair<std::string, fs::path>> adding;
  for (const auto& file : files) {
    const fs::path source(file);
    const std::string name = source.filename().string();
    if (name.empty()) throw ZipError("Nome de arquivo vazio: \"" + file + "\"");
    std::erase_if(adding, [&](const auto& a) { return a.first == name; });
    adding.emplace_back(name, source);
  }

  const std::string temporary = besidePath(archive, "novo");
  zipFile to = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
  if (!to) throw ZipError("Falha criando o arquivo zip \"" + archive + "\": " + std::strerror(errno));
  try {
    if (fs::exists(archive)) {
      UnzHandle from = openForReading(archive);
      int rc = unzGoToFirstFile(from.get());
      while (rc == UNZ_OK) {
        const EntryInfo e = currentEntry(from.get());
        const bool replaced =
            std::any_of(adding.begin(), adding.end(), [&](const auto& a) { return a.first == e.name; });
        if (!replaced) copyRawEntry(from.get(), to);
        rc = unzGoToNextFile(from.get());
      }
      if (rc != UNZ_END_OF_LIST_OF_FILE) throw ZipError("Índice do arquivo zip danificado: \"" + archive + "\"");
    }
    for (const auto& [name, source] : adding) addFile(to, source, name);
    if (zipClose(to, nullptr) != ZIP_OK) {
      to = nullptr;
      throw ZipError("Falha gravando o arquivo zip \"" + archive + "\"");
    }
    to = nullptr;
    if (std::rename(temporary.c_str(), archive.c_str()) != 0)
      throw ZipError("Falha gravando o arquivo zip \"" + archive + "\": " + std::strerror(errno));
  } catch (...) {
    if (to) zipClose(to, nullptr);
    std::error_code ec;
    fs::remove(temporary, ec);
    throw;
  }
}

std::vector<EntryInfo> list(const std::string& archive) {
  UnzHandle f = openForReading(archive);
  std::vector<EntryInfo> entries;
  forEachEntry(f.get(), [&](EntryInfo e) { entries.push_back(std::move(e)); });
  return entries;
}

std::string test(const std::string& archive) {
  try {
    UnzHandle f = openForReading(archive);
    forEachEntry(f.get(), [&](const EntryInfo& e) {
      if (!e.directory) readCurrent(f.get(), e, [](const char*, int) {});
    });
    return {};
  } catch (const ZipError& e) {
    return e.what();
  }
}

void extractAll(const std::string& archive, const std::string& folder, const ExtractLimits& limits) {
  UnzHandle f = openForReading(archive);
  // Every name and size is checked before anything is written.
  std::vector<EntryInfo> entries;
  forEachEntry(f.get(), [&](EntryInfo e) {
    if (!isSafeEntryName(e.name)) throw ZipError("Entrada com caminho não permitido: \"" + e.name + "\"");
    if (e.link) throw ZipError("Entrada de link não permitida: \"" + e.name + "\"");
    if (entries.size() >= limits.maxEntries)
      throw ZipError("Arquivo zip recusado: mais de " + std::to_string(limits.maxEntries) + " entradas.");
    entries.push_back(std::move(e));
  });
  checkLimits(entries, limits);
  const Plan plan = makePlan(entries);

  fs::path target = fs::path(folder).lexically_normal();
  if (target.filename().empty()) target = target.parent_path();
  if (target.empty()) target = ".";
  checkAgainstTarget(plan, target);
  const std::vector<fs::path> created = missingFolders(target);
  {
    const fs::path existing = created.empty() ? target : created.front().parent_path();
    const std::uint64_t available = freeBytes(existing.empty() ? fs::path(".") : existing);
    const std::uint64_t needed = plan.bytes + limits.keepFree;
    if (needed > available)
      throw ZipError("Espaço livre insuficiente em \"" + target.string() + "\" para descompactar \"" + archive +
                     "\": são necessários " + sizeText(plan.bytes) + ", há " + sizeText(available) + " livres.");
  }

  // The target is made when missing (and removed again on failure); the staging folder sits
  // inside it, on the same file system, so that every move into place is a rename.
  bool keepStaging = false;
  fs::path staging;
  auto removeCreated = [&] {
    for (auto it = created.rbegin(); it != created.rend(); ++it) ::rmdir(it->c_str());
  };
  for (const fs::path& missing : created) {
    if (::mkdir(missing.c_str(), 0755) != 0 && errno != EEXIST) {
      const std::string reason = std::strerror(errno);
      removeCreated();
      throw ZipError("Falha criando a pasta \"" + missing.string() + "\": " + reason);
    }
  }
  removeAbandonedStaging(target);
  staging = besidePath(target / "x", kStagingTag);
  int stagingLock = -1;
  std::string reason;
  if (::mkdir(staging.c_str(), 0700) != 0) {
    reason = std::strerror(errno);
  } else if ((stagingLock = lockStaging(staging)) < 0) {
    reason = "removida durante a criação";
    ::rmdir(staging.c_str());
  }
  if (stagingLock < 0) {
    removeCreated();
    throw ZipError("Falha criando a pasta temporária \"" + staging.string() + "\": " + reason);
  }
  const fs::path unpacked = staging / "novo";
  const fs::path aside = staging / "substituidos";
  struct Cleanup {
    const fs::path& staging;
    const int lock;
    const bool& keep;
    std::function<void()> removeCreated;
    bool success = false;
    ~Cleanup() {
      std::error_code ignored;
      if (!keep) fs::remove_all(staging, ignored);
      ::close(lock);
      if (!success && !keep) removeCreated();
    }
  } cleanup{staging, stagingLock, keepStaging, removeCreated};

  std::error_code ec;
  if (!fs::create_directory(unpacked, ec) || !fs::create_directory(aside, ec))
    throw ZipError("Falha criando a pasta temporária \"" + staging.string() + "\": " + ec.message());

  // Everything into the staging folder.
  for (const auto& relative : plan.folders) {
    fs::create_directories(unpacked / relative, ec);
    if (ec) throw ZipError("Falha criando a pasta \"" + (unpacked / relative).string() + "\": " + ec.message());
  }
  std::size_t index = 0;
  int rc = unzGoToFirstFile(f.get());
  while (rc == UNZ_OK) {
    const EntryInfo& e = entries.at(index);
    const fs::path relative = relativePath(e.name);
    const auto chosen = plan.files.find(relative);
    if (!e.directory && chosen != plan.files.end() && chosen->second == index) {
      const fs::path staged = unpacked / relative;
      writeEntry(f.get(), e, staged);
      unsigned mode = e.mode & 0777;
      if (mode == 0) {
        struct stat old {};
        const fs::path destination = target / relative;
        mode = ::lstat(destination.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 0777) : 0644;
      }
      if (::chmod(staged.c_str(), limitedMode(mode)) != 0)
        throw ZipError("Falha gravando \"" + staged.string() + "\": " + std::strerror(errno));
    } else if (!e.directory) {
      readCurrent(f.get(), e, [](const char*, int) {});  // replaced by a later entry: checked only
    }
    ++index;
    rc = unzGoToNextFile(f.get());
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) throw ZipError("Índice do arquivo zip danificado.");
  // The staged files are on disk already; their names too before anything moves.
  flushFolder(unpacked);
  for (const auto& relative : plan.folders) flushFolder(unpacked / relative);

  // Then the moves; a failure puts back what was already moved.
  Installation installation(target, aside, plan.folders.size() + plan.files.size());
  try {
    for (const auto& relative : plan.folders) installation.createFolder(relative);
    for (const auto& [relative, i] : plan.files) installation.install(unpacked / relative, relative);
  } catch (const std::exception& e) {
    const std::vector<std::string> unrestored = installation.undo();
    if (unrestored.empty()) throw;
    // What could not be put back stays in the staging folder for the operator to recover.
    keepStaging = true;
    std::string list;
    for (const auto& path : unrestored) list += "\n" + path;
    throw ZipError(std::string(e.what()) + "\nNão foi possível restaurar (os arquivos anteriores estão em \"" +
                   aside.string() + "\"):" + list);
  }
  cleanup.success = true;
}

}  // namespace zip
