/*
 * Carries out the operating-system tasks the rest of the program asks for, through POSIX calls,
 * std::filesystem, Qt's locale data and the os helpers. The functions are largely independent and
 * keep no state between calls; settings files and environment variables are read afresh each time.
 * Failure is reported in different ways: some functions answer false, the computer name and the
 * internet shortcut throw, and ExcluirPasta stays silent. The computer name is asked through
 * colaboradores::Computador, for which ComputadorSistema holds the system's own rule.
 */
#include "foundation/untFuncoesWindows.h"

#include <dirent.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QLocale>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "foundation/estacao_local.h"
#include "foundation/texto.h"
#include "platform/os/desktop_entry.h"
#include "platform/os/file_streams.h"
#include "platform/os/proc_table.h"
#include "platform/os/version_block_reader.h"

namespace fs = std::filesystem;

namespace {

// getenv answers null for an unset variable, from which a std::string must not be built. Unset and
// empty therefore look the same to the callers.
std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Tries HOME, then the home folder in the effective user's account entry, and at last /tmp, so the
// result is not left empty for want of HOME.
std::string homeFolder() {
  std::string home = environmentValue("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// LANG of a shell-style settings file ("LANG=pt_BR.UTF-8", quotes allowed).
std::string langFromFile(const char* path) {
  // A file that cannot be opened makes the loop end at once, and the empty result sends
  // ObterIdiomaSistema to its next source.
  os::InputFile in(path);
  std::string line;
  while (std::getline(in, line)) {
    line = Aparar(line);
    // The name must begin the trimmed line, so "#LANG=..." and "LANGUAGE=..." are passed over. The
    // first match decides, even with an empty value.
    if (line.rfind("LANG=", 0) != 0) continue;
    std::string value = line.substr(5);
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

std::uint8_t ObterVersaoWindows() { return 9; }

std::string NomeIdioma(const std::string& Localidade) {
  // Cuts the character set and the modifier: "pt_BR.UTF-8" becomes "pt_BR".
  std::string name = Localidade.substr(0, Localidade.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return "English";
  const QLocale locale(QString::fromStdString(name));
  // Qt turns a name it does not recognise into the C locale, so such names also answer "English".
  if (locale.language() == QLocale::C) return "English";
  // The locale is rebuilt from the language alone, so pt_BR and pt_PT ask for the same name.
  QString native = QLocale(locale.language()).nativeLanguageName();
  if (native.isEmpty()) return "English";
  // The limit counts QString units before the conversion, so a name with accented letters may
  // exceed 100 bytes in UTF-8.
  return native.left(100).toStdString();
}

std::string ObterIdiomaSistema() {
  std::string lang = langFromFile("/etc/locale.conf");
  if (lang.empty()) lang = langFromFile("/etc/default/locale");
  if (lang.empty()) lang = environmentValue("LANG");
  return NomeIdioma(lang);
}

void LerVariavelAmbiente(const std::string& Nome, std::string& Valor) {
  Valor = environmentValue(Nome.c_str());
  if (!Valor.empty()) return;
  if (Nome == "TEMP") {
    Valor = environmentValue("XDG_RUNTIME_DIR");
    if (Valor.empty()) Valor = homeFolder() + "/.cache";
  } else if (Nome == "ALLUSERSPROFILE") {
    Valor = "/var/lib";
  } else if (Nome == "PROGRAMFILES") {
    Valor = "/opt";
  }
}

std::string CaminhoAtalhoInicializacao(const std::string& Programa) {
  std::string folder = environmentValue("XDG_CONFIG_DIRS");
  // Only the first folder of the colon-separated list counts. The test for empty comes after the
  // cut, so a list that begins with ":" also falls back to /etc/xdg.
  folder = folder.substr(0, folder.find(':'));
  if (folder.empty()) folder = "/etc/xdg";
  const std::string file = fileNameOf(Programa);
  // The cut is at the first dot: "/opt/app/servico.bin.1" gives "servico.desktop".
  return (fs::path(folder) / "autostart" / (file.substr(0, file.find('.')) + ".desktop")).string();
}

bool AtalhoInicializacao(const std::string& Programa, bool Criar) {
  const std::string entry = CaminhoAtalhoInicializacao(Programa);
  if (!Criar) return ::unlink(entry.c_str()) == 0;
  const std::string file = fileNameOf(Programa);
  const std::string text = os::desktopEntryText({
      {"Type", "Application"},
      {"Name", file.substr(0, file.find('.'))},
      {"Exec", os::desktopExecLine({Programa})},
      {"Path", fs::path(Programa).parent_path().string()},
      {"Terminal", "false"},
  });
  std::error_code ec;
  return os::createFileExclusive(entry, text, 0644, ec);
}

bool ArquivoLivre(const std::string& Arquivo) {
  struct stat st {};
  // An empty name, a missing file and a folder all answer false.
  if (Arquivo.empty() || ::stat(Arquivo.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // Clearing a read-only attribute: the owner may write again.
  if (!(st.st_mode & S_IWUSR) && st.st_uid == ::geteuid()) ::chmod(Arquivo.c_str(), (st.st_mode & 07777) | S_IWUSR);
  return !os::isOpenForWriting(Arquivo);
}

// If Nome() throws, the assignment never happens, which is how the caller's text stays as it was.
void ObterNomeComputador(std::string& Nome) { Nome = colaboradores::Computador->Nome(); }

std::string ComputadorSistema::Nome() {
  // A second station on the same machine (the demo's scan server and client) takes its name from
  // the settings.
  if (std::string configurado = NomeEstacaoConfigurado(); !configurado.empty()) return configurado;
  // The zeroed buffer and the size one short of it keep a closing zero even when the system cuts a
  // long name.
  char buffer[256] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0)
    throw std::system_error(errno, std::generic_category(), "Falha obtendo o nome do computador");
  std::string name = Aparar(buffer);
  name = name.substr(0, name.find('.'));
  if (name.empty()) throw std::runtime_error("Falha obtendo o nome do computador: o sistema não tem nome de máquina");
  // The domain is already gone here, so "estacao-fiscal-01.rede.local" ends as "ESTACAO-FISCAL-".
  // A name from the settings returns earlier and is neither cut nor put in upper case.
  return MaiusculasAscii(name).substr(0, 15);
}

std::string NomeComputador() {
  std::string nome;
  ObterNomeComputador(nome);
  return nome;
}

std::string NomeComputadorOuVazio() {
  try {
    return NomeComputador();
  } catch (const std::exception&) {
    return {};
  }
}

void LinhasVersao(const os::VersionBlock& Bloco, std::vector<std::string>& Linhas) {
  using namespace os;
  for (const char* key : {"CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
                          "OriginalFilename", "ProductName", "ProductVersion", "Comments"}) {
    // A key the block lacks adds no line, so a line's position does not tell which value it holds.
    if (const std::string* value = Bloco.find(key)) Linhas.push_back(*value);
  }

  // The texts add up in this order: the debug and patched flags together give "Atributos: *Debug*
  // *Patched* ", with the space at the end.
  if (Bloco.fileFlags != 0) {
    std::string line = "Atributos: ";
    if (Bloco.fileFlags & kFlagDebug) line += "*Debug* ";
    if (Bloco.fileFlags & kFlagSpecialBuild) line += "*Special Build* ";
    if (Bloco.fileFlags & kFlagPrivateBuild) line += "*Private Build* ";
    if (Bloco.fileFlags & kFlagPreRelease) line += "*Pre-Release Build* ";
    if (Bloco.fileFlags & kFlagPatched) line += "*Patched* ";
    Linhas.push_back(line);
  }

  std::string os;
  switch (Bloco.fileOS) {
    case 0:
      os = "Desconhecido";
      break;
    case 0x4:
    case 0x40004:
      os = "Win32 API";
      break;
    case 0x10000:
      os = "MS-DOS";
      break;
    case 0x10001:
      os = "16-bit Windows sob MS-DOS";
      break;
    case 0x20000:
      os = "16-bit OS/2";
      break;
    case 0x30000:
      os = "32-bit OS/2";
      break;
    case 0x40000:
      os = "Windows NT";
      break;
    default:
      // The code is written in decimal: 0x20002 appears as 131074.
      os = "Fora do Padrão. Código: " + std::to_string(Bloco.fileOS);
      break;
  }
  Linhas.push_back("Plataforma (OS): " + os);

  static const char* const kDrivers[] = {"Desconhecido", "de Impressao", "de Teclado", "de Idioma",  "de Vídeo",
                                         "de Mouse",     "de Rede",      "de Sistema", "Instalavel", "Multimida"};
  static const char* const kFonts[] = {"Desconhecida", "Raster", "Vetorial", "TrueType"};
  std::string type;
  switch (Bloco.fileType) {
    case 0:
      type = "Desconhecido";
      break;
    case 1:
      type = "Aplicacao";
      break;
    case 2:
      type = "Dynamic-Link Lib.";
      break;
    case 3:
      type = "Device driver - Driver ";
      // The subtype comes from the file, so it is checked against the table before use. One past
      // the end leaves the text without a kind; 2 gives "Device driver - Driver de Teclado".
      if (Bloco.fileSubtype < std::size(kDrivers)) type += kDrivers[Bloco.fileSubtype];
      break;
    case 4:
      type = "Fonte - Fonte ";
      if (Bloco.fileSubtype < std::size(kFonts)) type += kFonts[Bloco.fileSubtype];
      break;
    case 5:
      type = "Virtual Device";
      break;
    case 7:
      type = "Static-Link Lib.";
      break;
    // Any other type code leaves type empty, and the line reads just "Tipo de Arquivo: ".
    default:
      break;
  }
  Linhas.push_back("Tipo de Arquivo: " + type);
}

bool LerVersaoArquivo(const std::string& Arquivo, std::vector<std::string>& Linhas) {
  const auto block = os::readVersionBlock(Arquivo);
  if (!block) return false;
  LinhasVersao(*block, Linhas);
  return std::any_of(Linhas.begin(), Linhas.end(), [](const std::string& l) { return !l.empty(); });
}

bool ExcluirArquivos(const std::string& Mascara) {
  const auto slash = Mascara.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : Mascara.substr(0, slash));
  std::string pattern = slash == std::string::npos ? Mascara : Mascara.substr(slash + 1);
  // fnmatch would ask for a dot in the name, so names without an extension would be missed.
  if (pattern == "*.*") pattern = "*";

  // The names are gathered first and deleted once the folder is closed, because removing entries
  // while readdir runs leaves open which ones it still returns.
  std::vector<std::string> matches;
  {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    // A folder that cannot be opened counts as one where nothing matched.
    if (!dir) return true;
    while (dirent* e = ::readdir(dir.get())) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      // Without FNM_PERIOD, "*" also matches names that begin with a dot.
      if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
      const std::string path = folder + "/" + name;
      struct stat st {};
      // lstat looks at a link itself, so a link to a folder is not taken for a folder and is
      // deleted as a file.
      if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
      matches.push_back(path);
    }
  }
  // A file that vanished in the meantime counts as deleted. After a real failure, the files
  // already removed stay removed.
  for (const auto& path : matches)
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
  return true;
}

void AtalhoInternet(const std::string& Arquivo, const std::string& Icone, const std::string& URL, bool Criar) {
  if (!Criar) {
    ::unlink(Arquivo.c_str());
    return;
  }
  const std::string text = os::desktopEntryText({
      {"Type", "Link"},
      {"Name", fs::path(Arquivo).stem().string()},
      {"URL", URL},
      {"Icon", Icone},
  });
  std::error_code ec;
  // An existing file is the one failure that counts as success; other failures throw with the
  // system's code and the path.
  if (os::createFileExclusive(Arquivo, text, 0644, ec) || ec == std::errc::file_exists) return;
  throw std::system_error(ec, Arquivo);
}

bool EspacoSuficiente(std::uint64_t BytesLivres, std::int64_t TamanhoKB) {
  // Testing for zero or less first keeps a negative size from turning into a huge unsigned one.
  // The division rounds down: 2047 free bytes satisfy 1 KB but not 2.
  return TamanhoKB <= 0 || BytesLivres / 1024 >= static_cast<std::uint64_t>(TamanhoKB);
}

bool VerificarEspacoDisco(const std::string& Caminho, std::int64_t TamanhoKB) {
  struct statvfs vfs {};
  if (::statvfs(Caminho.c_str(), &vfs) != 0) return false;
  // f_bfree counts blocks of f_frsize bytes, including those reserved for the superuser. The cast
  // makes the product 64 bits wide.
  return EspacoSuficiente(static_cast<std::uint64_t>(vfs.f_bfree) * vfs.f_frsize, TamanhoKB);
}

void ExcluirPasta(QWidget* /*Janela*/, const std::string& Pasta) {
  if (Aparar(Pasta).empty()) return;
  // A final separator would make the system resolve a link standing in the folder's place and
  // the removal would empty what it points to; without it, the link itself is what goes.
  fs::path alvo = fs::path(Pasta).lexically_normal();
  // "/dados/lote/" has an empty last part and becomes "/dados/lote". The root has no relative
  // part, so it stays "/" for the next test to refuse.
  if (alvo.filename().empty() && alvo.has_relative_path()) alvo = alvo.parent_path();
  // Compared after normalisation, so "/dados/.." is refused as well.
  if (alvo == "/") return;
  std::error_code ec;
  // With an error code the removal does not throw for file system errors. The code is dropped, so
  // the caller is not told when something remains.
  fs::remove_all(alvo, ec);
}
