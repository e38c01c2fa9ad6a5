// Zip archives on real files: archives this module writes are read back by python3's zipfile,
// archives written by python3, the zip tool and minizip itself are read and extracted here, entry
// replacement, the test of every entry, and extraction refusing names, links, modes and sizes no
// archive of the system has (the target then left byte for byte as it was), also when a move into
// place fails half-way; names too long for any reader; staging folders an interrupted extraction
// left behind.
#include "platform/zip/zip_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/subprocess.h"
#include "tests/support/outro_usuario.h"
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
    const std::string rel = e.path().lexically_relative(folder).string();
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

// One entry of an archive written with minizip: a Unix mode (0: the archive carries none), and
// optionally a declared unpacked size other than the true one (a lying header).
struct Entrada {
  std::string name;
  std::string bytes;
  unsigned mode = 0;
  std::optional<std::uint64_t> declaredSize = std::nullopt;
};

void writeArchive(const std::string& path, const std::vector<Entrada>& entries) {
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (const Entrada& e : entries) {
    zip_fileinfo info{};
    const bool folder = !e.name.empty() && e.name.back() == '/';
    const unsigned long madeBy = e.mode != 0 ? (3ul << 8) | 20 : 20;  // Unix, or DOS without modes
    if (e.mode != 0) info.external_fa = static_cast<unsigned long>((folder ? S_IFDIR : S_IFREG) | e.mode) << 16;
    const bool raw = e.declaredSize.has_value();
    ASSERT_EQ(zipOpenNewFileInZip4_64(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_BEST_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                      nullptr, 0, madeBy, 0, 1),
              ZIP_OK);
    if (!raw) {
      if (!e.bytes.empty()) {
        ASSERT_EQ(zipWriteInFileInZip(z, e.bytes.data(), static_cast<unsigned>(e.bytes.size())), ZIP_OK);
      }
      ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
      continue;
    }
    // Raw: the deflated bytes written as they are, under the declared size.
    std::string deflated(compressBound(static_cast<uLong>(e.bytes.size())) + 64, '\0');
    z_stream s{};
    ASSERT_EQ(deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.bytes.data()));
    s.avail_in = static_cast<uInt>(e.bytes.size());
    s.next_out = reinterpret_cast<Bytef*>(deflated.data());
    s.avail_out = static_cast<uInt>(deflated.size());
    ASSERT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    deflated.resize(s.total_out);
    deflateEnd(&s);
    ASSERT_EQ(zipWriteInFileInZip(z, deflated.data(), static_cast<unsigned>(deflated.size())), ZIP_OK);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.bytes.data()), static_cast<uInt>(e.bytes.size()));
    ASSERT_EQ(zipCloseFileInZipRaw64(z, *e.declaredSize, crc), ZIP_OK);
  }
  ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
}

