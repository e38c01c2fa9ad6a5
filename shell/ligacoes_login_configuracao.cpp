#include "ligacoes_login_configuracao.h"

#include <exception>
#include <filesystem>

#include "globais.h"
#include "inicializacao_estacao.h"
#include "servidor_ftp.h"
#include "shell/botoes_assistente.h"
#include "untAtualizarZaltor.h"
#include "untAutenticacao.h"
#include "untConfig.h"
#include "untDispositivo.h"
#include "untZaltor.h"
#include "workflow/untSolicitarLogin.h"
#include "workflow/untZaltorFuncoes.h"

namespace {

// A left click on the tray icon: asks for the login when nobody is logged in.
void CliqueEsquerdoBandeja() {
  TrayIconMouseDown(BotaoBandeja::Esquerdo);
  TrayIconClick();
}

}  // namespace

void InstalarLoginEConfiguracao() {
  RotinasEstacao r;
  r.ConfigurarSistema = [] {
    std::string resultado;
    ConfigurarSistema(frmZaltorQZ, resultado);
    return resultado;
  };
  r.SalvarConfigBkp = SalvarConfigBkp;
  r.RestaurarConfigBkp = [] {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(gloDiretorioExe) / kArquivoConfigBkp, ec)) return false;
    try {
      RestaurarConfigBkp();
    } catch (const std::exception& e) {
      // An unreadable backup counts as a damaged one: the station asks for its configuration.
      SalvarLog("RestaurarConfigBkp", gloArquivoLog, e.what());
    }
    return true;
  };
  r.ClicarIconeBandeja = CliqueEsquerdoBandeja;
  // The FTP server of an FTP scan server, started and stopped by the initialisation.
  r.ServidorFTPAtivo = ServidorFTPAtivo;
  r.AtivarServidorFTP = [] { AtivarServidorFTP(); };
  r.PararServidorFTP = PararServidorFTP;
  r.AtualizarZaltor = [](const std::string& CampoServidor) { AtualizarZaltorEstacao(CampoServidor); };
  // The wizard: the first screen after each load of the rules, the configuration button.
  r.MostrarPrimeiraTela = MostrarPrimeiraTela;
  r.ConfigurarSistemaClick = btnConfigurarSistemaClick;
  // The button box of a local scan server.
  r.CarregarDriverCaixa = CarregarDriverCaixa;
  r.ApagarLampadasCaixa = ApagarLampadasCaixa;
  DefinirRotinasEstacao(std::move(r));
  // A new login discards what the station left unfinished and restarts the wizard.
  gloDescartarPacoteNoLogin = DescartarPacote;
  gloAoSolicitarAtivacao = CliqueEsquerdoBandeja;
}
