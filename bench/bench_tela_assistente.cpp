// Building a wizard screen of five choice groups with 40 options on the main form (the groups,
// their click wiring and their fitting), against building the same widgets directly with Qt. Each
// round ends as a round of the event loop would: the events the build posted (layout requests,
// polish, deferred deletes) are dispatched on both sides, so that no queue grows round after round.
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "database/manutencao_db.h"
#include "foundation/colaboradores_sistema.h"
#include "foundation/untSalvarLogTxt.h"
#include "shell/grupos/grupos_escolha.h"
#include "shell/tela_assistente.h"
#include "shell/untZaltor.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"

namespace fs = std::filesystem;

namespace {

const char* const kTipos[] = {"RADIO", "CHECK", "MIX 1R..NC", "RADIO", "CHECK"};

TTela telaDeCinco() {
  TTela t;
  t.Codigo = 1;
  t.Titulo = "Bancada";
  for (int g = 0; g < 5; ++g) {
    TGrupo grupo;
    grupo.Codigo = g + 1;
    grupo.Titulo = "Grupo " + std::to_string(g + 1);
    grupo.Tipo = kTipos[g];
    for (int o = 0; o < 8; ++o) {
      TOpcao op;
      op.Codigo = g * 100 + o;
      op.Titulo = "Opção " + std::to_string(o + 1) + " do grupo " + std::to_string(g + 1);
      op.TipoMix = o < 3 ? "RADIO" : "CHECK";
      grupo.Opcoes.push_back(op);
    }
    t.Grupos.push_back(grupo);
  }
  return t;
}

// What the event loop does once the click that built the screen returns: the posted events go
// out, then the controls of the previous screen are deleted.
void DespacharEventos() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TfrmZaltorQZ& formulario() {
  static TfrmZaltorQZ* form = [] {
    InstalarGruposEscolha();
    gloTelas = {telaDeCinco()};
    gloTelaInicial = 1;
    IniciarSequencia(1, 1);
    return new TfrmZaltorQZ;
  }();
  return *form;
}

void BM_MostrarTela(benchmark::State& state) {
  TfrmZaltorQZ& form = formulario();
  TTelaAssistente* tela = form.Assistente();
  for (auto _ : state) {
    tela->MostrarTela(gloTelas[0]);
    for (int g = 0; g < 5; ++g) tela->AjustarGrupo(g);
    DespacharEventos();
  }
}

// The same screen, built and placed by hand: the window's title and the instructions, a box per
// group in tab navigation, a radio button or check box per option, each connected to a click
// handler, the first radio button of a group chosen, the screen area sized so that it scrolls to
// every group, the previous screen hidden and deleted after the round.
void BM_QtDireto(benchmark::State& state) {
  TfrmZaltorQZ& form = formulario();
  QWidget* area = form.sbxCentral->widget();
  const TTela& t = gloTelas[0];
  std::vector<QGroupBox*> anteriores;
  int cliques = 0;
  for (auto _ : state) {
    // The previous screen goes once the click that replaced it has returned, as it must for any
    // screen whose own options move the wizard: deleting a button inside its own click would crash.
    for (QGroupBox* g : anteriores) {
      g->hide();
      g->deleteLater();
    }
    anteriores.clear();
    form.setWindowTitle(QString::fromStdString(t.Titulo + " - " + t.Versao));
    form.edtInstrucoesConteudo->clear();
    area->setMinimumSize(0, 0);
    area->resize(form.sbxCentral->viewport()->size());
    int topo = 0;
    int direita = 0;
    int fundo = 0;
    for (std::size_t g = 0; g < t.Grupos.size(); ++g) {
      auto* caixa = new QGroupBox(QString::fromStdString(t.Grupos[g].Titulo), area);
      caixa->setFocusPolicy(Qt::TabFocus);
      const bool radio = g == 0 || g == 3;
      const bool misto = g == 2;
      int y = misto ? 20 : 15;
      bool escolhido = false;
      for (std::size_t o = 0; o < t.Grupos[g].Opcoes.size(); ++o) {
        const TOpcao& op = t.Grupos[g].Opcoes[o];
        const bool botaoRadio = radio || (misto && op.TipoMix == "RADIO");
        QAbstractButton* b =
            botaoRadio ? static_cast<QAbstractButton*>(new QRadioButton(QString::fromStdString(op.Titulo), caixa))
                       : static_cast<QAbstractButton*>(new QCheckBox(QString::fromStdString(op.Titulo), caixa));
        if (botaoRadio && !escolhido) {
          b->setChecked(true);
          escolhido = true;
        }
        QObject::connect(b, &QAbstractButton::clicked, caixa, [&cliques] { ++cliques; });
        b->setGeometry(8, y, 250, 25);
        y += 25;
      }
      caixa->setGeometry(g == 0 ? 0 : 425, topo, g == 0 ? 420 : 317, y + 5);
      caixa->show();
      direita = std::max(direita, caixa->x() + caixa->width());
      fundo = std::max(fundo, caixa->y() + caixa->height());
      if (g > 0) topo += y + 10;
      anteriores.push_back(caixa);
    }
    area->setMinimumSize(direita, fundo);
    DespacharEventos();
  }
  for (QGroupBox* g : anteriores) delete g;
  benchmark::DoNotOptimize(cliques);
}

}  // namespace

BENCHMARK(BM_MostrarTela)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_QtDireto)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
  InstalarColaboradoresSistema();
  InstalarManutencaoDB();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const fs::path pasta = fs::temp_directory_path() / ("zaltor-bench-tela-" + std::to_string(getpid()));
  fs::create_directories(pasta);
  gloArquivoLog = (pasta / "zaltor.log").string();
  QApplication aplicacao(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  reporter.compareInterleaved("BM_MostrarTela/real_time", "BM_QtDireto/real_time", 1.0);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(pasta, ec);
  return 0;
}
