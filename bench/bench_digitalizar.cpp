// One 300-dpi colour page of the SANE test device, from the scan call to the stored file, against
// SANE's own command-line scanner writing the same page in the same format.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ratio_reporter.h"
#include "foundation/colaboradores_sistema.h"
#include "shell/digitalizacao.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("zaltor-bench-scan-" + std::to_string(getpid()));
    fs::create_directories(f);
    std::ofstream(f / "dll.conf") << "test\n";
    std::ofstream(f / "test.conf") << "number_of_devices 1\ntest-picture \"Color pattern\"\n";
    setenv("SANE_CONFIG_DIR", f.c_str(), 1);
    return f;
  }();
  return folder;
}

void Ours(benchmark::State& state, const char* ext, int compression) {
  const std::string file = (Folder() / (std::string("ours.") + ext)).string();
  const std::string log = (Folder() / "zaltor.log").string();
  for (auto _ : state) {
    std::string result;
    Digitalizar("test:0", log, file, 300, 2, 75, compression, result);
    if (result != "True") state.SkipWithError(result.c_str());
  }
}

void Reference(benchmark::State& state, const char* format, const char* ext) {
  const std::string file = (Folder() / (std::string("reference.") + ext)).string();
  const std::string formatArg = std::string("--format=") + format;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      execlp("scanimage", "scanimage", "-d", "test:0", "--mode", "Color", "--resolution", "300", formatArg.c_str(),
             "-o", file.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("scanimage failed");
  }
}

void BM_Digitalizar_Jpeg(benchmark::State& state) { Ours(state, "jpg", 0); }
void BM_Scanimage_Jpeg(benchmark::State& state) { Reference(state, "jpeg", "jpg"); }
void BM_Digitalizar_Tiff(benchmark::State& state) { Ours(state, "tif", 0); }
void BM_Scanimage_Tiff(benchmark::State& state) { Reference(state, "tiff", "tif"); }

}  // namespace

BENCHMARK(BM_Digitalizar_Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scanimage_Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Digitalizar_Tiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scanimage_Tiff)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  InstalarColaboradoresSistema();
  Folder();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  reporter.compareInterleaved("BM_Digitalizar_Jpeg/real_time", "BM_Scanimage_Jpeg/real_time", 1.3);
  reporter.compareInterleaved("BM_Digitalizar_Tiff/real_time", "BM_Scanimage_Tiff/real_time", 1.3);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
