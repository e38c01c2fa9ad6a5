// Every page of an 11-page filled contract rendered to 300-dpi JPEG files, as the preview does
// before printing, against poppler's own command-line renderer doing the same (pdftoppm -r 300
// -jpeg). One run each: a print renders the pages once.
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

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
  std::unique_ptr<pdf::PageRenderer> documento;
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
    novo.documento = std::make_unique<pdf::PageRenderer>();
    novo.documento->loadFile(novo.pdf);
    return novo;
  }();
  return c;
}

void BM_GravarImagensContrato(benchmark::State& state) {
  Contrato& c = ContratoPreparado();
  const QString saida = QDir(c.pasta.path()).filePath("nosso");
  QDir().mkpath(saida);
  for (auto _ : state) {
    std::string erro;
    if (!GravarImagensContrato(*c.documento, saida, erro)) state.SkipWithError(erro.c_str());
  }
  state.counters["paginas"] = c.documento->pageCount();
}

void BM_Pdftoppm300Jpeg(benchmark::State& state) {
  Contrato& c = ContratoPreparado();
  const QString saida = QDir(c.pasta.path()).filePath("referencia");
  QDir().mkpath(saida);
  for (auto _ : state) {
    const int rc = QProcess::execute(QStringLiteral("pdftoppm"),
                                     {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-jpeg"),
                                      QString::fromStdString(c.pdf), QDir(saida).filePath(QStringLiteral("pagina"))});
    if (rc != 0) state.SkipWithError("pdftoppm falhou (poppler-utils instalado?)");
  }
}

BENCHMARK(BM_GravarImagensContrato)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pdftoppm300Jpeg)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  reporter.compareInterleaved("BM_GravarImagensContrato/iterations:1/real_time",
                              "BM_Pdftoppm300Jpeg/iterations:1/real_time", 1.2);
  benchmark::Shutdown();
  return 0;
}
