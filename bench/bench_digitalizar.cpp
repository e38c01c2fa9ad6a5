// One 300-dpi colour page of the SANE test device, from the scan call to the page stored
// enciphered in its row (what the operator waits for after a click on "&Digitalizar"), against
// SANE's own command-line scanner writing the same page in the same format, stored the same way.
// Our side keeps its SANE helper between scans; the reference starts a process for every page: both
// are shown, the first scan after the program starts (a new helper) and the later ones.
//
// The single page is written as JPEG with Huffman tables made for it, the reference with the
// standard tables: the file is smaller, its coding slower. The end of the run weighs one against
// the other: what a page takes longer to write, and the upload speed below which the smaller file
// pays that back.
#include <chrono>
#include <cstdio>
#include <string>

#include "bench/estacao_bancada.h"
#include "bench/ratio_reporter.h"
#include "platform/imaging/image_file.h"
#include "platform/imaging/scanner.h"
#include "shell/digitalizacao.h"
#include "workflow/paginas_digitalizadas.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Pasta() { return bancada::Pasta("digitalizar"); }

std::string Dono() {
  std::string dono;
  ObterNomeComputador(dono);
  return dono;
}

void Guardar(benchmark::State& state, const std::string& arquivo) {
  std::string r;
  GuardarPagina({7, 1, Dono()}, arquivo, r);
  if (r != "True") state.SkipWithError(r.c_str());
}

void Ours(benchmark::State& state, const char* ext, bool primeira) {
  const std::string file = (Pasta() / (std::string("ours.") + ext)).string();
  for (auto _ : state) {
    if (primeira) {
      state.PauseTiming();
      bancada::EncerrarAjudanteSane();
      state.ResumeTiming();
    }
    std::string result;
    Digitalizar("test:0", gloArquivoLog, file, 300, 2, 75, 0, result);
    if (result != "True") state.SkipWithError(result.c_str());
    Guardar(state, file);
  }
}

void Reference(benchmark::State& state, const char* format, const char* ext) {
  const std::string file = (Pasta() / (std::string("reference.") + ext)).string();
  for (auto _ : state) {
    const int status = bancada::Executar({"scanimage", "-d", "test:0", "--mode", "Color", "--resolution", "300",
                                          std::string("--format=") + format, "-o", file});
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("scanimage failed");
    Guardar(state, file);
  }
}

void BM_Digitalizar_Jpeg(benchmark::State& state) { Ours(state, "jpg", false); }
void BM_Digitalizar_Jpeg_Primeira(benchmark::State& state) { Ours(state, "jpg", true); }
void BM_Scanimage_Jpeg(benchmark::State& state) { Reference(state, "jpeg", "jpg"); }
void BM_Digitalizar_Tiff(benchmark::State& state) { Ours(state, "tif", false); }
void BM_Digitalizar_Tiff_Primeira(benchmark::State& state) { Ours(state, "tif", true); }
void BM_Scanimage_Tiff(benchmark::State& state) { Reference(state, "tiff", "tif"); }

// The page as the device delivers it, for the weighing of the two kinds of Huffman tables.
QImage PaginaEscaneada() {
  auto fonte = colaboradores::FabricaFonteScanner->NovaFonte();
  imaging::ScanStatus estado = imaging::ScanStatus::Good;
  auto aparelho = fonte->Open("test:0", &estado);
  imaging::ScannedPage pagina;
  if (!aparelho || !aparelho->SetPixelType(imaging::PixelType::Color)) return {};
  imaging::NegotiateResolution(*aparelho, 300);
  if (aparelho->ReadPage(&pagina) != imaging::ScanStatus::Good) return {};
  return pagina.image;
}

// Median time and size of writing the page as JPEG with one kind of tables.
std::pair<double, std::size_t> EscreverJpeg(const QImage& pagina, bool feitasParaElas) {
  const std::string file = (Pasta() / "tabelas.jpg").string();
  imaging::SaveSettings ajustes{300, 75, 0};
  ajustes.jpegOptimalHuffman = feitasParaElas;
  std::vector<double> tempos;
  for (int i = 0; i < 21; ++i) {
    const auto inicio = std::chrono::steady_clock::now();
    imaging::SaveImage(pagina, file, ajustes, nullptr);
    tempos.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
  }
  std::error_code ec;
  return {RatioReporter::Percentile(tempos, 50), fs::file_size(file, ec)};
}

void PesarTabelas() {
  const QImage pagina = PaginaEscaneada();
  if (pagina.isNull()) return;
  const auto [msPadrao, bytesPadrao] = EscreverJpeg(pagina, false);
  const auto [msFeitas, bytesFeitas] = EscreverJpeg(pagina, true);
  const double msAMais = msFeitas - msPadrao;
  const double bytesAMenos = double(bytesPadrao) - double(bytesFeitas);
  std::printf("JPEG page with tables made for it: %zu bytes against %zu with the standard tables (%.1f%% smaller), "
              "written in %.2f ms against %.2f ms (%.2f ms more)\n",
              bytesFeitas, bytesPadrao, 100 * bytesAMenos / double(bytesPadrao), msFeitas, msPadrao, msAMais);
  if (msAMais > 0 && bytesAMenos > 0)
    std::printf("the smaller file pays back the longer writing on any upload slower than %.1f Mbit/s\n",
                bytesAMenos * 8 / (msAMais / 1000) / 1e6);
}

}  // namespace

BENCHMARK(BM_Digitalizar_Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Digitalizar_Jpeg_Primeira)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scanimage_Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Digitalizar_Tiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Digitalizar_Tiff_Primeira)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Scanimage_Tiff)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  bancada::PrepararEstacao(Pasta(), "jpg", 300, 2);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  reporter.compareInterleaved("BM_Digitalizar_Jpeg/real_time", "BM_Scanimage_Jpeg/real_time", 1.3);
  reporter.compareInterleaved("BM_Digitalizar_Jpeg_Primeira/real_time", "BM_Scanimage_Jpeg/real_time", 1.3);
  reporter.compareInterleaved("BM_Digitalizar_Tiff/real_time", "BM_Scanimage_Tiff/real_time", 1.3);
  reporter.compareInterleaved("BM_Digitalizar_Tiff_Primeira/real_time", "BM_Scanimage_Tiff/real_time", 1.3);
  PesarTabelas();
  benchmark::Shutdown();
  bancada::FecharEstacao(Pasta());
  return 0;
}
