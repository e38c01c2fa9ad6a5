/*
 * Puts the station into its role and finds the configuration that decides that role.
 * CarregarConfiguracao leaves one configuration row current in gloDBQuery, and the start-up turns
 * it into the role flags that Inicializar reads. Inicializar then clears what the previous role
 * left running, opens the database as server or client, loads the screens, discards the station's
 * unfinished work and starts the scan server's intake where there is one. It may run again in the
 * same process, and a client that cannot reach its server is reconfigured and sent through it once
 * more. Dialogs, the first screen, the login and the client's update check come in through
 * PassosEstacao, so a caller can replace them.
 */
#include "shell/inicializacao_estacao.h"

#include <QCoreApplication>
#include <QDate>
#include <QProgressBar>
#include <QScrollArea>
#include <QTextEdit>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "database/manutencao_db.h"
#include "database/portas_servidor_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/rotinas.h"
#include "foundation/texto.h"
#include "foundation/ui/untPopUp.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "platform/ui/panel.h"
#include "platform/ui/progresso.h"
#include "shell/autenticacao.h"
#include "shell/bandeja.h"
#include "shell/botoes_assistente.h"
#include "shell/endereco_produto.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/inicializacao.h"
#include "shell/inicializacao_regras.h"
#include "shell/passos_pacote.h"
#include "shell/pool_timers.h"
#include "shell/servidor_ftp.h"
#include "shell/status_estacao.h"
#include "shell/untAtualizarZaltor.h"
#include "shell/untConfig.h"
#include "shell/untZaltor.h"
#include "workflow/atendimento_descartado.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/enviar_pacote.h"
#include "workflow/estado_conexao.h"
#include "workflow/operador.h"
#include "workflow/sequencia.h"
#include "workflow/telas.h"
#include "workflow/untDispositivo.h"

namespace fs = std::filesystem;

namespace {

const std::string kOperacaoInicializar = "Inicializar";
const std::string& kFimSuporteEstacao = kFimMensagemSuporte;
// Goes before the server's name in a client's update check: for a server "srv1" the field is
// "§:srv1", while the start-up's own check passes an empty field.
const std::string kMarcaServidor = "§:";

}  // namespace

PassosEstacao PassosEstacaoReais() {
  PassosEstacao p;
  p.VerificarAtualizacao = [](const std::string& CampoServidor) { AtualizarZaltorEstacao(CampoServidor); };
  // The callers below ignore the text this returns. CarregarConfiguracao queries the table again
  // to see whether a row exists, and servidorIndisponivel simply runs the station start again.
  p.Configurar = [] {
    std::string resultado;
    ConfigurarSistema(frmZaltorQZ, resultado);
    return resultado;
  };
  p.BotaoConfigurar = btnConfigurarSistemaClick;
  p.PrimeiraTela = MostrarPrimeiraTela;
  p.PedirLogin = CliqueEsquerdoBandeja;
  return p;
}

