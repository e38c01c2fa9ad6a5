// The program's wiring: its install step (the one main runs) fills every routine of the table and
// every hook outside it that the program needs, so the start-up names none as not installed.
#include "app/instalar_zaltor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "contract/untContratoVexa.h"
#include "database/manutencao_db.h"
#include "foundation/janelas.h"
#include "foundation/rotinas.h"
#include "foundation/untDialog.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/ui/progresso.h"
#include "shell/bandeja.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/lista_scanners.h"
#include "shell/pool_timers.h"
#include "shell/untRelTransfer.h"
#include "shell/untZaltor.h"
#include "tests/support/temp_dir.h"

TEST(InstalarZaltor, LeavesNoRoutineOrHookEmpty) {
  // Every hook as a fresh program finds it (the test program's own start-up fills the dialog's
  // window), so the check names each one until the install step fills it.
  DefinirJanelaDialogo(nullptr);
  DefinirFundoProgresso(nullptr);
  gloConstrutoresGrupo().clear();
  formulario_testing::DefinirTratadoresLigados(false);
  PoolTimersZaltor().AoDisparar = nullptr;
  DefinirFonteScanners(nullptr);
  RotinasContrato() = {};
  gloAbrirRelatorioEnvios = nullptr;
  gloVisualizarRelTransfer = nullptr;
  Janelas() = {};
  ServidorPerdidoDB() = nullptr;
  TabelaRotinas tabela;
  const std::vector<std::string> antes = PartesNaoInstaladas(tabela);
  for (const char* gancho : {"PreencherContratoVexa",
                             "ServidorPerdidoDB",
                             "AcaoValidarTela",
                             "TratadoresFormularioLigados",
                             "PoolTimersZaltor().AoDisparar",
                             "DefinirFonteScanners",
                             "RotinasContrato().ExibirContrato",
                             "gloAbrirRelatorioEnvios",
                             "gloVisualizarRelTransfer",
                             "DefinirJanelaDialogo",
                             "DefinirFundoProgresso",
                             "Janelas().MostrarProgresso",
                             "Janelas().AtualizarProgresso",
                             "Janelas().FecharProgresso",
                             "Janelas().ExibirBarraProgresso",
                             "Janelas().PosicionarBarraProgresso",
                             "Janelas().AvancarBarraProgresso",
                             "Janelas().MostraPopUp",
                             "Janelas().TamanhoImagem",
                             "Janelas().ComoWidget"})
    EXPECT_NE(std::find(antes.begin(), antes.end(), gancho), antes.end()) << gancho;
  // Every group type of the wizard has its builder from its own module.
  for (const char* tipo : {"MIX 1R..NC", "RADIO", "CHECK", "LISTDOC", "LISTMASSA", "FOTO", "INDEXADOR", "INDMASSA",
                           "ACAOMARKETING", "PAGINADOR", "DIGITALIZADOR", "DIGMASSA", "CLASSIFICADOR"}) {
    const std::string gancho = std::string("gloConstrutoresGrupo[") + tipo + "]";
    EXPECT_NE(std::find(antes.begin(), antes.end(), gancho), antes.end()) << gancho;
  }

  InstalarZaltor(tabela);
  EXPECT_EQ(PartesNaoInstaladas(tabela), std::vector<std::string>{});

  // The start-up's log of empty fields stays quiet.
  TempDir dir;
  gloArquivoLog = dir.file("zaltor.log");
  EXPECT_EQ(RegistrarRotinasNaoInstaladas(tabela), 0);
  gloArquivoLog.clear();
}
