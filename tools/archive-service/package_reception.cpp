/*
 * Checks one uploaded package at a time and keeps the accepted ones in memory. The upload rule
 * hands a request to check(), which compares the MD5, unpacks the bytes into a scratch folder,
 * tests the order of the members and reads the index files, leaving at the first mismatch with an
 * error word. An accepted package goes into packages_, where the status rule looks it up later.
 * mutex_ guards that list. Both rules capture this object by pointer, so it must live as long as
 * they can be called.
 */
#include "tools/archive-service/package_reception.h"

#include <openssl/evp.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/untCriptografia.h"
#include "foundation/windows1252.h"
#include "platform/zip/zip_archive.h"

namespace archive_service {

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kIndexFiles = {"data.dat", "acaomarketing.dat", "acessos.dat", "arquivos.dat"};

// A file that cannot be opened gives an empty string, not an error, so a missing index file shows
// up later as one without lines.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines ended by CR LF; a last line without its ending still counts.
std::vector<std::string> splitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // "a\r\n\r\nb" gives "a", "" and "b". A final CR LF adds no empty line, because start then
  // equals the size; without one, start ends two past the size and the loop stops as well.
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Lines are split first and deciphered one by one, so the CR LF endings have to be outside the
// ciphered text.
std::vector<std::string> readIndex(const fs::path& path, bool ciphered, const std::string& key) {
  std::vector<std::string> lines;
  for (const std::string& line : splitLines(readFile(path)))
    lines.push_back(ciphered ? CryptString(false, line, key) : windows1252ToUtf8(line));
  return lines;
}

// A private folder for one check, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "recepcao-XXXXXX").string();
    // mkdtemp writes the real name over the X characters of pattern, which is why path_ is set
    // only afterwards. If it fails, the destructor does not run and there is nothing to remove.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
  }
  ~ScratchDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

PackageReception::PackageReception(ReceptionOptions options, std::function<long()> takeProtocol)
    : options_(std::move(options)), takeProtocol_(std::move(takeProtocol)) {}

std::vector<ReceivedPackage> PackageReception::packages() const {
  std::lock_guard lock(mutex_);
  return packages_;
}

ReplyRule PackageReception::uploadRule() {
  return [this](const ReceivedRequest& request) -> std::optional<ServiceReply> {
    // The test for an empty file list also protects check(), which takes the first file without
    // looking.
    if (request.endpoint != "recepcao" || request.files.empty() || request.field("cod")) return std::nullopt;
    return ServiceReply::text(check(request));
  };
}

ReplyRule PackageReception::statusRule() {
  return [this](const ReceivedRequest& request) -> std::optional<ServiceReply> {
    if (request.endpoint != "consulta" || request.value("cod") != "5") return std::nullopt;
    std::lock_guard lock(mutex_);
    // The oldest matching package wins. The size test guards the access to p.data[6], and the
    // lines are compared whole, including any quotes they hold.
    for (const auto& p : packages_)
      if (p.data.size() >= 7 && p.data[1] == request.value("usuario") && p.data[0] == request.value("cpfcnpj") &&
          p.data[6] == request.value("tiposervico"))
        return ServiceReply::text("ok:" + p.protocol + "|" + p.receivedAt);
    return ServiceReply::text("nao recebido");
  };
}

