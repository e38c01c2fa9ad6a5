// Every page of an 11-page filled contract rendered to 300-dpi JPEG files, as the preview does
// before printing, from the PDF file on disk (the document is loaded inside the timing), against
// poppler's own command-line renderer doing the same (pdftoppm -r 300 -jpeg). Like with like, two
// ways: both sides on one and the same processor core (ours renders on up to four threads, which
// then take turns), and both sides on the whole machine, the reference rendering its pages in as
// many processes at once as ours has threads, each a run of pages.
#include <sched.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <thread>

#include "bench/ratio_reporter.h"
#include "contract/impressao_contrato.h"
#include "contract/preenchimento_contrato.h"
#include "platform/pdf/form_document.h"
#include "platform/pdf/page_renderer.h"
#include "tools/contract-templates/contract_templates.h"

namespace {

struct Contrato {
  QTemporaryDir pasta;
  std::string pdf;
  int paginas = 0;
};

Contrato& ContratoPreparado() {
  static Contrato c = [] {
    Contrato novo;
    const std::string modelo = QDir(novo.pasta.path()).filePath("001.zlt").toStdString();
    contract_templates::WriteTemplate(modelo, 0);
    pdf::FormDocument formulario;
    formulario.load(modelo);
    PreencherFormularioContrato(formulario, 0,
                                {{"taText1", ControleContrato::Tipo::Edicao, "MARIA DA CONCEIÇÃO", false},
                                 {"a1Text3", ControleContrato::Tipo::Edicao, "12345678909", false}});
    formulario.flattenAll();
    novo.pdf = QDir(novo.pasta.path()).filePath("contrato.pdf").toStdString();
    formulario.save(novo.pdf);
    pdf::PageRenderer documento;
    documento.loadFile(novo.pdf);
    novo.paginas = documento.pageCount();
    return novo;
  }();
  return c;
}

// The threads our renderer uses for the contract, and so the reference's processes.
int Trabalhadores() {
  return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, std::min(4, ContratoPreparado().paginas));
}

// This process, and every thread and process it starts, on the core it runs on now (or back on
// every core).
cpu_set_t gTodos;
void UmNucleo(bool sim) {
  if (!sim) {
    sched_setaffinity(0, sizeof gTodos, &gTodos);
    return;
  }
  cpu_set_t um;
  CPU_ZERO(&um);
  CPU_SET(std::max(sched_getcpu(), 0), &um);
  sched_setaffinity(0, sizeof um, &um);
}

void Nosso(benchmark::State& state, bool umNucleo) {
  Contrato& c = ContratoPreparado();
  const QString saida = QDir(c.pasta.path()).filePath("nosso");
  QDir().mkpath(saida);
  UmNucleo(umNucleo);
  for (auto _ : state) {
    pdf::PageRenderer documento;
    std::string erro;
    if (!documento.loadFile(c.pdf) || !GravarImagensContrato(documento, saida, erro))
      state.SkipWithError(erro.empty() ? "load failed" : erro.c_str());
  }
  UmNucleo(false);
  state.counters["paginas"] = c.paginas;
}

void Referencia(benchmark::State& state, bool umNucleo) {
  Contrato& c = ContratoPreparado();
  const QString saida = QDir(c.pasta.path()).filePath("referencia");
  QDir().mkpath(saida);
  // One run of pages for each process.
  const int processos = umNucleo ? 1 : Trabalhadores();
  UmNucleo(umNucleo);
  for (auto _ : state) {
    std::vector<std::unique_ptr<QProcess>> execucoes;
    for (int i = 0; i < processos; ++i) {
      const int primeira = 1 + i * c.paginas / processos, ultima = (i + 1) * c.paginas / processos;
      auto p = std::make_unique<QProcess>();
      p->start(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-jpeg"), QStringLiteral("-f"),
                QString::number(primeira), QStringLiteral("-l"), QString::number(ultima), QString::fromStdString(c.pdf),
                QDir(saida).filePath(QStringLiteral("pagina"))});
      execucoes.push_back(std::move(p));
    }
    for (auto& p : execucoes)
      if (!p->waitForFinished(-1) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
        state.SkipWithError("pdftoppm falhou (poppler-utils instalado?)");
  }
  UmNucleo(false);
}

void BM_GravarImagensContrato_UmNucleo(benchmark::State& state) { Nosso(state, true); }
void BM_Pdftoppm300Jpeg_UmNucleo(benchmark::State& state) { Referencia(state, true); }
void BM_GravarImagensContrato(benchmark::State& state) { Nosso(state, false); }
void BM_Pdftoppm300Jpeg_Paralelo(benchmark::State& state) { Referencia(state, false); }

BENCHMARK(BM_GravarImagensContrato_UmNucleo)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdftoppm300Jpeg_UmNucleo)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GravarImagensContrato)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdftoppm300Jpeg_Paralelo)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  sched_getaffinity(0, sizeof gTodos, &gTodos);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  reporter.compareInterleaved("BM_GravarImagensContrato_UmNucleo/iterations:1/real_time",
                              "BM_Pdftoppm300Jpeg_UmNucleo/iterations:1/real_time", 1.2);
  reporter.compareInterleaved("BM_GravarImagensContrato/iterations:1/real_time",
                              "BM_Pdftoppm300Jpeg_Paralelo/iterations:1/real_time", 1.2);
  benchmark::Shutdown();
  return 0;
}
