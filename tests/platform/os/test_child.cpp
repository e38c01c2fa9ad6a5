// A child program for the process tests. Modes:
//   hold-write FILE / hold-read FILE: open the file, say "ready", wait until stdin closes;
//   wait: say "ready", wait until stdin closes;
//   end-own-name: end every process of its own file name, itself included (exit code 0);
//   end-program: end the program as its fatal paths do (FinalizarProgramaProprio).
// It never lives longer than a minute.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/colaboradores_sistema.h"
#include "foundation/untProcessos.h"

namespace {

int waitForStdinToClose() {
  std::printf("ready\n");
  std::fflush(stdout);
  char c;
  while (::read(0, &c, 1) > 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::alarm(60);
  InstalarColaboradoresSistema();
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  if ((mode == "hold-write" || mode == "hold-read") && argc > 2) {
    const int fd = ::open(argv[2], mode == "hold-write" ? (O_WRONLY | O_APPEND) : O_RDONLY);
    if (fd < 0) return 4;
    return waitForStdinToClose();
  }
  if (mode == "wait") return waitForStdinToClose();
  if (mode == "end-program") FinalizarProgramaProprio();
  if (mode == "end-own-name") {
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) < 0) return 5;
    FinalizarProcesso(std::filesystem::path(self).filename().string());
    return 3;  // not reached when it works
  }
  return 2;
}
