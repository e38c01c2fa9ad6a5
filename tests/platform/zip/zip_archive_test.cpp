// Zip archives on real files: archives this module writes are read back by python3's zipfile,
// archives written by python3 and the zip tool are read and extracted here, entry replacement,
// the test of every entry, and extraction refusing names and links that would leave the folder
// (the target then left byte for byte as it was).
#include "platform/zip/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/os/subprocess.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Runs a python3 program with the test folder as its working folder; its standard output.
std::string python(const TempDir& dir, const std::string& program) {
  writeFileBytes(dir.file("script.py"), "import os, sys, zipfile\nos.chdir(sys.argv[1])\n" + program);
  const auto r = os::runCommand({"/usr/bin/python3", dir.file("script.py"), dir.path().string()}, 60s);
  EXPECT_EQ(r.exitCode, 0) << program;
  return r.output;
}

// Every regular file below folder with its bytes, by relative path.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string rel = fs::relative(e.path(), folder).string();
    files[rel] = e.is_symlink() ? "link" : e.is_regular_file() ? readFileBytes(e.path().string()) : "dir";
  }
  return files;
}

unsigned modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

std::vector<std::string> names(const std::string& archive) {
  std::vector<std::string> n;
  for (const auto& e : zip::list(archive)) n.push_back(e.name);
  return n;
}

}  // namespace

TEST(ZipArchive, CreatesDeflatedEntriesWithBareNamesThatPythonReads) {
  TempDir dir;
  fs::create_directories(dir.file("pacote/sub"));
  writeFileBytes(dir.file("pacote/data.dat"), "linha 1\r\nlinha 2\r\n");
  writeFileBytes(dir.file("pacote/sub/1-1.jpg"), std::string(100000, 'x'));
  writeFileBytes(dir.file("pacote/vazio.dat"), "");
  const std::string archive = dir.file("pacote.zip");
  zip::addFiles(archive, {dir.file("pacote/data.dat"), dir.file("pacote/sub/1-1.jpg"), dir.file("pacote/vazio.dat")});

  const auto entries = zip::list(archive);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(names(archive), (std::vector<std::string>{"data.dat", "1-1.jpg", "vazio.dat"}));
  EXPECT_EQ(entries[1].method, 8);
  EXPECT_LT(entries[1].compressedSize, 1000u);
  EXPECT_EQ(entries[1].size, 100000u);
  EXPECT_EQ(zip::test(archive), "");

  const std::string out = python(dir,
                                 "z = zipfile.ZipFile('pacote.zip')\n"
                                 "assert z.testzip() is None\n"
                                 "for i in z.infolist(): print(i.filename, i.compress_type, len(z.read(i)))\n"
                                 "print(z.read('data.dat') == b'linha 1\\r\\nlinha 2\\r\\n')\n");
  EXPECT_EQ(out, "data.dat 8 18\n1-1.jpg 8 100000\nvazio.dat 8 0\nTrue\n");
}

TEST(ZipArchive, AddingANameAgainReplacesItsEntry) {
  TempDir dir;
  fs::create_directories(dir.file("a"));
  fs::create_directories(dir.file("b"));
  writeFileBytes(dir.file("a/data.dat"), "antigo");
  writeFileBytes(dir.file("a/hash.dat"), "md5");
  writeFileBytes(dir.file("b/data.dat"), "novo conteúdo");
  const std::string archive = dir.file("p.zip");
  zip::addFiles(archive, {dir.file("a/data.dat"), dir.file("a/hash.dat")});
  zip::addFiles(archive, {dir.file("b/data.dat")});

  EXPECT_EQ(names(archive), (std::vector<std::string>{"hash.dat", "data.dat"}));
  EXPECT_EQ(zip::test(archive), "");
  zip::extractAll(archive, dir.file("saida"));
  EXPECT_EQ(snapshot(dir.file("saida")),
            (std::map<std::string, std::string>{{"data.dat", "novo conteúdo"}, {"hash.dat", "md5"}}));

  // Twice in one call: the last one wins, still once.
  zip::addFiles(archive, {dir.file("a/data.dat"), dir.file("b/data.dat")});
  EXPECT_EQ(names(archive), (std::vector<std::string>{"hash.dat", "data.dat"}));
  EXPECT_EQ(python(dir, "print(zipfile.ZipFile('p.zip').read('data.dat').decode())\n"), "novo conteúdo\n");
}