std::string noise(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 2463534242u;
  for (auto& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

// Extracts and expects a refusal whose message holds `because`, with the folder left as it was.
void expectRefused(const std::string& archive, const std::string& folder, const std::string& because,
                   const zip::ExtractLimits& limits = {}) {
  SCOPED_TRACE(archive + ": " + because);
  const fs::path parent = fs::path(folder).parent_path();
  const auto before = snapshot(parent);
  try {
    zip::extractAll(archive, folder, limits);
    ADD_FAILURE() << archive << " was extracted";
  } catch (const zip::ZipError& e) {
    EXPECT_NE(std::string(e.what()).find(because), std::string::npos) << e.what();
  }
  EXPECT_TRUE(snapshot(parent) == before);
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

// An entry that is a file and a folder at once, or a file where the target has a folder (or the
// other way round), is found before anything moves: the target is as it was, not half replaced.
TEST(ZipArchive, AnArchiveThatCannotBePlacedChangesNothing) {
  struct Caso {
    const char* what;
    std::vector<Entrada> entries;
    const char* because;
  };
  const std::vector<Caso> casos = {
      {"a folder entry and a file of one name", {{"a", "novo"}, {"b/", ""}, {"b", "arquivo"}}, "arquivo e pasta"},
      {"a file below a file of the archive", {{"a", "novo"}, {"c", "arquivo"}, {"c/d", "dentro"}}, "arquivo e pasta"},
      {"a folder where the target has a file", {{"a", "novo"}, {"arquivo.txt/d", "x"}}, "nome da pasta"},
      {"a file where the target has a folder", {{"a", "novo"}, {"pasta", "x"}}, "pasta com o nome"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::create_directories(dir.file("inst/pasta"));
    writeFileBytes(dir.file("inst/a"), "velho");
    writeFileBytes(dir.file("inst/arquivo.txt"), "texto");
    writeArchive(dir.file("mau.zip"), c.entries);
    expectRefused(dir.file("mau.zip"), dir.file("inst"), c.because);
  }
}

// A move into place that fails half-way (here a file in a folder the extracting user may not
// write to) puts back the files already moved. Root may write anywhere: run as root, the test
// hands the tree to another user and extracts as that user, for whom the folder is closed too.
TEST(ZipArchive, AMoveThatFailsPutsBackWhatWasAlreadyMoved) {
  TempDir dir;
  fs::create_directories(dir.file("inst/comum"));
  writeFileBytes(dir.file("inst/a"), "velho a");
  writeFileBytes(dir.file("inst/comum/z"), "velho z");
  writeArchive(dir.file("novo.zip"), {{"a", "novo a"}, {"b/novo.txt", "novo b"}, {"comum/z", "novo z"}});
  const bool comoOutroUsuario = PodeTrocarDeUsuario();
  if (comoOutroUsuario) {
    ASSERT_EQ(::chown(dir.path().c_str(), kUidOutroUsuario, kGidOutroUsuario), 0);
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      ASSERT_EQ(::lchown(e.path().c_str(), kUidOutroUsuario, kGidOutroUsuario), 0) << e.path();
  }
  ASSERT_EQ(::chmod(dir.file("inst/comum").c_str(), 0555), 0);  // nothing in it may be replaced
  const auto before = snapshot(dir.path());

  // 1: refused at the file of the closed folder; 0: extracted; 2: refused for another reason.
  const auto extrair = [](const std::string& pasta) {
    try {
      zip::extractAll(pasta + "/novo.zip", pasta + "/inst");
      return 0;
    } catch (const zip::ZipError& e) {
      return std::string(e.what()).find("comum/z") != std::string::npos ? 1 : 2;
    }
  };
  const std::optional<int> answer = comoOutroUsuario
                                        ? ExecutarComoOutroUsuario(dir.path().string(), [&] { return extrair("."); })
                                        : std::optional<int>(extrair(dir.path().string()));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, 1);
  EXPECT_TRUE(snapshot(dir.path()) == before);
  EXPECT_EQ(readFileBytes(dir.file("inst/a")), "velho a");
  EXPECT_FALSE(fs::exists(dir.file("inst/b")));

  // With the folder open again the same archive goes through, every file replaced or added.
  ASSERT_EQ(::chmod(dir.file("inst/comum").c_str(), 0755), 0);
  zip::extractAll(dir.file("novo.zip"), dir.file("inst"));
  EXPECT_EQ(snapshot(dir.file("inst")),
            (std::map<std::string, std::string>{
                {"a", "novo a"}, {"b", "dir"}, {"b/novo.txt", "novo b"}, {"comum", "dir"}, {"comum/z", "novo z"}}));
}

// A crash or a power cut during an extraction leaves its hidden staging folder behind (new files,
// old ones set aside); the next extraction into that folder removes it. It leaves alone the one of
// an extraction still running (locked), and whatever only looks alike.
TEST(ZipArchive, StagingFoldersLeftByAnInterruptedExtractionAreRemovedByTheNext) {
  TempDir dir;
  const std::string abandonada = dir.file("inst/.x.desempacotando-00000000000000aa");
  fs::create_directories(abandonada + "/novo/sub");
  fs::create_directories(abandonada + "/substituidos");
  writeFileBytes(abandonada + "/novo/sub/Zaltor", "meio gravado");
  writeFileBytes(abandonada + "/substituidos/0", "velho");
  fs::create_directories(dir.file("inst/.x.desempacotando-00000000000000bb"));
  const std::string emUso = dir.file("inst/.x.desempacotando-00000000000000cc");
  fs::create_directories(emUso + "/novo");
  writeFileBytes(emUso + "/novo/Zaltor", "sendo gravado");
  const int trava = ::open(emUso.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(trava, 0);
  ASSERT_EQ(::flock(trava, LOCK_EX), 0);
  writeFileBytes(dir.file("inst/.x.desempacotando-arquivo"), "um arquivo");
  fs::create_directories(dir.file("inst/.y.desempacotando-00000000000000dd"));
  fs::create_directories(dir.file("fora"));
  writeFileBytes(dir.file("fora/f"), "fora");
  fs::create_directory_symlink(dir.file("fora"), dir.file("inst/.x.desempacotando-00000000000000ee"));
  writeFileBytes(dir.file("inst/leia.txt"), "velho");
  writeArchive(dir.file("novo.zip"), {{"leia.txt", "novo"}});

  zip::extractAll(dir.file("novo.zip"), dir.file("inst"));
  ::close(trava);
  EXPECT_EQ(snapshot(dir.file("inst")), (std::map<std::string, std::string>{
                                            {".x.desempacotando-00000000000000cc", "dir"},
                                            {".x.desempacotando-00000000000000cc/novo", "dir"},
                                            {".x.desempacotando-00000000000000cc/novo/Zaltor", "sendo gravado"},
                                            {".x.desempacotando-arquivo", "um arquivo"},
                                            {".y.desempacotando-00000000000000dd", "dir"},
                                            {".x.desempacotando-00000000000000ee", "link"},
                                            {"leia.txt", "novo"},
                                        }));
  EXPECT_EQ(readFileBytes(dir.file("fora/f")), "fora");
}

// An entry name of 4,096 bytes or more (the format allows 65,535) is damage to every reader:
// listed, tested, extracted or added to, the archive is refused and nothing changes.
TEST(ZipArchive, AnEntryNameOf4096BytesOrMoreIsDamage) {
  TempDir dir;
  fs::create_directories(dir.file("inst"));
  writeFileBytes(dir.file("inst/bom.txt"), "instalado");
  writeFileBytes(dir.file("novo.txt"), "novo");
  for (const std::size_t size : {4096u, 5000u, 65535u}) {
    SCOPED_TRACE(size);
    const std::string archive = dir.file("longo.zip");
    writeArchive(archive, {{"bom.txt", "novo"}, {std::string(size, 'n'), "x"}});
    const std::string bytes = readFileBytes(archive);
    try {
      zip::list(archive);
      ADD_FAILURE() << "listed";
    } catch (const zip::ZipError& e) {
      EXPECT_NE(std::string(e.what()).find("danificado"), std::string::npos) << e.what();
    }
    EXPECT_NE(zip::test(archive).find("danificado"), std::string::npos) << zip::test(archive);
    expectRefused(archive, dir.file("inst"), "danificado");
    EXPECT_THROW(zip::addFiles(archive, {dir.file("novo.txt")}), zip::ZipError);
    EXPECT_EQ(readFileBytes(archive), bytes);
    fs::remove(archive);
  }
  // One byte shorter is a name like any other.
  const std::string name(4095, 'n');
  writeArchive(dir.file("quase.zip"), {{name, "x"}});
  EXPECT_EQ(names(dir.file("quase.zip")), std::vector<std::string>{name});
  EXPECT_EQ(zip::test(dir.file("quase.zip")), "");
}

TEST(ZipArchive, EntryModesKeepOnlyThePermissionBits) {
  TempDir dir;
  const std::vector<std::pair<unsigned, unsigned>> modos = {
      {04755, 0755}, {02755, 0755}, {06777, 0755}, {0777, 0755}, {0775, 0755}, {0700, 0700},
      {0666, 0644},  {01666, 0644}, {0640, 0640},  {0600, 0600}, {0444, 0444},
  };
  std::vector<Entrada> entries;
  for (const auto& [mode, expected] : modos) entries.push_back({"f" + std::to_string(mode), "x", mode});
  writeArchive(dir.file("modos.zip"), entries);
  zip::extractAll(dir.file("modos.zip"), dir.file("inst"));
  for (const auto& [mode, expected] : modos)
    EXPECT_EQ(modeOf(dir.file("inst/f" + std::to_string(mode))), expected) << std::oct << mode;
}

// Archives that would unpack to far more than any archive of the system: refused with their
// reason before anything is written.
TEST(ZipArchive, ArchivesBeyondTheLimitsAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  fs::create_directories(dir.file("inst"));
  writeFileBytes(dir.file("inst/leia.txt"), "instalado");
  const std::string zeros(64u << 20, '\0');

  // 64 MB of zeros stored in some 64 KB: a bomb.
  writeArchive(dir.file("bomba.zip"), {{"leia.txt", "novo"}, {"paginas.bin", zeros}});
  EXPECT_LT(fs::file_size(dir.file("bomba.zip")), 1u << 20);
  expectRefused(dir.file("bomba.zip"), dir.file("inst"), "se expande");
  expectRefused(dir.file("bomba.zip"), dir.file("nova"), "se expande");

  // A header that claims far more than the entry holds, or less: refused, and when the limits
  // let it pass, the bytes read are held against the size declared.
  writeArchive(dir.file("mentira.zip"), {{"leia.txt", "novo"}, {"f.bin", "pouco", 0, 3ull << 30}});
  expectRefused(dir.file("mentira.zip"), dir.file("inst"), "se expande");
  zip::ExtractLimits semTeto;
  semTeto.maxRatio = ~0ull;
  semTeto.maxTotalBytes = ~0ull;
  expectRefused(dir.file("mentira.zip"), dir.file("inst"), "tamanho diferente do declarado", semTeto);
  writeArchive(dir.file("menos.zip"), {{"leia.txt", "novo"}, {"f.bin", noise(100000), 0, 10}});
  expectRefused(dir.file("menos.zip"), dir.file("inst"), "f.bin");

  // More than the target's file system has free (here: free beyond a reserve of all but 1 GB),
  // by the sizes the entries declare; or an archive that would leave less free than asked.
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(dir.path().c_str(), &vfs), 0);
  const std::uint64_t livre = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  if (livre > (1ull << 30)) {
    semTeto.keepFree = livre - (1ull << 30);
    expectRefused(dir.file("mentira.zip"), dir.file("inst"), "Espaço livre insuficiente", semTeto);
  }
  zip::ExtractLimits reserva;
  reserva.keepFree = livre + (1ull << 30);
  writeArchive(dir.file("normal.zip"), {{"leia.txt", "novo"}, {"pagina.jpg", noise(300000)}});
  expectRefused(dir.file("normal.zip"), dir.file("inst"), "Espaço livre insuficiente", reserva);

  // Too many entries, or too much in all.
  zip::ExtractLimits poucas;
  poucas.maxEntries = 1;
  expectRefused(dir.file("normal.zip"), dir.file("inst"), "entradas", poucas);
  zip::ExtractLimits pouco;
  pouco.maxTotalBytes = 200000;
  expectRefused(dir.file("normal.zip"), dir.file("inst"), "passaria", pouco);

  // What real archives hold passes: pages that hardly compress, a blank page that compresses
  // very well but is small.
  writeArchive(dir.file("real.zip"), {{"leia.txt", "novo"},
                                      {"1-1.tif", noise(6u << 20)},
                                      {"1-2.tif", std::string(3u << 20, '\0')},
                                      {"1-3.tif", noise(5u << 20) + std::string(4u << 20, '\0')}});
  zip::extractAll(dir.file("real.zip"), dir.file("inst"));
  EXPECT_EQ(readFileBytes(dir.file("inst/leia.txt")), "novo");
  EXPECT_EQ(fs::file_size(dir.file("inst/1-3.tif")), 9u << 20);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("inst")), {}), 4);  // no staging left
}
