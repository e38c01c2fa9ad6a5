// Extraction puts what it staged on disk before it moves anything into place, so that a power cut
// just after an update leaves the old files or the new ones, never empty ones. This program's own
// calls that flush and rename are watched: each one is recorded, then made as usual.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/os/subprocess.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Chamada {
  std::string tipo;  // "flush" or "rename"
  std::string de, para;
};

std::mutex mutexChamadas;
bool observando = false;
std::vector<Chamada> chamadas;

std::string caminhoDe(int fd) {
  char caminho[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), caminho, sizeof caminho - 1);
  return n > 0 ? std::string(caminho, static_cast<std::size_t>(n)) : std::string();
}

void registrar(Chamada c) {
  std::lock_guard lock(mutexChamadas);
  if (observando) chamadas.push_back(std::move(c));
}

template <typename Fn>
Fn original(const char* nome) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, nome));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = original<int (*)(int)>("fsync");
  registrar({"flush", caminhoDe(fd), {}});
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = original<int (*)(int)>("fdatasync");
  registrar({"flush", caminhoDe(fd), {}});
  return real(fd);
}

extern "C" int rename(const char* de, const char* para) noexcept {
  static const auto real = original<int (*)(const char*, const char*)>("rename");
  std::error_code ec;
  registrar({"rename", fs::weakly_canonical(de, ec).string(), fs::weakly_canonical(para, ec).string()});
  return real(de, para);
}

TEST(ZipDurability, StagedFilesAndTheirFoldersAreOnDiskBeforeTheFirstMove) {
  TempDir dir;
  fs::create_directories(dir.file("inst"));
  writeFileBytes(dir.file("inst/Zaltor"), "velho");
  writeFileBytes(dir.file("faz.py"),
                 "import sys, zipfile\n"
                 "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                 "  z.writestr('Zaltor', 'programa novo')\n"
                 "  z.writestr('leia.txt', 'novo')\n"
                 "  z.writestr('modulos/pdf/zaltor_pdf.so', 'modulo novo')\n");
  ASSERT_EQ(os::runCommand({"/usr/bin/python3", dir.file("faz.py"), dir.file("novo.zip")}, 60s).exitCode, 0);

  {
    std::lock_guard lock(mutexChamadas);
    observando = true;
  }
  zip::extractAll(dir.file("novo.zip"), dir.file("inst"));
  std::vector<Chamada> vistas;
  {
    std::lock_guard lock(mutexChamadas);
    observando = false;
    vistas.swap(chamadas);
  }
  EXPECT_EQ(readFileBytes(dir.file("inst/modulos/pdf/zaltor_pdf.so")), "modulo novo");

  // The moves into place name the staged files; every one of them, and the folder that holds it,
  // was flushed before the first rename of all.
  const fs::path inst = fs::canonical(dir.file("inst"));
  std::size_t primeiroRename = vistas.size();
  std::vector<fs::path> preparados;
  for (std::size_t i = 0; i < vistas.size(); ++i) {
    if (vistas[i].tipo != "rename") continue;
    primeiroRename = std::min(primeiroRename, i);
    const fs::path para(vistas[i].para);
    if (para.parent_path() == inst || para.parent_path() == inst / "modulos/pdf") preparados.push_back(vistas[i].de);
  }
  ASSERT_EQ(preparados.size(), 3u);
  auto flushAntes = [&](const fs::path& caminho) {
    for (std::size_t i = 0; i < primeiroRename; ++i)
      if (vistas[i].tipo == "flush" && fs::path(vistas[i].de) == caminho) return true;
    return false;
  };
  for (const fs::path& preparado : preparados) {
    EXPECT_TRUE(flushAntes(preparado)) << preparado;
    EXPECT_TRUE(flushAntes(preparado.parent_path())) << preparado.parent_path();
  }
}