TEST(ZipArchive, AFailedAddLeavesTheArchiveAsItWas) {
  TempDir dir;
  writeFileBytes(dir.file("data.dat"), "um");
  const std::string archive = dir.file("p.zip");
  zip::addFiles(archive, {dir.file("data.dat")});
  const std::string before = readFileBytes(archive);
  EXPECT_THROW(zip::addFiles(archive, {dir.file("data.dat"), dir.file("falta.dat")}), zip::ZipError);
  EXPECT_EQ(readFileBytes(archive), before);
  EXPECT_EQ(snapshot(dir.path()).size(), 2u);  // no temporary file left beside it
}

TEST(ZipArchive, ExtractsArchivesOfPythonAndTheZipTool) {
  TempDir dir;
  python(dir,
         "with zipfile.ZipFile('py.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
         "  z.writestr('leia.txt', 'olá')\n"
         "  z.writestr('pasta/', '')\n"
         "  z.writestr('pasta/dentro/f.bin', bytes(range(256)) * 40)\n"
         "  z.writestr('guardado.txt', 'sem compressão', compress_type=zipfile.ZIP_STORED)\n");
  zip::extractAll(dir.file("py.zip"), dir.file("py"));
  std::string bytes;
  for (int i = 0; i < 40; ++i)
    for (int c = 0; c < 256; ++c) bytes += static_cast<char>(c);
  EXPECT_EQ(snapshot(dir.file("py")), (std::map<std::string, std::string>{{"leia.txt", "olá"},
                                                                          {"pasta", "dir"},
                                                                          {"pasta/dentro", "dir"},
                                                                          {"pasta/dentro/f.bin", bytes},
                                                                          {"guardado.txt", "sem compressão"}}));

  fs::create_directories(dir.file("fonte"));
  writeFileBytes(dir.file("fonte/Zaltor"), "#!/bin/sh\necho programa\n");
  fs::permissions(dir.file("fonte/Zaltor"), fs::perms(0755));
  writeFileBytes(dir.file("fonte/zaltor.conf"), "[x]\n");
  fs::permissions(dir.file("fonte/zaltor.conf"), fs::perms(0640));
  const auto r =
      os::runCommand({"sh", "-c", "cd '" + dir.file("fonte") + "' && zip -q -9 ../tool.zip Zaltor zaltor.conf"}, 60s);
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_EQ(zip::test(dir.file("tool.zip")), "");
  zip::extractAll(dir.file("tool.zip"), dir.file("tool"));
  EXPECT_EQ(readFileBytes(dir.file("tool/Zaltor")), "#!/bin/sh\necho programa\n");
  EXPECT_EQ(modeOf(dir.file("tool/Zaltor")), 0755u);
  EXPECT_EQ(modeOf(dir.file("tool/zaltor.conf")), 0640u);
}

TEST(ZipArchive, AReplacedFileKeepsItsModeWhenTheArchiveCarriesNone) {
  TempDir dir;
  fs::create_directories(dir.file("inst"));
  writeFileBytes(dir.file("inst/Zaltor"), "velho");
  fs::permissions(dir.file("inst/Zaltor"), fs::perms(0750));
  python(dir,
         "with zipfile.ZipFile('win.zip', 'w') as z:\n"
         "  for n in ('Zaltor', 'novo.txt'):\n"
         "    i = zipfile.ZipInfo(n); i.create_system = 0; i.external_attr = 0x20\n"
         "    z.writestr(i, 'novo ' + n)\n");
  zip::extractAll(dir.file("win.zip"), dir.file("inst"));
  EXPECT_EQ(readFileBytes(dir.file("inst/Zaltor")), "novo Zaltor");
  EXPECT_EQ(modeOf(dir.file("inst/Zaltor")), 0750u);
  EXPECT_EQ(modeOf(dir.file("inst/novo.txt")), 0644u);
}