namespace {

void progressoEstacao(int percentual) {
  if (!JanelaProgresso.isNull()) JanelaProgresso->barra()->show();
  AtualizarProgresso(TextoProgressoEstacao(percentual), percentual);
}

// Answers "True" on success and the error text otherwise, so callers can log the answer as it
// stands.
std::string alterarEstacao(const std::string& sql) {
  std::string r;
  AlterarDB(frmZaltorQZ, 3, gloNomeDB, gloArquivoLog, ChaveDados, sql, r);
  return r;
}

// The host goes in twice, as server and as remote address. The start-up's opening differs in two
// arguments: it passes true as the fourth one, and ChaveBase where this passes ChaveDados.
void abrirComoServidor(const std::string& servidor, std::string& r) {
  InicializaDB(frmZaltorQZ, true, 0, false, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog, gloDiretorioDB,
               gloSenhaCriptografiaDB, servidor, gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, gloDescricaoDB,
               gloSessaoServidor, servidor, ChaveDados, gloScriptBanco, r);
}

// Step 3: the shortcuts of the desktop and of the session start.
void atalhos() {
  const std::string programa = gloDiretorioExe + NomeArquivoPrograma();
  // With a web client address the desktop gets the web shortcut in place of the program's own;
  // without one, only the session-start shortcut is handled.
  if (!gloUrlClienteWeb.empty()) {
    std::string todos;
    LerVariavelAmbiente("ALLUSERSPROFILE", todos);
    const std::string desktop = ComBarraFinal(todos) + "Desktop/";
    std::error_code erro;
    // Removing a shortcut that does not exist sets no error, so the message appears only when an
    // existing one could not be removed.
    fs::remove(desktop + "Zaltor.desktop", erro);
    if (erro) InformarOperador("Falha removendo atalho do Zaltor.\r\n" + erro.message());
    try {
      AtalhoInternet(desktop + "ZaltorWEB.desktop", programa, gloUrlClienteWeb, true);
    } catch (const std::exception& e) {
      InformarOperador(std::string("Falha criando atalho para o ZaltorWEB.\r\n") + e.what());
    }
    if (!gloUsarServico) {
      InformarOperador(
          "Por favor, realize suas digitalização utilizando o ZaltorWEB.\r\n"
          "Utilize esta aplicação somente na indisponibilidade a aplicação Web, após abrir chamado no Helvox ou "
          "Fonvox.");
    }
  } else {
    AtalhoInicializacao(programa, !gloUsarServico);
  }
}

// Step 5 of a client whose server does not answer: reconfigure on a local database and start
// again in the new role, or end.
void servidorIndisponivel(const PassosEstacao& p, const std::string& resposta) {
  // Closed before the question, so that the wait window does not stay up while the operator
  // decides.
  FecharProgresso();
  SalvarLog(kOperacaoInicializar, gloArquivoLog, resposta);
  if (!PerguntarOperador(
          "Erro conectando ao servidor \"" + gloServidorDB +
              "\".\r\nA aplicação deve ser reconfigurada, caso contrario será finalizada. Deseja configurar agora?",
          idPergunta)) {
    // Everything below assumes that the operator agreed to reconfigure, so this call must not come
    // back.
    FinalizarZaltor();
  }
  std::string fechado;
  // The remote session opened by step 5 is closed before the local database takes its place.
  InicializaDB(frmZaltorQZ, false, 1, fechado);
  std::string aberto;
  // Opened under this computer's name, because gloServidorDB still holds the server that did not
  // answer.
  abrirComoServidor(NomeComputador(), aberto);
  if (aberto != "True") {
    FinalizarComMensagem(frmZaltorQZ, "Erro inicializando o banco de dados." + kFimSuporteEstacao,
                         kOperacaoInicializacao, aberto);
  }
  if (frmZaltorQZ) frmZaltorQZ->setEnabled(false);
  p.Configurar();
  if (frmZaltorQZ) frmZaltorQZ->setEnabled(true);
  // Runs the whole sequence again from step 1, inside the first call. That outer call returns
  // right after this function, so its later steps are not repeated on top of the new role.
  Inicializar(p);
}

// Step 10: this station's unfinished package, its pages and its reservations. Answers what the
// package and its pages held, for the operator.
AtendimentoAberto descartarPendencias(const std::string& nome) {
  const std::string dono = TextoSQL(nome);
  auto registrarFalha = [](const std::string& r) {
    // A failed delete is logged and the remaining ones still run; leftovers do not keep the
    // station from starting.
    if (r != "True") SalvarLog(kOperacaoInicializar, gloArquivoLog, r);
  };
  progressoEstacao(79);
  ReconectarServidorDB();
  // Read before anything is deleted: step 12 tells the operator what was lost, and by then the
  // rows are gone.
  const AtendimentoAberto aberto = LerAtendimentoAberto(nome, kOperacaoInicializar);
  progressoEstacao(80);
  // Dependent rows go before their package. If the run is cut off in between, the package row is
  // still there with status -1 for the next start to delete.
  for (std::int64_t pacote : aberto.Pacotes) {
    const std::string id = std::to_string(pacote);
    ReconectarServidorDB();
    registrarFalha(alterarEstacao("DELETE FROM tab_acao_marketing WHERE amk_pacote = " + id));
    ReconectarServidorDB();
    registrarFalha(alterarEstacao("DELETE FROM tab_acessos WHERE pac_id = " + id));
  }
  progressoEstacao(82);
  ReconectarServidorDB();
  // Status -1 and the owner limit this to the station's own unfinished package. Stored packages
  // with status 1 or 2, which the start-up sends again, stay, as do those of other stations
  // sharing the server's database.
  registrarFalha(alterarEstacao("DELETE FROM tab_pacotes WHERE pac_status = -1 AND pac_owner = " + dono));
  progressoEstacao(83);
  ReconectarServidorDB();
  registrarFalha(alterarEstacao("DELETE FROM tab_documentos_digitalizados WHERE dod_owner = " + dono));
  progressoEstacao(84);
  ReconectarServidorDB();
  // Must come before step 11, whose new reservation row carries this same computer name and would
  // be deleted with the old ones.
  registrarFalha(alterarEstacao("DELETE FROM tab_reserva WHERE res_computador = " + dono));
  progressoEstacao(85);
  SessaoRestabelecidaDB();  // a session made again meanwhile has nothing more to discard
  return aberto;
}

// Replays "config.bkp"; an unreadable backup counts as a damaged one: the station then asks for
// its configuration.
void restaurarBackupConfiguracao() {
  try {
    RestaurarConfigBkp();
  } catch (const std::exception& e) {
    SalvarLog("RestaurarConfigBkp", gloArquivoLog, e.what());
  }
}

}  // namespace

