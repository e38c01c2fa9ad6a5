#include "shell/inicializacao.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "database/portas_servidor_db.h"
#include "database/script_banco.h"
#include "foundation/colaborador.h"
#include "foundation/pasta_dados.h"
#include "foundation/relogio.h"
#include "foundation/rotinas.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untNTSecurityU.h"
#include "foundation/zaltor_conf.h"
#include "platform/os/program_path.h"
#include "platform/ui/progresso.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/inicializacao_estacao.h"
#include "shell/inicializacao_regras.h"
#include "shell/script_regras.h"
#include "shell/status_estacao.h"
#include "shell/untAtualizarZaltor.h"
#include "shell/untZaltor.h"
#include "workflow/assistente.h"
#include "workflow/configuracao_estacao.h"
#include "workflow/estado_conexao.h"
#include "workflow/operador.h"
#include "workflow/pacotes_nao_enviados.h"
#include "workflow/reenviar_pacote.h"
#include "workflow/telas.h"

namespace fs = std::filesystem;

namespace {

void progresso(int percentual) { AtualizarProgresso(TextoProgressoIntegridade(percentual), percentual); }

std::string pastaDoArquivo(const std::string& arquivo) {
  return ComBarraFinal(fs::path(arquivo).parent_path().string());
}

// Creates the folder with every missing parent. The work folder must moreover be a real folder
// of this user, closed to everybody else: package pages pass through it in the clear. A data
// folder may be a symbolic link to a folder.
bool criarPasta(const std::string& pasta, bool privada) {
  std::error_code erro;
  fs::create_directories(pasta, erro);
  struct stat info {};
  if (!privada) return ::stat(pasta.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  // Without the final "/", so that a symbolic link is seen as what it is.
  if (::lstat(SemBarraFinal(pasta).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  return info.st_uid == ::geteuid() && ::chmod(pasta.c_str(), 0700) == 0;
}

[[noreturn]] void falhaCriandoPasta(QWidget* janela, const std::string& pasta, bool subpasta) {
  FinalizarComMensagem(janela, MensagemErroCriandoDiretorio(pasta), kOperacaoInicializacao,
                       LogErroCriandoDiretorio(pasta, subpasta));
}

[[noreturn]] void falhaConfiguracao(QWidget* janela, const std::string& secao, const std::string& chave) {
  const std::string texto = TextoConfiguracaoAusente(secao, chave, arquivoConfiguracao());
  FinalizarComMensagem(janela, texto + kFimMensagemSuporte, kOperacaoInicializacao, texto);
}

std::string configuracaoObrigatoria(QWidget* janela, const std::string& secao, const std::string& chave) {
  const auto valor = LerConfiguracao(secao, chave);
  if (!valor || valor->empty()) falhaConfiguracao(janela, secao, chave);
  return *valor;
}

void abrirBancoComoServidor(TfrmZaltorQZ* form, std::string& resultado) {
  InicializaDB(form, true, 0, true, kTimeoutRemotoDB, PortaAdminDB(), PortaPrincipalDB(), gloArquivoLog, gloDiretorioDB,
               gloSenhaCriptografiaDB, gloServidorDB, gloUsuarioDB, gloSenhaUsuarioDB, gloNomeDB, gloDescricaoDB,
               gloSessaoServidor, gloServidorDB, ChaveBase, gloScriptBanco, resultado);
}

// The station configuration row that CarregarConfiguracao left in gloDBQuery.
void lerConfiguracaoEstacao() {
  if (!gloDBQuery || !gloDBQuery->active() || gloDBQuery->eof()) return;
  const engine::Query& q = *gloDBQuery;
  const bool servidor = q.fieldByName("con_servidor").asBoolean();
  const bool scannerRede = q.fieldByName("con_scaner_rede").asBoolean();
  gloEstacaoIsolada = !servidor && !scannerRede;
  gloScannerRede = scannerRede;
  gloEstacaoServidor = servidor;
  const engine::Field aguardar = q.fieldByName("con_aguardar_envio");
  gloAguardarEnvio = aguardar.isNull() ? true : aguardar.asBoolean();
  gloModoFTP = q.fieldByName("con_modo_ftp").asBoolean();
  gloScanner = q.fieldByName("con_scaner").asString();
  if (!gloEstacaoIsolada) gloServidorDB = q.fieldByName("con_servidor_host").asString();
  gloUsarServico = q.fieldByName("con_servico").asBoolean();
}

void lerVersaoRegra(QWidget* janela) {
  std::string resultado;
  ConsultarDB(janela, "SELECT * FROM tab_regra", gloArquivoLog, gloNomeDB, ChaveDados, gloDBQuery8.get(), resultado);
  if (resultado != "True" || !gloDBQuery8) {
    FinalizarComMensagem(janela, "Erro consultando última versão para a regra." + kFimMensagemSuporte, "AutoConfig",
                         resultado);
  }
  const engine::Query& q = *gloDBQuery8;
  gloVersaoRegra = q.fieldByName("reg_versao").asString() + q.fieldByName("reg_release").asString() +
                   q.fieldByName("reg_build").asString();
}

// Whether the stored station configuration is of a server or a stand-alone station, whose
// update check asks the version service. Read by itself: CarregarConfiguracao reads it for good
// at step 18.
bool configuracaoGravadaVerificaAtualizacao() {
  engine::Query q("qryPapelGravado");
  std::string resultado;
  ConsultarDB(nullptr, "SELECT con_servidor, con_scaner_rede FROM tab_config_sistema", gloArquivoLog, gloNomeDB,
              ChaveDados, &q, resultado);
  if (resultado != "True" || q.recordCount() != 1) return false;
  q.first();
  return q.fieldByName("con_servidor").asBoolean() || !q.fieldByName("con_scaner_rede").asBoolean();
}

void limparTabelasDoServidor(QWidget* janela) {
  std::string resultado;
  AlterarDB(janela, 3, gloNomeDB, gloArquivoLog, ChaveDados, kSqlEsvaziarPaginas, resultado);
  if (resultado != "True") SalvarLog("Inicialização-TAB_DOCUMENTO_DIG", gloArquivoLog, resultado);
  AlterarDB(janela, 3, gloNomeDB, gloArquivoLog, ChaveDados, kSqlReiniciarContadorReserva, resultado);
  if (resultado != "True") SalvarLog("Inicialização-TAB_RESERVA", gloArquivoLog, resultado);
}

}  // namespace

bool TrocarAtualizador(const std::string& DiretorioExe, std::string& Erro) {
  const std::string novo = DiretorioExe + "Atualiza2";
  std::error_code erro;
  if (!fs::exists(novo, erro)) return true;
  // A rename over the old file: there is never a moment without an updater.
  fs::rename(novo, DiretorioExe + "Atualiza", erro);
  if (erro) {
    Erro = erro.message();
    return false;
  }
  return true;
}

void ReenviarPacotesGuardados(QWidget* Owner) {
  std::string resultado;
  ConsultarDB(Owner,
              "SELECT " + kColunasPacoteGuardado +
                  " FROM tab_pacotes WHERE pac_status IN (1,2) AND pac_arquivo IS NOT NULL AND (pac_tentativas IS NULL "
                  "OR pac_tentativas < 50)",
              gloArquivoLog, gloNomeDB, ChaveDados, gloDBQuery5.get(), resultado);
  if (resultado != "True" || !gloDBQuery5) {
    FinalizarComMensagem(Owner, "Erro consultando digitalizações não enviadas." + kFimMensagemSuporte,
                         kOperacaoInicializacao, resultado);
  }
  engine::Query& q = *gloDBQuery5;
  if (q.isEmpty()) return;

  // The packages go out one after the other; a lost server is not asked about meanwhile.
  gloPermiteReconexao = false;
  for (q.first(); !q.eof(); q.next()) {
    const PacoteGuardado pacote = LerPacoteGuardado(q);
    std::string reenvio;
    ReenviarPacote(Owner, pacote, gloUrlDestinoPacote, true, false, reenvio);
    if (reenvio != "True" && reenvio != kProtocoloJaEnviado)
      SalvarLog("ReenviarPacote", gloArquivoLog, "Pacote " + pacote.pac_id + ": " + reenvio);
  }
  gloPermiteReconexao = true;
}

namespace {

// What the first steps work out and the later ones use.
struct InicioPrograma {
  std::string Programa;       // the program file
  std::string TodosUsuarios;  // ALLUSERSPROFILE
  std::string Idioma;         // the system's language
};

// 1. Initial state, progress window, the program folder. The state comes first: the window marks
// the wait, and no activation may ask for the login until the start-up has ended.
InicioPrograma estadoInicial(TfrmZaltorQZ* form, const OpcoesInicializacao& Opcoes) {
  gloInicializando = true;
  gloTipoInfPDV = 2;
  gloRecuoStatus = 1;
  gloDBOcupado = 0;
  gloAguardeAtivo = false;
  gloPermiteReconexao = true;
  gloReinicializando = false;
  MostrarProgresso(form, kTextoVerificandoIntegridade);
  DefinirCores(255, 255, 255, 255, 255, 255);
  gloVersaoWindows = ObterVersaoWindows();
  InicioPrograma inicio;
  inicio.Programa = Opcoes.ArquivoPrograma.empty() ? os::ProgramPath() : Opcoes.ArquivoPrograma;
  gloDiretorioExe = pastaDoArquivo(inicio.Programa);
  gloVersaoArquivo.clear();
  CarregarConfiguracaoWeb();
  // The first web posts (step 15) would read the certificate authorities themselves, while the
  // start-up waits for their replies: they are read meanwhile.
  AnteciparAutoridadesWeb();
  // Every station opens its database as a server at step 13, whose keys take long to work out:
  // they are worked out meanwhile, while the first steps run and the work folder's pause passes.
  const auto senhaCriptografia = LerConfiguracao("banco", "senha_criptografia");
  const auto senhaUsuario = LerConfiguracao("banco", "senha_usuario");
  if (senhaCriptografia && senhaUsuario) PrepararChavesServidorDB(*senhaCriptografia, *senhaUsuario);
  // The log file is known from the start, so that the failures of the first steps reach it on a
  // station whose data folder exists.
  LerVariavelAmbiente("ALLUSERSPROFILE", inicio.TodosUsuarios);
  inicio.Idioma = ObterIdiomaSistema();
  gloArquivoLog =
      PastaDadosPadrao(gloVersaoWindows, gloDiretorioExe, inicio.TodosUsuarios, inicio.Idioma) + "zaltor.log";
  return inicio;
}

// 2. Free space of the program's drive.
void verificarEspacoPrograma(TfrmZaltorQZ* form, const OpcoesInicializacao& Opcoes) {
  const auto verificarEspaco = Opcoes.VerificarEspacoDisco ? Opcoes.VerificarEspacoDisco : VerificarEspacoDisco;
  if (!verificarEspaco(gloDiretorioExe, kEspacoMinimoKB)) {
    FinalizarComMensagem(
        form, "Espaço em disco livre menor que 100MB. Insuficiente para realizar digitalização." + kFimMensagemContato,
        kOperacaoInicializacao, "Espaço em disco livre menor que 100MB");
  }
}

// 4, first half. The work folder emptied; the moment it was, for its pause.
Relogio::Instante esvaziarPastaTrabalho(TfrmZaltorQZ* form) {
  std::string temp;
  LerVariavelAmbiente("TEMP", temp);
  gloDiretorioTemp = ComBarraFinal(temp) + "Zaltor/";
  // A link in the work folder's place is removed itself; what it points to is left alone. The
  // archives of packages an earlier run built but never sent wait beside it (step 21).
  SepararPacotesNaoEnviados(gloDiretorioTemp);
  ExcluirPasta(form, SemBarraFinal(gloDiretorioTemp));
  // The companion libraries' identity (step 16) needs nothing of the folders: it is asked
  // during the pause.
  AnteciparBibliotecasCompanheiras();
  return colaboradores::Relogio->Agora();
}

// 4, second half. The work folder made again once its pause after being emptied has passed: what
// ran meanwhile counts towards the pause.
void recriarPastaTrabalho(TfrmZaltorQZ* form, const OpcoesInicializacao& Opcoes, Relogio::Instante esvaziada) {
  const auto pausa = std::chrono::milliseconds(std::max(0, Opcoes.EsperaPastaTrabalhoMs));
  const auto passou =
      std::chrono::duration_cast<std::chrono::milliseconds>(colaboradores::Relogio->Agora() - esvaziada);
  if (passou < pausa) colaboradores::Relogio->Dormir(pausa - passou);
  if (!criarPasta(gloDiretorioTemp, true)) falhaCriandoPasta(form, gloDiretorioTemp, false);
}

// 8. The data tree opened to the station's users.
void liberarPastasDados() {
  if (SistemaSemPermissoes(gloVersaoWindows)) return;
  std::string erro;
  try {
    for (const std::string& pasta : {gloDiretorioDados, gloDiretorioDados + "Data/", gloDiretorioDados + "FTP/"}) {
      if (!LiberarAcessoDiretorio(pasta)) {
        erro = "não foi possível aplicar as permissões em " + pasta;
        break;
      }
    }
  } catch (const std::exception& e) {
    erro = e.what();
  }
  if (!erro.empty()) {
    SalvarLog(
        kOperacaoInicializacao, gloArquivoLog,
        "Erro alterando permissão no diretório: " + gloDiretorioDados + " e seus subdiretórios. ExceptionMSG: " + erro);
  }
}

// 5 to 9. The data folder with its log file, its FTP and Data folders, opened to the users.
void prepararPastasDados(TfrmZaltorQZ* form, const InicioPrograma& Inicio) {
  // 5. Data folder.
  gloDiretorioDados = PastaDadosPadrao(gloVersaoWindows, gloDiretorioExe, Inicio.TodosUsuarios, Inicio.Idioma);

  // 6, 7. Log file and data folders. The network tuning of the original system has no
  // counterpart here; the log says so once the folder that holds it exists.
  gloArquivoLog = gloDiretorioDados + "zaltor.log";
  if (!criarPasta(gloDiretorioDados, false)) falhaCriandoPasta(form, gloDiretorioDados, false);
  SalvarLog(kOperacaoInicializacao, gloArquivoLog, kLogAjusteRede);
  // Every routine and collaborator nobody installed is named in the log once.
  RegistrarRotinasNaoInstaladas();
  RegistrarColaboradoresNaoInstalados();
  if (!criarPasta(gloDiretorioDados + "FTP/", false)) falhaCriandoPasta(form, gloDiretorioDados + "FTP/", true);
  if (!criarPasta(gloDiretorioDados + "Data/", false)) falhaCriandoPasta(form, gloDiretorioDados + "Data/", true);

  // 8.
  liberarPastasDados();

  // 9. FTP folder.
  gloDiretorioFTP = gloDiretorioDados + "FTP/";
}

// 10, 11. Database values (the secrets come from the installation's settings), the schema list
// and the parameter lines of a new rules script.
void valoresBanco(TfrmZaltorQZ* form) {
  if (!CarregarChaveBase()) falhaConfiguracao(form, "cifra", "chave_base");
  gloDiretorioDB = gloDiretorioDados + "Data/";
  gloSenhaCriptografiaDB = configuracaoObrigatoria(form, "banco", "senha_criptografia");
  try {
    ObterNomeComputador(gloServidorDB);
  } catch (const std::exception& e) {
    FinalizarComMensagem(form, std::string("Erro obtendo o nome do computador: ") + e.what() + kFimMensagemSuporte,
                         kOperacaoInicializacao, std::string("Erro obtendo o nome do computador: ") + e.what());
  }
  gloUsuarioDB = "zaltor";
  gloSenhaUsuarioDB = configuracaoObrigatoria(form, "banco", "senha_usuario");
  gloNomeDB = "zaltor";
  gloDescricaoDB.clear();
  gloSessaoServidor = "sesServidor_" + gloServidorDB;

  MontarScriptBanco(gloScriptBanco);
  PrepararScriptRegras();
}

// 12 to 14. Role presets; every station opens its own database as a server at start, whatever
// its role.
void abrirBancoLocal(TfrmZaltorQZ* form) {
  gloEstacaoServidor = false;
  gloScannerRede = false;
  gloEstacaoIsolada = true;
  gloConfigurando = false;

  std::string resultado;
  abrirBancoComoServidor(form, resultado);
  if (resultado == "True") return;
  if (gloScriptLido) RestaurarScriptRegras();
  abrirBancoComoServidor(form, resultado);
  if (resultado == "True") return;
  // Another program on the database server's port: said plainly, for it can be ended.
  const int porta = PortaServidorEmUsoDB();
  const std::string motivo =
      porta > 0 ? "\r\nA porta " + std::to_string(porta) + " do banco de dados está em uso por outro programa." : "";
  FinalizarComMensagem(
      form, "Erro inicializando o banco de dados para consulta de parâmetros." + motivo + kFimMensagemSuporte);
}

// 15 to 17. Parameters, data key, kiosk layout, the companion libraries, the rules.
void parametrosERegras() {
  LerParametros();
  // The first initialisation probes the version service (step 24), and the update check of a
  // server or stand-alone station (step 19) asks it for the program's and the rules' version: they
  // start now and run meanwhile. The stored configuration tells the station's role already (rules
  // that change it leave requests nobody takes).
  AnteciparTesteConexaoWEB();
  if (configuracaoGravadaVerificaAtualizacao()) AnteciparConsultasAtualizacao();
  progresso(40);
  VerificarBibliotecasCompanheiras();
  ExecutarScriptRegras();
}

// 18. The station configuration.
void configuracaoEstacao(TfrmZaltorQZ* form, const OpcoesInicializacao& Opcoes) {
  if (Opcoes.ConfiguracaoEstacao) {
    Opcoes.ConfiguracaoEstacao();
  } else {
    CarregarConfiguracao();
    lerConfiguracaoEstacao();
  }
  AtualizarStatus(form);
}

// 19. Rules version and the update check.
void versaoEAtualizacao(TfrmZaltorQZ* form, const OpcoesInicializacao& Opcoes) {
  lerVersaoRegra(form);
  if (!gloEstacaoServidor && !gloEstacaoIsolada) return;
  if (Opcoes.VerificarAtualizacao) {
    Opcoes.VerificarAtualizacao();
  } else {
    AtualizarZaltorEstacao("");
  }
}

// 20 to 22. The scan server's presence row of an earlier run goes; stored packages go out again
// in the foreground, with the packages an earlier run built but never sent.
void pacotesDeExecucaoAnterior(TfrmZaltorQZ* form) {
  std::string resultado;
  AlterarDB(form, 3, gloNomeDB, gloArquivoLog, ChaveDados, kSqlExcluirReservaServidor, resultado);
  if (resultado != "True") {
    FinalizarComMensagem(form, "Erro excluindo reservas." + kFimMensagemSuporte, kOperacaoInicializacao, resultado);
  }
  GuardarPacotesNaoEnviados(form, gloDiretorioTemp, NomeComputador());
  FecharProgresso();
  ReenviarPacotesGuardados(form);
}

// 23 to 26. Pages and reservations of an earlier run go, the station takes its role, and a new
// updater left by the last update replaces the old one.
void estacaoNoPapel(TfrmZaltorQZ* form, const OpcoesInicializacao& Opcoes) {
  if (gloEstacaoServidor || gloEstacaoIsolada) limparTabelasDoServidor(form);
  if (Opcoes.PapelEstacao) {
    Opcoes.PapelEstacao();
  } else {
    Inicializar();
  }
  std::string erroAtualizador;
  if (!TrocarAtualizador(gloDiretorioExe, erroAtualizador)) {
    std::string resposta;
    MostraDialogo(form, kCaptionAtencao,
                  "Erro atualizando o Atualiza.exe, se o problema persistir entre em contato com o suporte.\r\n" +
                      erroAtualizador,
                  {bdOk}, idInformacao, resposta);
  }
  gloInicializando = false;
}

}  // namespace

void FormCreate(TfrmZaltorQZ* Sender, const OpcoesInicializacao& Opcoes) {
  TfrmZaltorQZ* form = Sender;
  const InicioPrograma inicio = estadoInicial(form, Opcoes);
  verificarEspacoPrograma(form, Opcoes);
  // 3. Version.
  LerVersaoArquivo(inicio.Programa, gloVersaoArquivo);
  gloVersaoSistema = VersaoSistemaDasLinhas(gloVersaoArquivo);
  progresso(10);
  const Relogio::Instante esvaziada = esvaziarPastaTrabalho(form);
  // Steps 5 to 17 need nothing of the work folder: they run during its pause, and the folder is
  // made again before anything that may use it.
  prepararPastasDados(form, inicio);
  progresso(20);
  valoresBanco(form);
  progresso(30);
  abrirBancoLocal(form);
  parametrosERegras();
  recriarPastaTrabalho(form, Opcoes, esvaziada);
  progresso(50);
  configuracaoEstacao(form, Opcoes);
  progresso(60);
  versaoEAtualizacao(form, Opcoes);
  progresso(80);
  pacotesDeExecucaoAnterior(form);
  estacaoNoPapel(form, Opcoes);
}