// Archives that must change nothing: each holds a good entry first, then the bad one.
TEST(ZipArchive, RefusedAndDamagedArchivesLeaveTheFolderUntouched) {
  struct Caso {
    const char* what;
    const char* python;
  };
  const std::vector<Caso> casos = {
      {"dot-dot", "z.writestr('../fora.txt', 'x')"},
      {"dot-dot inside", "z.writestr('a/../../fora.txt', 'x')"},
      {"absolute", "z.writestr('/tmp/fora.txt', 'x')"},
      {"backslash dot-dot", "z.writestr('a\\\\..\\\\..\\\\fora.txt', 'x')"},
      {"backslash absolute", "z.writestr('\\\\fora.txt', 'x')"},
      {"drive letter", "z.writestr('C:\\\\fora.txt', 'x')"},
      {"symbolic link",
       "i = zipfile.ZipInfo('link'); i.create_system = 3; i.external_attr = 0o120777 << 16\n"
       "  z.writestr(i, '/etc/passwd')"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(dir.file("inst"));
    writeFileBytes(dir.file("inst/bom.txt"), "instalado");
    python(dir, std::string("with zipfile.ZipFile('mau.zip', 'w') as z:\n  z.writestr('bom.txt', 'novo')\n  ") +
                    c.python + "\n");
    const auto before = snapshot(dir.path());
    EXPECT_THROW(zip::extractAll(dir.file("mau.zip"), dir.file("inst")), zip::ZipError);
    EXPECT_TRUE(snapshot(dir.path()) == before);
  }

  // Damaged: a byte of the compressed data changed (the checksum catches it), and cut short.
  TempDir dir;
  fs::create_directories(dir.file("inst"));
  writeFileBytes(dir.file("inst/bom.txt"), "instalado");
  std::string ruido;
  std::uint32_t x = 12345;
  for (int i = 0; i < 100000; ++i) ruido += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
  writeFileBytes(dir.file("grande.bin"), ruido);
  writeFileBytes(dir.file("bom.txt"), "novo");
  zip::addFiles(dir.file("ok.zip"), {dir.file("bom.txt"), dir.file("grande.bin")});
  std::string bytes = readFileBytes(dir.file("ok.zip"));
  const auto at = bytes.find("grande.bin") + 10 + 5000;
  bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
  writeFileBytes(dir.file("danificado.zip"), bytes);
  writeFileBytes(dir.file("cortado.zip"), readFileBytes(dir.file("ok.zip")).substr(0, 200));
  writeFileBytes(dir.file("texto.zip"), "isto não é um zip");
  for (const char* name : {"danificado.zip", "cortado.zip", "texto.zip"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(zip::test(dir.file(name)), "");
    const auto before = snapshot(dir.path());
    EXPECT_THROW(zip::extractAll(dir.file(name), dir.file("inst")), zip::ZipError);
    EXPECT_TRUE(snapshot(dir.path()) == before);
  }
  EXPECT_EQ(zip::test(dir.file("ok.zip")), "");
}

TEST(ZipArchive, ALinkInsideTheTargetIsNotFollowed) {
  TempDir dir;
  fs::create_directories(dir.file("inst"));
  fs::create_directories(dir.file("fora"));
  fs::create_directory_symlink(dir.file("fora"), dir.file("inst/sub"));
  python(dir, "with zipfile.ZipFile('a.zip', 'w') as z:\n  z.writestr('sub/f.txt', 'x')\n");
  EXPECT_THROW(zip::extractAll(dir.file("a.zip"), dir.file("inst")), zip::ZipError);
  EXPECT_TRUE(fs::is_empty(dir.file("fora")));
}

TEST(ZipArchive, SafeEntryNames) {
  for (const char* ok : {"a.txt", "pasta/a.txt", "a/./b", "..a", "a..", "pasta/"})
    EXPECT_TRUE(zip::isSafeEntryName(ok)) << ok;
  for (const char* bad : {"", "/", "..", "../a", "a/..", "a/../b", "/a", "\\a", "C:a", "c:\\a", "a\\..\\b", "./"})
    EXPECT_FALSE(zip::isSafeEntryName(bad)) << bad;
}