std::string TextoProgressoEstacao(int Percentual) {
  return "\r\n\r\nInicializando. Aguarde...\r\n\r\n" + std::to_string(Percentual) + "% Concluído.";
}

void Inicializar() { Inicializar(PassosEstacaoReais()); }

// The role flags and gloServidorDB must be set beforehand. It returns early in two cases, a client
// without its server and a scanner device that fails, and in both the reconfiguration has taken
// over.
void Inicializar(const PassosEstacao& p) {
  TfrmZaltorQZ* form = frmZaltorQZ;
  ui::TPoolTimers& pool = PoolTimersZaltor();

  // 1. No timer and no FTP server of the previous role. The watchdog's state, which step 9 needs
  // and a child process reads, is read meanwhile.
  AnteciparEstadoServico();
  // Since this can run several times in one process, emptying the pool keeps the items added below
  // from being there twice.
  pool.RemoverTodos();
  if (ServidorFTPAtivo()) PararServidorFTP();

  // 2.
  MostrarProgresso(form,
                   gloReinicializando ? "\r\n\r\nReinicializando. Aguarde..." : "\r\n\r\nInicializando. Aguarde...");

  // 3, 4. A station that serves its own database finds it open as step 6 would open it (the
  // start-up opened it so): closing it and opening it again would end where it is, and would drop
  // the connections of the scan server's clients meanwhile.
  atalhos();
  std::string resultado;
  const std::string computador = NomeComputador();
  // True for a station that scans over the network without being the server: con_servidor false
  // and con_scaner_rede true make both flags false.
  const bool cliente = !gloEstacaoServidor && !gloEstacaoIsolada;
  const bool servidorAberto =
      !cliente && ServidorDBAbertoComo(gloServidorDB, gloDiretorioDB, gloSenhaCriptografiaDB, PortaPrincipalDB(),
                                       PortaAdminDB(), gloNomeDB, gloSessaoServidor);
  // A client always passes here, since servidorAberto is false for it: the local database opened
  // at start-up must be closed before the remote session.
  if (!servidorAberto) InicializaDB(form, false, 1, resultado);

  if (cliente) {
    // 5. A remote session on the scan server.
    gloSessaoCliente = NomeSessaoCliente(computador);
    InicializaDB(form, false, 0, false, 5, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog, gloDiretorioDB,
                 gloSenhaCriptografiaDB, gloServidorDB, gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, gloDescricaoDB,
                 gloSessaoCliente, gloServidorDB, ChaveDados, gloScriptBanco, resultado);
    std::string disponivel;
    ConsultarDisponibilidadeDB(form, gloServidorDB, gloArquivoLog, ChaveDados, disponivel);
    // The answer is either "True" in any letter case or the reason, which is logged. It decides
    // whether the server is usable, not the result of the opening above.
    if (!IgualSemCaixa(disponivel, "True")) {
      servidorIndisponivel(p, disponivel);
      return;
    }
    // The start-up skips its update check on a client; it happens here, once the server is known
    // to answer.
    p.VerificarAtualizacao(kMarcaServidor + gloServidorDB);
  } else {
    // 6. This station serves its own database.
    if (!servidorAberto) abrirComoServidor(gloServidorDB, resultado);
    // When the database was already open, resultado is still empty and would be mistaken for a
    // failure, hence the first condition.
    if (!servidorAberto && resultado != "True") {
      FinalizarComMensagem(form, "Erro inicializando servidor." + kFimSuporteEstacao, kOperacaoInicializar, resultado);
    }
    pool.Tag = 5;
    // These two items belong to a station with its own database; a client adds nothing to the
    // pool.
    pool.Adicionar(kItemEnviarPendentes, 60000);
    pool.Adicionar(kItemContratos, 10000);
  }

  // 7.
  progressoEstacao(25);
  AtualizarStatus(form);
  // Logs the role text that AtualizarStatus has just put on the panel, or builds it when there is
  // no form.
  SalvarLog(kOperacaoInicializar, gloArquivoLog,
            form && form->pnlInformacoesAdd ? form->pnlInformacoesAdd->text().toStdString() : TextoStatusPapel());
  TestarConexaoWEB();

  // 8. The rules. A station without them says why and ends: it would stay a process without any
  // window or screen.
  CarregarTelas(form, gloArquivoLog, gloNomeDB, resultado, {gloInspecaoOnline, gloReinicializando, gloAmbiente});
  if (resultado != "True") {
    FecharProgresso();
    SalvarLog(kOperacaoInicializar, gloArquivoLog, resultado);
    InformarOperador(resultado);
    FinalizarZaltor();
  }

  // 9. The history starts at the first screen.
  IniciarSequencia(static_cast<int>(gloTelas.size()), gloTelaInicial);
  // gloTelaInicial is a screen's number in the rules, not its position. LocalizarTela gives the
  // index into gloTelas, negative when no screen has that number; the start then goes on without a
  // first screen.
  const int primeira = LocalizarTela(gloTelaInicial);
  if (primeira < 0) {
    SalvarLog(kOperacaoInicializar, gloArquivoLog,
              "A tela inicial " + std::to_string(gloTelaInicial) + " não existe nas regras.");
  } else {
    p.PrimeiraTela(primeira);
    if (form && form->pnlLink)
      form->pnlLink->setText(QString::fromStdString(gloTelas[static_cast<std::size_t>(primeira)].Link));
  }
  ConfigurarServico(gloDiretorioExe);

  // 10.
  const AtendimentoAberto deixado = descartarPendencias(computador);

  // 11. A scan server announces itself and starts its intake.
  if (gloEstacaoServidor) {
    ReconectarServidorDB();
    // The statement names no columns, so its seven values must follow the order and number of
    // tab_reserva's columns. Changing that table means changing this line too.
    resultado =
        alterarEstacao("INSERT INTO tab_reserva VALUES(0," + TextoSQL(gloUsuario) + "," + TextoSQL(computador) + "," +
                       TextoSQL(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString()) + ",0," +
                       std::to_string(gloVersaoSistema) + "," + TextoSQL("0") + ");");
    // Fatal, unlike the failed deletes of step 10: without this row the scan server would not be
    // announced.
    if (resultado != "True") {
      FinalizarComMensagem(form, "Erro inicializando tabela de reservas." + kFimSuporteEstacao, kOperacaoInicializar,
                           resultado);
    }
    progressoEstacao(87);
    // In FTP mode the scanner device is not touched. In both modes the reservation timer is added
    // last, when the intake is ready.
    if (gloModoFTP) {
      AtivarServidorFTP();
      pool.Adicionar(kItemReserva, 500);
    } else {
      progressoEstacao(89);
      const bool driver = CarregarDriverCaixa();
      progressoEstacao(90);
      // The lamps are tried only with the driver loaded; either failure leads to the same
      // question.
      const bool lampadas = driver && ApagarLampadasCaixa();
      if (!driver || !lampadas) {
        FecharProgresso();
        if (!PerguntarOperador("Erro ativando dispositivo de acionamento de scanner. A aplicação deve ser "
                               "reconfigurada, caso contrario será finalizada. Deseja reconfigurar agora?",
                               idPergunta)) {
          FinalizarZaltor();
        }
        p.BotaoConfigurar();
        // Nothing more of this run happens: no reservation timer, no success message, no login and
        // no tray icon.
        return;
      }
      pool.Adicionar(kItemReserva, 500);
    }
  }

  // 12. What the station left unfinished is told once the progress window is gone.
  progressoEstacao(100);
  FecharProgresso();
  if (!deixado.Vazio())
    AvisarAtendimentoDescartado(kOperacaoInicializar, "Um atendimento desta estação ficou em andamento e não pôde ser retomado.",
                                deixado);
  // A station that uses the service starts silently, with neither message nor login. In kiosk
  // layout the message is left out but the login is still asked for.
  if (!gloUsarServico) {
    if (!gloModoQuiosque) {
      std::string ignorado;
      MostraPopUp(form, gloArquivoLog, "Zaltor QZ - Inicialização", EnderecoProduto(),
                  "Aplicação inicializada com sucesso.", ignorado);
    }
    p.PedirLogin();
  }
  QCoreApplication::processEvents();
  AtivarIconeBandeja();
}

