// The program's wiring: its install step (the one main runs) fills every routine of the table and
// every hook outside it that the program needs, so the start-up names none as not installed.
#include "app/instalar_zaltor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "contract/untContratoVexa.h"
#include "database/manutencao_db.h"
#include "database/portas_servidor_db.h"
#include "foundation/colaborador.h"
#include "foundation/janelas.h"
#include "foundation/relogio.h"
#include "foundation/rotinas.h"
#include "foundation/transporte_web.h"
#include "foundation/ui/untPopUp.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untProcessos.h"
#include "foundation/untSalvarLogTxt.h"
#include "foundation/untServiceManeger.h"
#include "platform/ui/progresso.h"
#include "shell/bandeja.h"
#include "shell/digitalizacao.h"
#include "shell/grupos/grupo_foto.h"
#include "shell/grupos/montar_grupo.h"
#include "shell/lista_scanners.h"
#include "shell/pool_timers.h"
#include "shell/untRelTransfer.h"
#include "shell/untZaltor.h"
#include "tests/support/temp_dir.h"
#include "workflow/untDispositivo.h"

TEST(InstalarZaltor, LeavesNoRoutineOrHookEmpty) {
  // Every hook as a fresh program finds it (the test program's own start-up fills the dialog's
  // window), so the check names each one until the install step fills it.
  // Every collaborator slot empty as well.
  colaboradores::Relogio.Restaurar(nullptr);
  colaboradores::FimProcesso.Restaurar(nullptr);
  colaboradores::GerenciadorServicos.Restaurar(nullptr);
  colaboradores::Dialogo.Restaurar(nullptr);
  colaboradores::Computador.Restaurar(nullptr);
  colaboradores::TransporteWeb.Restaurar(nullptr);
  colaboradores::Navegador.Restaurar(nullptr);
  colaboradores::ManutencaoDB.Restaurar(nullptr);
  colaboradores::PortasServidorDB.Restaurar(nullptr);
  colaboradores::FabricaPortaLPT.Restaurar(nullptr);
  colaboradores::WebCam.Restaurar(nullptr);
  colaboradores::FabricaFonteScanner.Restaurar(nullptr);
  DefinirFundoProgresso(nullptr);
  gloConstrutoresGrupo().clear();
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
                             "PoolTimersZaltor().AoDisparar",
                             "DefinirFonteScanners",
                             "RotinasContrato().ExibirContrato",
                             "gloAbrirRelatorioEnvios",
                             "gloVisualizarRelTransfer",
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
  // Every collaborator of the program, each named after its slot, so the install is what fills
  // them (a slot added without being emptied above shows here).
  const std::vector<std::string> colaboradores = {
      "colaboradores::Relogio",      "colaboradores::FimProcesso",         "colaboradores::GerenciadorServicos",
      "colaboradores::Dialogo",      "colaboradores::Computador",          "colaboradores::Navegador",
      "colaboradores::ManutencaoDB", "colaboradores::TransporteWeb",       "colaboradores::FabricaPortaLPT",
      "colaboradores::WebCam",       "colaboradores::FabricaFonteScanner", "colaboradores::PortasServidorDB"};
  for (const std::string& colaborador : colaboradores)
    EXPECT_NE(std::find(antes.begin(), antes.end(), colaborador), antes.end()) << colaborador;
  for (const ColaboradorBase* slot : ColaboradoresDoPrograma())
    EXPECT_NE(std::find(colaboradores.begin(), colaboradores.end(), std::string("colaboradores::") + slot->Nome()),
              colaboradores.end())
        << slot->Nome() << " is a collaborator this test does not know";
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
  EXPECT_EQ(RegistrarColaboradoresNaoInstalados(), 0);
  gloArquivoLog.clear();
}
