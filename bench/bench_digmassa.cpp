// A mass scan of the SANE test device's feeder (ten 150-dpi colour pages, five sheets), from the
// click on "&Digitalizar" to the pages stored in their sheet folders, against SANE's own
// command-line scanner writing the same ten pages as JPEG files in batch mode.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ratio_reporter.h"
#include "database/portas_servidor_db.h"
#include "database/script_banco.h"
#include "database/sql_texto.h"
#include "foundation/colaboradores_sistema.h"
#include "foundation/ui/instalar_janelas.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "shell/globais.h"
#include "shell/grupos/grupo_digitalizacao_massa.h"
#include "tests/support/respondedor_dialogo.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/telas.h"

namespace fs = std::filesystem;

namespace {

const std::string kChave = "chave de bancada";

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("zaltor-bench-digmassa-" + std::to_string(getpid()));
    fs::create_directories(f / "tmp");
    fs::create_directories(f / "Data");
    std::ofstream(f / "dll.conf") << "test\n";
    std::ofstream(f / "test.conf") << "number_of_devices 1\ntest-picture \"Color pattern\"\n";
    setenv("SANE_CONFIG_DIR", f.c_str(), 1);
    return f;
  }();
  return folder;
}

// The station's database with one page row of document 7: JPEG, 150 dpi, colour.
void PrepararEstacao() {
  DefinirPortasServidorDB(0, 0);
  gloArquivoLog = (Folder() / "zaltor.log").string();
  gloDiretorioTemp = (Folder() / "tmp").string() + "/";
  ChaveDados = kChave;
  gloScanner = "test:0";
  std::vector<std::string> script;
  MontarScriptBanco(script);
  std::string r;
  InicializaDB(nullptr, true, 0, true, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog,
               (Folder() / "Data").string() + "/", "senha", "BANCADA", "zaltor", "senha", "zaltor", "", "sesBancada",
               "BANCADA", kChave, script, r);
  if (r != "True") std::abort();
  std::string dono;
  ObterNomeComputador(dono);
  AlterarDB(nullptr, 1, "zaltor", gloArquivoLog, kChave,
            "INSERT INTO tab_documentos VALUES (7, 'Ficha', 2);INSERT INTO tab_documentos_digitalizados (doc_codigo, "
            "dod_pagina, dod_owner, dod_extencao, dod_digitalizar, dod_resolucao, dod_tipo, dod_qualidadejpeg, "
            "dod_compressao, dod_ordem) VALUES (7, 1, " +
                TextoSQL(dono) + ", 'jpg', True, 150, 2, 75, 0, 0)",
            r);
  if (r != "True") std::abort();
}

void BM_DigitalizarMassa(benchmark::State& state) {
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
    DigitalizarMassaClick(painel);
    if (!erro.empty()) state.SkipWithError(erro.c_str());
    if (PastasDigMassa().size() != 5) state.SkipWithError("the run did not give five sheets");
  }
  DefinirRespondedorDialogo(nullptr);
  delete painel;
}

void BM_ScanimageBatch(benchmark::State& state) {
  const fs::path pasta = Folder() / "scanimage";
  const std::string lote = "--batch=" + (pasta / "p%d.jpg").string();
  for (auto _ : state) {
    fs::remove_all(pasta);
    fs::create_directories(pasta);
    const pid_t pid = fork();
    if (pid == 0) {
      // Its page-by-page report is not the benchmark's output.
      if (FILE* nulo = std::freopen("/dev/null", "w", stderr)) (void)nulo;
      execlp("scanimage", "scanimage", "-d", "test:0", "--source", "Automatic Document Feeder", "--mode", "Color",
             "--resolution", "150", "--format=jpeg", lote.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // scanimage ends a batch on an empty feeder with a non-zero code; the pages tell.
    int paginas = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(pasta)) ++paginas;
    if (!WIFEXITED(status) || paginas != 10) state.SkipWithError("scanimage did not give ten pages");
  }
}

}  // namespace

BENCHMARK(BM_DigitalizarMassa)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanimageBatch)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  InstalarColaboradoresSistema();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication aplicacao(argc, argv);
  InstalarJanelas();
  Folder();
  PrepararEstacao();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  reporter.compareInterleaved("BM_DigitalizarMassa/real_time", "BM_ScanimageBatch/real_time", 1.3);
  benchmark::Shutdown();
  std::string r;
  InicializaDB(nullptr, true, 1, r);
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