void CarregarConfiguracao() { CarregarConfiguracao(PassosEstacaoReais()); }

// Each pass queries the table anew and returns once a row can be used. With an empty table and a
// backup, the first pass replays the backup and the second finds its row; if that brought none,
// the second asks the operator and a third looks for what was configured.
void CarregarConfiguracao(const PassosEstacao& p) {
  TfrmZaltorQZ* form = frmZaltorQZ;
  const std::string backup = gloDiretorioExe + kArquivoConfigBkp;
  bool restaurado = false;
  for (;;) {
    std::string resultado;
    ConsultarDB(form, "SELECT * FROM tab_config_sistema", gloArquivoLog, gloNomeDB, ChaveDados, gloDBQuery.get(),
                resultado);
    if (resultado != "True") {
      FinalizarComMensagem(form, "Erro consultando configuração do sistema." + kFimSuporteEstacao,
                           kOperacaoInicializacao, resultado);
    }
    const int linhas = gloDBQuery->recordCount();
    if (linhas > 1) {
      // The configuration keeps one row; the newest one stands for the station.
      SalvarLog("CarregarConfiguracao", gloArquivoLog,
                "A configuração do sistema tinha " + std::to_string(linhas) + " linhas; mantida a mais recente.");
      // Keeps the highest rowid: of rows 3, 5 and 9 only 9 remains. The next pass then counts one
      // row and takes the normal path, backup included.
      resultado =
          alterarEstacao("DELETE FROM tab_config_sistema WHERE rowid <> (SELECT MAX(rowid) FROM tab_config_sistema)");
      if (resultado == "True") continue;
      SalvarLog("CarregarConfiguracao", gloArquivoLog, resultado);
      // The delete failed, so the last row of the result is used as it is, and no backup is
      // written from a table that still has several rows.
      gloDBQuery->last();
      return;
    }
    if (linhas == 1) {
      std::error_code erro;
      // Written only when there is none yet; an existing backup is not refreshed here.
      if (!fs::exists(backup, erro)) SalvarConfigBkp();
      // The start-up reads the role from the current row and reads nothing at the end of the
      // result, so the cursor must stand on the row.
      gloDBQuery->first();
      return;
    }
    std::error_code erro;
    if (!restaurado && fs::exists(backup, erro)) {
      // A backup is replayed once; a backup that brings no row counts as none.
      restaurado = true;
      restaurarBackupConfiguracao();
      continue;
    }
    if (!PerguntarOperador("A aplicação deve ser configurada, caso contrario será finalizada. Deseja configurar agora?",
                           idPergunta)) {
      FinalizarZaltor();
    }
    if (!p.Configurar.Instalada()) {
      // Without the dialog nothing could ever fill the table.
      SalvarLog("CarregarConfiguracao", gloArquivoLog, "Configuração do sistema indisponível.");
      FinalizarZaltor();
    }
    // The same value the start-up assumes when con_aguardar_envio is null.
    gloAguardarEnvio = true;
    if (form) form->setEnabled(false);
    // A dialog closed without saving leaves the table empty, and the next pass asks the operator
    // again.
    p.Configurar();
    AtualizarStatus(form);
    if (form) form->setEnabled(true);
  }
}