// The request must carry at least one file; only the first is examined. The password is tested
// before the MD5, so a request wrong in both gets "errosenha".
std::string PackageReception::check(const ReceivedRequest& request) {
  if (!options_.password.empty() && request.value("password") != options_.password) return "errosenha";
  const ReceivedFile& file = request.files.front();
  ReceivedPackage package;
  package.fileName = file.fileName;
  package.md5 = md5Hex(file.content);
  // The comparison is case-sensitive and md5Hex writes lower case, so an upper-case "smd5" is
  // refused.
  if (package.md5 != request.value("smd5")) return "md5erro";

  // A request without "proc_online" counts as ciphered.
  const bool ciphered = request.value("proc_online") != "1";
  try {
    ScratchDir scratch;
    const fs::path archive = scratch.path() / "pacote.zip";
    const fs::path folder = scratch.path() / "conteudo";
    // The temporary stream closes at the end of this statement, so the archive is completely on
    // disk before zip::test opens it.
    std::ofstream(archive, std::ios::binary)
        .write(file.content.data(), static_cast<std::streamsize>(file.content.size()));
    if (!zip::test(archive.string()).empty()) return "erroZB";
    std::vector<zip::EntryInfo> entries = zip::list(archive.string());
    zip::extractAll(archive.string(), folder.string());
    for (const auto& e : entries) package.entries.push_back(e.name);

    // Two layouts: a package of the wizard holds its images first, then the four index files in
    // their order; a mass package holds everything in name order ignoring case, each index file
    // once, with arquivos.dat last.
    if (entries.size() < kIndexFiles.size() + 1) return "erroZB";
    // Compares the last four entries with kIndexFiles: of 7 entries, positions 3 to 6. The size
    // test above keeps the subtraction from wrapping.
    bool ordemPacote = true;
    for (std::size_t i = 0; i < kIndexFiles.size(); ++i)
      if (entries[entries.size() - kIndexFiles.size() + i].name != kIndexFiles[i]) ordemPacote = false;
    auto minusculas = [](std::string t) {
      for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return t;
    };
    // The loop leaves out the pair that ends in arquivos.dat, since that file is last whatever its
    // name sorts to. With 7 entries it compares up to position 5.
    bool ordemMassa = entries.back().name == "arquivos.dat";
    for (std::size_t i = 0; ordemMassa && i + 2 < entries.size(); ++i)
      if (minusculas(entries[i + 1].name) < minusculas(entries[i].name)) ordemMassa = false;
    for (const std::string& indice : kIndexFiles)
      if (std::count_if(entries.begin(), entries.end(), [&](const zip::EntryInfo& e) { return e.name == indice; }) != 1)
        return "erroZB";
    if (!ordemPacote && !ordemMassa) return "erroZB";
    // The pages keep their archive order, and arquivos.dat must describe them in that same order.
    std::vector<zip::EntryInfo> paginas;
    for (const auto& e : entries)
      if (std::find(kIndexFiles.begin(), kIndexFiles.end(), e.name) == kIndexFiles.end()) paginas.push_back(e);
    const std::size_t images = paginas.size();

    package.data = readIndex(folder / "data.dat", ciphered, options_.dataKey);
    package.marketing = readIndex(folder / "acaomarketing.dat", ciphered, options_.dataKey);
    package.accesses = readIndex(folder / "acessos.dat", ciphered, options_.dataKey);
    package.files = readIndex(folder / "arquivos.dat", ciphered, options_.dataKey);
    // A wrong key deciphers to noise: the fixed words of data.dat tell.
    if (package.data.size() != 17 || package.data[2] != "\"CONFERENCIA\"" || package.data[5] != "\"CONTRATO\"")
      return "erroZB";
    // Each image has five lines: the first is its name, the fifth its size in decimal. Two images
    // need 10 lines, the second one's at 5 to 9.
    if (package.files.size() != images * 5) return "erroZB";
    for (std::size_t i = 0; i < images; ++i) {
      const auto& lines = package.files;
      if (lines[i * 5] != paginas[i].name || lines[i * 5 + 4] != std::to_string(paginas[i].size)) return "erroZB";
    }
  } catch (const std::exception&) {
    return "erroZB";
  }

  // Taken only after the slow unpacking. Search and insertion share one lock, so two simultaneous
  // uploads of the same bytes cannot both be stored. takeProtocol_ runs under it too and must not
  // call back into this object.
  std::lock_guard lock(mutex_);
  for (auto& known : packages_)
    if (known.md5 == package.md5) {
      // A repeated package gets its first protocol and time again, and no new number is used up.
      ++known.receptions;
      return "recebido@enviook" + known.protocol + "|" + known.receivedAt.substr(0, 10) + "|" +
             known.receivedAt.substr(11);
    }
  package.protocol = std::to_string(takeProtocol_ ? takeProtocol_() : nextProtocol_++);
  package.receivedAt = localTimeText();
  packages_.push_back(package);
  return "recebido@enviook" + package.protocol + "|" + package.receivedAt.substr(0, 10) + "|" +
         package.receivedAt.substr(11);
}

std::string localTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
  return text;
}

std::string md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0x3F becomes "3f".
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0x0F];
  }
  return out;
}

}  // namespace archive_service
