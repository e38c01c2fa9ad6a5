#include "platform/zip/zip_archive.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>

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

EntryInfo currentEntry(unzFile f) {
  unz_file_info64 info{};
  char name[4096];
  if (unzGetCurrentFileInfo64(f, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
    throw ZipError("Cabeçalho de entrada do arquivo zip danificado.");
  EntryInfo e;
  e.name = name;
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

// Reads the current entry to its end, handing each piece to sink; throws on a damaged entry.
template <typename Sink>
void readCurrent(unzFile f, const std::string& name, Sink&& sink) {
  if (unzOpenCurrentFile(f) != UNZ_OK) throw ZipError("Entrada \"" + name + "\" danificada ou não suportada.");
  std::vector<char> buffer(kBuffer);
  int n = 0;
  while ((n = unzReadCurrentFile(f, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) sink(buffer.data(), n);
  const int closed = unzCloseCurrentFile(f);
  if (n < 0) throw ZipError("Entrada \"" + name + "\" danificada.");
  if (closed == UNZ_CRCERROR) throw ZipError("Entrada \"" + name + "\" com soma de verificação inválida.");
  if (closed != UNZ_OK) throw ZipError("Entrada \"" + name + "\" danificada.");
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
  char name[4096];
  if (unzGetCurrentFileInfo64(from, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
    throw ZipError("Cabeçalho de entrada do arquivo zip danificado.");
  int method = 0, level = 0;
  if (unzOpenCurrentFile2(from, &method, &level, 1) != UNZ_OK)
    throw ZipError(std::string("Entrada \"") + name + "\" danificada.");
  zip_fileinfo zi{};
  zi.dosDate = info.dosDate;
  zi.internal_fa = info.internal_fa;
  zi.external_fa = info.external_fa;
  const int zip64 = info.uncompressed_size >= 0xffffffffULL || info.compressed_size >= 0xffffffffULL;
  if (zipOpenNewFileInZip4_64(to, name, &zi, nullptr, 0, nullptr, 0, nullptr, method, level, 1, -MAX_WBITS,
                              DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, info.version, info.flag & kUtf8NamesFlag,
                              zip64) != ZIP_OK)
    throw ZipError("Falha gravando o arquivo zip.");
  std::vector<char> buffer(kBuffer);
  int n = 0;
  while ((n = unzReadCurrentFile(from, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0)
    if (zipWriteInFileInZip(to, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK)
      throw ZipError("Falha gravando o arquivo zip.");
  unzCloseCurrentFile(from);
  if (n < 0) throw ZipError(std::string("Entrada \"") + name + "\" danificada.");
  if (zipCloseFileInZipRaw64(to, info.uncompressed_size, info.crc) != ZIP_OK)
    throw ZipError("Falha gravando o arquivo zip.");
}

void addFile(zipFile to, const fs::path& source, const std::string& name) {
  std::ifstream in(source, std::ios::binary);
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

// Writes the current entry into a new file; mode 0 means "not carried by the archive".
void writeEntry(unzFile f, const EntryInfo& e, const fs::path& target) {
  fs::create_directories(target.parent_path());
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw ZipError("Falha criando \"" + target.string() + "\": " + std::strerror(errno));
  try {
    readCurrent(f, e.name, [&](const char* data, int n) {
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
  if (::close(fd) != 0) throw ZipError("Falha gravando \"" + target.string() + "\": " + std::strerror(errno));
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
      if (!e.directory) readCurrent(f.get(), e.name, [](const char*, int) {});
    });
    return {};
  } catch (const ZipError& e) {
    return e.what();
  }
}

void extractAll(const std::string& archive, const std::string& folder) {
  UnzHandle f = openForReading(archive);
  // Every name is checked before anything is written.
  std::vector<EntryInfo> entries;
  forEachEntry(f.get(), [&](EntryInfo e) {
    if (!isSafeEntryName(e.name)) throw ZipError("Entrada com caminho não permitido: \"" + e.name + "\"");
    if (e.link) throw ZipError("Entrada de link não permitida: \"" + e.name + "\"");
    entries.push_back(std::move(e));
  });

  const fs::path target = fs::path(folder).lexically_normal();
  const fs::path targetName = target.filename().empty() ? target.parent_path() : target;
  // The staging folder sits inside an existing target (same file system, and the user may write
  // there even where the target's parent is not the user's), else beside the target to be made.
  std::error_code ec;
  const bool targetExists = fs::is_directory(targetName, ec);
  const fs::path staging = targetExists ? fs::path(besidePath(targetName / "x", "desempacotando"))
                                        : fs::path(besidePath(targetName, "desempacotando"));
  if (!targetExists)
    fs::create_directories(targetName.parent_path().empty() ? fs::path(".") : targetName.parent_path(), ec);
  if (!fs::create_directory(staging, ec) || ec)
    throw ZipError("Falha criando a pasta temporária \"" + staging.string() + "\": " + ec.message());
  struct StagingRemover {
    fs::path path;
    ~StagingRemover() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } remover{staging};

  // Pass 1: everything into the staging folder.
  std::map<fs::path, const EntryInfo*> files;
  std::vector<fs::path> folders;
  std::size_t index = 0;
  int rc = unzGoToFirstFile(f.get());
  while (rc == UNZ_OK) {
    const EntryInfo& e = entries.at(index++);
    fs::path relative;
    for (const auto& part : nameParts(e.name)) relative /= part;
    if (e.directory) {
      folders.push_back(relative);
    } else {
      const fs::path staged = staging / relative;
      std::error_code gone;
      fs::remove(staged, gone);  // a later entry of the same name wins
      writeEntry(f.get(), e, staged);
      files[relative] = &e;
    }
    rc = unzGoToNextFile(f.get());
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) throw ZipError("Índice do arquivo zip danificado.");

  // Pass 2: checks that need the target, then each file renamed into place.
  for (const auto& [relative, e] : files) {
    refuseLinksOnTheWay(targetName, relative);
    const fs::path destination = targetName / relative;
    const auto st = fs::symlink_status(destination, ec);
    if (!ec && fs::is_directory(st)) throw ZipError("Já existe uma pasta com o nome \"" + destination.string() + "\"");
  }
  fs::create_directories(targetName, ec);
  if (ec) throw ZipError("Falha criando a pasta \"" + targetName.string() + "\": " + ec.message());
  for (const auto& relative : folders) {
    refuseLinksOnTheWay(targetName, relative / "x");
    fs::create_directories(targetName / relative, ec);
  }
  for (const auto& [relative, e] : files) {
    const fs::path staged = staging / relative;
    const fs::path destination = targetName / relative;
    unsigned mode = e->mode & 07777;
    if (mode == 0) {
      struct stat old {};
      mode = ::lstat(destination.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0644;
    }
    ::chmod(staged.c_str(), mode);
    fs::create_directories(destination.parent_path(), ec);
    if (std::rename(staged.c_str(), destination.c_str()) != 0)
      throw ZipError("Falha gravando \"" + destination.string() + "\": " + std::strerror(errno));
  }
}

}  // namespace zip
