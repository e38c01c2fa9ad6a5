// The Windows-function stand-ins: environment folders, shortcuts as desktop entries, files by
// mask, disk space, folder removal, computer name, language and version lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>

#include "foundation/estacao_local.h"
#include "foundation/untFuncoesWindows.h"
#include "platform/os/version_block_reader.h"
#include "tests/support/outro_usuario.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A null value removes the variable, while an empty string sets it to empty. The tests depend on
// that difference.
void setOrUnset(const char* name, const char* value) {
  if (value)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

// Puts the variables back as they were when the test ends.
class SavedEnvironment {
 public:
  // The name pointers are stored as they are, so they must outlive this object; string literals
  // do. The object has to be created before the first change, or it would save the changed value.
  explicit SavedEnvironment(std::vector<const char*> names) {
    for (const char* n : names) {
      const char* v = std::getenv(n);
      saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  // Running in the destructor restores the variables even when an ASSERT leaves the test early.
  // Those that did not exist are removed again, not set to empty.
  ~SavedEnvironment() {
    for (const auto& [n, v] : saved_) setOrUnset(n, v ? v->c_str() : nullptr);
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

std::string variable(const std::string& name) {
  // The starting text shows whether the call overwrote the value: an unknown variable must give an
  // empty string and not leave this in place.
  std::string value = "lixo";
  LerVariavelAmbiente(name, value);
  return value;
}

std::vector<std::string> versionLines(std::uint32_t os, std::uint32_t type, std::uint32_t subtype,
                                      std::uint32_t flags) {
  // Only the four fields that choose the wording are set; the others keep the block's own
  // defaults.
  os::VersionBlock block;
  block.fileOS = os;
  block.fileType = type;
  block.fileSubtype = subtype;
  block.fileFlags = flags;
  std::vector<std::string> lines;
  LinhasVersao(block, lines);
  return lines;
}

}  // namespace

TEST(FuncoesWindows, VersionCodeIsNine) { EXPECT_EQ(ObterVersaoWindows(), 9); }

TEST(FuncoesWindows, EnvironmentFoldersFallBackToLinuxPlaces) {
  SavedEnvironment saved({"HOME", "XDG_RUNTIME_DIR", "TEMP", "ALLUSERSPROFILE", "PROGRAMFILES"});
  // TEMP is settled in steps: its own value if it is not empty, then XDG_RUNTIME_DIR, then .cache
  // under HOME. The lines below add one source at a time, from the weakest to the strongest.
  setOrUnset("HOME", "/home/operador");
  setOrUnset("XDG_RUNTIME_DIR", nullptr);
  setOrUnset("TEMP", nullptr);
  EXPECT_EQ(variable("TEMP"), "/home/operador/.cache");
  setOrUnset("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(variable("TEMP"), "/run/user/1000");
  setOrUnset("TEMP", "");
  EXPECT_EQ(variable("TEMP"), "/run/user/1000");
  setOrUnset("TEMP", "/srv/temp");
  EXPECT_EQ(variable("TEMP"), "/srv/temp");

  // These two fall back to fixed folders, and a value in the environment still wins.
  setOrUnset("ALLUSERSPROFILE", nullptr);
  setOrUnset("PROGRAMFILES", nullptr);
  EXPECT_EQ(variable("ALLUSERSPROFILE"), "/var/lib");
  EXPECT_EQ(variable("PROGRAMFILES"), "/opt");
  setOrUnset("PROGRAMFILES", "/usr/local");
  EXPECT_EQ(variable("PROGRAMFILES"), "/usr/local");

  setOrUnset("ZALTOR_NAO_EXISTE", nullptr);
  EXPECT_EQ(variable("ZALTOR_NAO_EXISTE"), "");
}

TEST(FuncoesWindows, AutostartEntryNamedUpToTheFirstDotCreatedOnceRemovedOnce) {
  SavedEnvironment saved({"XDG_CONFIG_DIRS"});
  TempDir dir;
  fs::create_directories(dir.path() / "xdg" / "autostart");
  // The variable holds a list, and the entry must land in its first folder. The second one is the
  // real system folder, which the test must not touch.
  setOrUnset("XDG_CONFIG_DIRS", (dir.file("xdg") + ":/etc/xdg").c_str());
  // The space in the folder makes Exec need quotes, while Path is written without them. The name
  // stops at the first dot, so app.setup.exe gives app and not app.setup.
  const std::string program = "/opt/Zaltor QZ/app.setup.exe";
  const std::string entry = dir.file("xdg/autostart/app.desktop");
  EXPECT_EQ(CaminhoAtalhoInicializacao(program), entry);

  EXPECT_TRUE(AtalhoInicializacao(program, true));
  EXPECT_EQ(readFileBytes(entry),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=app\n"
            "Exec=\"/opt/Zaltor QZ/app.setup.exe\"\n"
            "Path=/opt/Zaltor QZ\n"
            "Terminal=false\n");
  struct stat st {};
  ASSERT_EQ(::stat(entry.c_str(), &st), 0);
  // The entry has to be readable by users other than the one who wrote it, as it serves logins of
  // the whole machine.
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // Changed content tells a skipped write from a repeated one. The return value says whether
  // anything was done: true when the entry was created or removed, false when it was already as
  // asked.
  writeFileBytes(entry, "mexido");
  EXPECT_FALSE(AtalhoInicializacao(program, true));
  EXPECT_EQ(readFileBytes(entry), "mexido");
  EXPECT_TRUE(AtalhoInicializacao(program, false));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(AtalhoInicializacao(program, false));
  // A default-constructed directory_iterator is the end marker, so equality here means that the
  // folder is empty.
  EXPECT_EQ(fs::directory_iterator(dir.path() / "xdg" / "autostart"), fs::directory_iterator());  // no leftovers
}

TEST(FuncoesWindows, AnAutostartEntryThatExistsIsLeftWithoutWritingInItsFolder) {
  SavedEnvironment saved({"XDG_CONFIG_DIRS"});
  TempDir dir;
  const fs::path pasta = dir.path() / "xdg" / "autostart";
  fs::create_directories(pasta);
  setOrUnset("XDG_CONFIG_DIRS", dir.file("xdg").c_str());
  const std::string program = "/opt/Zaltor/Zaltor";
  writeFileBytes(CaminhoAtalhoInicializacao(program), "existente");
  // The folder's time set back: any file made and removed in it sets it to now.
  const timespec antes[2] = {{1000000000, 0}, {1000000000, 0}};
  // This comes after the entry is written, because creating the file would itself set the folder's
  // time to now.
  ASSERT_EQ(::utimensat(AT_FDCWD, pasta.c_str(), antes, 0), 0);

  EXPECT_FALSE(AtalhoInicializacao(program, true));
  struct stat st {};
  ASSERT_EQ(::stat(pasta.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(readFileBytes(CaminhoAtalhoInicializacao(program)), "existente");
}

TEST(FuncoesWindows, TestsKeepTheUsersFoldersInASandbox) {
  // Every test process starts with its home and XDG folders in a private temporary folder, so no
  // test writes an autostart entry for the whole system or into the real user's folders.
  const fs::path temporaria = fs::temp_directory_path();
  for (const char* variavel :
       {"HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    const char* valor = std::getenv(variavel);
    // This has to be fatal, as building a std::string from a null pointer on the next line is
    // undefined.
    ASSERT_NE(valor, nullptr) << variavel;
    // rfind with position 0 can only match at the start, so a result of 0 means that the value
    // begins with the temporary folder.
    EXPECT_EQ(std::string(valor).rfind(temporaria.string(), 0), 0u) << variavel << "=" << valor;
  }
  EXPECT_EQ(CaminhoAtalhoInicializacao("/opt/Zaltor/Zaltor").rfind(temporaria.string(), 0), 0u);
  EXPECT_TRUE(fs::is_directory(fs::path(std::getenv("XDG_CONFIG_DIRS")) / "autostart"));
}

TEST(FuncoesWindows, AutostartFolderDefaultsToTheSystemOne) {
  SavedEnvironment saved({"XDG_CONFIG_DIRS"});
  // Only the path is computed in this test and nothing is written, so the real system folder stays
  // untouched.
  setOrUnset("XDG_CONFIG_DIRS", nullptr);
  EXPECT_EQ(CaminhoAtalhoInicializacao("/opt/Zaltor/Zaltor"), "/etc/xdg/autostart/Zaltor.desktop");
}

TEST(FuncoesWindows, ExecLineQuotesWhatTheLauncherWouldSplitOrExpand) {
  SavedEnvironment saved({"XDG_CONFIG_DIRS"});
  TempDir dir;
  fs::create_directories(dir.path() / "xdg" / "autostart");
  setOrUnset("XDG_CONFIG_DIRS", dir.file("xdg").c_str());
  // Traced through: the $ becomes \$ by quoting and \\$ by value escaping, the % becomes %%, and
  // the single backslash becomes two and then four. The entry's file name keeps the raw
  // characters, as neither rule applies to it.
  ASSERT_TRUE(AtalhoInicializacao("/opt/a$b/100%\\x", true));
  const std::string text = readFileBytes(dir.file("xdg/autostart/100%\\x.desktop"));
  // Exec quoting (\$, %%, \\ inside quotes), then value escaping doubles each backslash.
  EXPECT_NE(text.find("Exec=\"/opt/a\\\\$b/100%%\\\\\\\\x\"\n"), std::string::npos) << text;
}

TEST(FuncoesWindows, InternetShortcutWrittenOnceAndRemoved) {
  TempDir dir;
  const std::string file = dir.file("ZaltorWEB.desktop");
  // The name comes from the file name without its extension, and the second argument ends up as
  // the icon.
  AtalhoInternet(file, "/opt/Zaltor/Zaltor", "https://zaltor.example/web?a=1&b=2", true);
  EXPECT_EQ(readFileBytes(file),
            "[Desktop Entry]\n"
            "Type=Link\n"
            "Name=ZaltorWEB\n"
            "URL=https://zaltor.example/web?a=1&b=2\n"
            "Icon=/opt/Zaltor/Zaltor\n");
  AtalhoInternet(file, "outro", "https://outro.example", true);
  EXPECT_NE(readFileBytes(file).find("zaltor.example/web"), std::string::npos);  // left unchanged
  // Removal looks only at the path, so the other arguments may be empty, and removing a file that
  // is already gone is not an error.
  AtalhoInternet(file, "", "", false);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_NO_THROW(AtalhoInternet(file, "", "", false));
}

TEST(FuncoesWindows, InternetShortcutValuesCannotAddKeys) {
  TempDir dir;
  const std::string file = dir.file("x.desktop");
  // A raw line break would end the URL value and make the rest a key of its own. It must be
  // written as a backslash and an n, which keeps everything on one line.
  AtalhoInternet(file, "icone", "https://a.example/\nExec=rm -rf ~", true);
  EXPECT_NE(readFileBytes(file).find("URL=https://a.example/\\nExec=rm -rf ~\n"), std::string::npos);
  // A folder that does not exist is reported by an exception, as this function returns no status.
  EXPECT_THROW(AtalhoInternet(dir.file("nao-existe/x.desktop"), "", "https://a.example", true), std::system_error);
}

TEST(FuncoesWindows, ExcluirArquivosDeletesMatchingFilesOnly) {
  TempDir dir;
  // The names cover upper case, a leading dot and no dot at all. With the folder and the link
  // below, they show that the mask ignores case, includes hidden files, skips folders and deletes
  // a link itself.
  for (const char* name : {"a.jpg", "B.JPG", "c.txt", ".oculto.jpg", "semponto"}) writeFileBytes(dir.file(name), "x");
  fs::create_directory(dir.path() / "pasta.jpg");
  fs::create_symlink(dir.file("c.txt"), dir.path() / "link.jpg");

  EXPECT_TRUE(ExcluirArquivos(dir.file("*.jpg")));
  EXPECT_FALSE(fs::exists(dir.file("a.jpg")));
  EXPECT_FALSE(fs::exists(dir.file("B.JPG")));
  EXPECT_FALSE(fs::exists(dir.file(".oculto.jpg")));
  EXPECT_FALSE(fs::is_symlink(dir.file("link.jpg")));
  EXPECT_TRUE(fs::exists(dir.file("c.txt")));  // the link went, not its target
  EXPECT_TRUE(fs::is_directory(dir.file("pasta.jpg")));

  // True means that no deletion failed, not that something was deleted, so an empty match and a
  // missing folder both succeed.
  EXPECT_TRUE(ExcluirArquivos(dir.file("*.png")));  // nothing matches
  EXPECT_TRUE(ExcluirArquivos(dir.file("nao-existe/*.*")));
  EXPECT_TRUE(ExcluirArquivos(dir.file("?.txt")));
  EXPECT_FALSE(fs::exists(dir.file("c.txt")));
  EXPECT_TRUE(ExcluirArquivos(dir.file("*.*")));  // every file, with or without a dot
  EXPECT_FALSE(fs::exists(dir.file("semponto")));
  EXPECT_TRUE(fs::is_directory(dir.file("pasta.jpg")));
}

TEST(FuncoesWindows, ExcluirArquivosStopsWhenAFileCannotBeDeleted) {
  TempDir dir;
  fs::create_directory(dir.path() / "fechada");
  writeFileBytes(dir.file("fechada/a.tif"), "x");
  const std::string mascara = dir.file("fechada/*.*");
  // Permission bits do not stop root, so closing the folder would prove nothing there and the
  // deletion has to run as someone else.
  if (PodeTrocarDeUsuario()) {
    // Root may delete anything: another user, who may read the folder but not write it, tries.
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(dir.file("fechada").c_str(), 0755);
    // The mask is relative, so it must be resolved from the folder passed first. From elsewhere
    // the folder would be missing, which counts as success and would give 1 instead of the
    // expected 0.
    EXPECT_EQ(ExecutarComoOutroUsuario(dir.path().string(), [] { return ExcluirArquivos("fechada/*.*") ? 1 : 0; }), 0);
  } else {
    ::chmod(dir.file("fechada").c_str(), 0500);
    // Deleting a file needs write permission on its folder, which 0500 withholds. The mode is
    // opened again afterwards so that the temporary folder can be cleaned up.
    EXPECT_FALSE(ExcluirArquivos(mascara));
    ::chmod(dir.file("fechada").c_str(), 0700);
  }
  EXPECT_TRUE(fs::exists(dir.file("fechada/a.tif")));
}

TEST(FuncoesWindows, DiskSpaceRuleCountsWholeKilobytes) {
  // Bytes are cut down to whole kilobytes before the comparison. One byte less than 100000 KB
  // counts as 99999 and is refused, while an exact match is enough.
  EXPECT_TRUE(EspacoSuficiente(100000ull * 1024, 100000));
  EXPECT_FALSE(EspacoSuficiente(100000ull * 1024 - 1, 100000));
  EXPECT_FALSE(EspacoSuficiente(99999ull * 1024, 100000));
  EXPECT_TRUE(EspacoSuficiente(0, 0));

  TempDir dir;
  EXPECT_TRUE(VerificarEspacoDisco(dir.path().string(), 1));
  // The amount is given in kilobytes, so 2^50 of them make 2^60 bytes.
  EXPECT_FALSE(VerificarEspacoDisco(dir.path().string(), std::int64_t{1} << 50));  // an exabyte
  // Space that cannot be measured counts as not enough.
  EXPECT_FALSE(VerificarEspacoDisco(dir.file("nao-existe"), 1));
}

TEST(FuncoesWindows, ExcluirPastaRemovesTheTreeButNotWhatLinksPointTo) {
  TempDir dir;
  fs::create_directories(dir.path() / "pacote" / "sub");
  fs::create_directories(dir.path() / "fora");
  writeFileBytes(dir.file("pacote/sub/1-1.jpg"), "x");
  writeFileBytes(dir.file("fora/guardado.txt"), "x");
  // The link leads out of the tree. A removal that followed it would empty the folder fora as
  // well.
  fs::create_directory_symlink(dir.path() / "fora", dir.path() / "pacote" / "link");

  ExcluirPasta(nullptr, dir.file("pacote") + "/");
  EXPECT_FALSE(fs::exists(dir.file("pacote")));
  EXPECT_TRUE(fs::exists(dir.file("fora/guardado.txt")));
  EXPECT_NO_THROW(ExcluirPasta(nullptr, dir.file("nao-existe")));
  // A path of blanks must be dropped before anything is removed.
  EXPECT_NO_THROW(ExcluirPasta(nullptr, "  "));
}

TEST(FuncoesWindows, ExcluirPastaGivenALinkRemovesTheLinkAndNotWhatItPointsTo) {
  TempDir dir;
  fs::create_directories(dir.path() / "fora");
  writeFileBytes(dir.file("fora/guardado.txt"), "x");
  // With a slash or /. at the end, the system resolves the link and sees the folder behind it. The
  // function has to cut those endings off first, or it would work on the target.
  for (const char* fim : {"", "/", "//", "/."}) {
    SCOPED_TRACE(std::string("link") + fim);
    fs::create_directory_symlink(dir.path() / "fora", dir.path() / "link");
    ExcluirPasta(nullptr, dir.file("link") + fim);
    // symlink_status looks at the link itself, whereas exists() would follow it and describe the
    // target.
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dir.path() / "link")));
    EXPECT_TRUE(fs::exists(dir.file("fora/guardado.txt")));
    // The link is normally gone by now, and this overload reports trouble through the code instead
    // of throwing.
    std::error_code ec;
    fs::remove(dir.path() / "link", ec);  // the next case starts from a fresh link
  }
}

TEST(FuncoesWindows, ComputerNameIsTheShortHostNameInUpperCase) {
  std::string name;
  ObterNomeComputador(name);
  // The array is zeroed and one byte is held back, so the name is terminated even if gethostname
  // cuts it short.
  char host[256] = {};
  ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
  // Without a dot, find gives npos and substr keeps the whole name.
  std::string expected = std::string(host).substr(0, std::string(host).find('.'));
  expected = QString::fromStdString(expected).toUpper().left(15).toStdString();
  EXPECT_EQ(name, expected);
  EXPECT_LE(name.size(), 15u);
}

// A second station on the same machine (the demo's scan server and client) is named by its
// settings; without the setting the host names the station.
TEST(FuncoesWindows, ComputerNameFromTheSettingsOfASecondStationOnTheMachine) {
  TempDir dir;
  std::string hospedeiro;
  // The host's own name is taken before the setting exists, to compare with the fallback further
  // down.
  ObterNomeComputador(hospedeiro);
  writeFileBytes(dir.file("com.conf"), "[estacao]\nnome =  cliente da demonstracao \nendereco= 127.0.0.3\n");
  writeFileBytes(dir.file("sem.conf"), "[ftp]\nporta=21\n");
  setenv("ZALTOR_CONF", dir.file("com.conf").c_str(), 1);
  std::string nome;
  ObterNomeComputador(nome);
  // The value is trimmed, put in upper case and cut to 15 characters, so "cliente da demonstracao"
  // ends after DEMO.
  EXPECT_EQ(nome, "CLIENTE DA DEMO");
  EXPECT_EQ(EnderecoEscutaEstacao(), "127.0.0.3");
  setenv("ZALTOR_CONF", dir.file("sem.conf").c_str(), 1);
  ObterNomeComputador(nome);
  EXPECT_EQ(nome, hospedeiro);
  EXPECT_EQ(EnderecoEscutaEstacao(), "");
  unsetenv("ZALTOR_CONF");
}

TEST(FuncoesWindows, LanguageNamesInTheirOwnLanguage) {
  // QString handles accented letters, which a byte-wise conversion of UTF-8 would leave in lower
  // case.
  auto upper = [](const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); };
  // Only a part is compared, because the language's own name may carry the region too.
  EXPECT_NE(upper(NomeIdioma("en_US.UTF-8")).find("ENGLISH"), std::string::npos);
  EXPECT_NE(upper(NomeIdioma("en_GB")).find("ENGLISH"), std::string::npos);
  EXPECT_EQ(upper(NomeIdioma("pt_BR.UTF-8")), "PORTUGUÊS");
  EXPECT_EQ(NomeIdioma("de_DE@euro"), "Deutsch");
  // An empty name, the C and POSIX locales and an unknown code all end in English, so there is
  // always a name to show.
  for (const char* english : {"", "C", "POSIX", "C.UTF-8", "xx_YY"})
    EXPECT_EQ(NomeIdioma(english), "English") << english;
  EXPECT_FALSE(ObterIdiomaSistema().empty());
}

TEST(FuncoesWindows, VersionLinesForPlatformTypeAndFlags) {
  using V = std::vector<std::string>;
  // With no flags there is no attribute line, so exactly two lines come back.
  EXPECT_EQ(versionLines(0, 0, 0, 0), (V{"Plataforma (OS): Desconhecido", "Tipo de Arquivo: Desconhecido"}));
  EXPECT_EQ(versionLines(0x40004, 2, 0, 0), (V{"Plataforma (OS): Win32 API", "Tipo de Arquivo: Dynamic-Link Lib."}));
  EXPECT_EQ(versionLines(0x10001, 3, 4, 0),
            (V{"Plataforma (OS): 16-bit Windows sob MS-DOS", "Tipo de Arquivo: Device driver - Driver de Vídeo"}));
  // Subtype 12 is unknown, and the text stops after the prefix "Driver ". Compare subtype 4 above,
  // which completes it.
  EXPECT_EQ(versionLines(0x40000, 3, 12, 0),
            (V{"Plataforma (OS): Windows NT", "Tipo de Arquivo: Device driver - Driver "}));
  EXPECT_EQ(versionLines(0x10000, 4, 3, 0), (V{"Plataforma (OS): MS-DOS", "Tipo de Arquivo: Fonte - Fonte TrueType"}));
  EXPECT_EQ(versionLines(0x20000, 5, 0, 0), (V{"Plataforma (OS): 16-bit OS/2", "Tipo de Arquivo: Virtual Device"}));
  EXPECT_EQ(versionLines(0x30000, 7, 0, 0), (V{"Plataforma (OS): 32-bit OS/2", "Tipo de Arquivo: Static-Link Lib."}));
  // An unknown platform is shown with its code in decimal, while type 6 leaves the label with
  // nothing after it.
  EXPECT_EQ(versionLines(77, 6, 0, 0), (V{"Plataforma (OS): Fora do Padrão. Código: 77", "Tipo de Arquivo: "}));
  // Any flag adds an attribute line in front of the other two. 0x3f sets six bits but gives five
  // names: bit 0x10 has none, so on its own it leaves just the label.
  EXPECT_EQ(versionLines(4, 1, 0, 0x3f).front(),
            "Atributos: *Debug* *Special Build* *Private Build* *Pre-Release Build* *Patched* ");
  EXPECT_EQ(versionLines(4, 1, 0, 0x10).front(), "Atributos: ");
}
