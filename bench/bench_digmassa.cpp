// A mass scan of the SANE test device's feeder (ten 150-dpi colour pages, five sheets), from the
// click on "&Digitalizar" to the pages stored in their sheet folders, against SANE's own
// command-line scanner writing the same ten pages as JPEG files in batch mode. Both write the
// standard Huffman tables. Our side keeps its SANE helper between runs, the reference starts a
// process for every run: both are shown, the first run after the program starts (a new helper)
// and the later ones.
#include <QApplication>
#include <cstdlib>
#include <string>

#include "bench/estacao_bancada.h"
#include "bench/ratio_reporter.h"
#include "foundation/ui/instalar_janelas.h"
#include "foundation/untDialog.h"
#include "shell/grupos/grupo_digitalizacao_massa.h"
#include "tests/support/respondedor_dialogo.h"
#include "workflow/telas.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Pasta() { return bancada::Pasta("digmassa"); }

void Ours(benchmark::State& state, bool primeira) {
  QWidget container;
  container.resize(560, 300);
  TGrupo grupo;
  grupo.Tipo = "DIGMASSA";
  auto* painel = static_cast<TPainelDigMassa*>(MontarGrupoDigMassa(grupo, 0, &container));
  std::string erro;
  DefinirRespondedorDialogo([&erro](const PedidoDialogo& p) {
    erro = p.Mensagem;
    return std::string("mrOk");
  });
  for (auto _ : state) {
    if (primeira) {
      state.PauseTiming();
      bancada::EncerrarAjudanteSane();
      state.ResumeTiming();
    }
    DigitalizarMassaClick(painel);
    if (!erro.empty()) state.SkipWithError(erro.c_str());
    if (PastasDigMassa().size() != 5) state.SkipWithError("the run did not give five sheets");
  }
  DefinirRespondedorDialogo(nullptr);
  delete painel;
}

void BM_DigitalizarMassa(benchmark::State& state) { Ours(state, false); }
void BM_DigitalizarMassa_Primeira(benchmark::State& state) { Ours(state, true); }

void BM_ScanimageBatch(benchmark::State& state) {
  const fs::path pasta = Pasta() / "scanimage";
  const std::string lote = "--batch=" + (pasta / "p%d.jpg").string();
  for (auto _ : state) {
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    // Its page-by-page report is not the benchmark's output.
    const int status = bancada::Executar({"scanimage", "-d", "test:0", "--source", "Automatic Document Feeder",
                                          "--mode", "Color", "--resolution", "150", "--format=jpeg", lote},
                                         true);
    // scanimage ends a batch on an empty feeder with a non-zero code; the pages tell.
    int paginas = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(pasta)) ++paginas;
    if (!WIFEXITED(status) || paginas != 10) state.SkipWithError("scanimage did not give ten pages");
  }
}

}  // namespace

BENCHMARK(BM_DigitalizarMassa)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DigitalizarMassa_Primeira)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanimageBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication aplicacao(argc, argv);
  InstalarJanelas();
  bancada::PrepararEstacao(Pasta(), "jpg", 150, 2);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  reporter.compareInterleaved("BM_DigitalizarMassa/real_time", "BM_ScanimageBatch/real_time", 1.3);
  reporter.compareInterleaved("BM_DigitalizarMassa_Primeira/real_time", "BM_ScanimageBatch/real_time", 1.3);
  benchmark::Shutdown();
  bancada::FecharEstacao(Pasta());
  return 0;
}
