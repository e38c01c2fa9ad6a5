#include "shell/timers_estacao.h"

#include <QAction>
#include <QCoreApplication>
#include <QDate>
#include <filesystem>
#include <system_error>

#include "database/manutencao_db.h"
#include "database/sql_texto.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/relogio.h"
#include "foundation/rotinas.h"
#include "foundation/untCriptografia.h"
#include "foundation/untDialog.h"
#include "foundation/untFuncoesWindows.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/ftp/ftp_commands.h"
#include "platform/ftp/ftp_folder.h"
#include "shell/bandeja.h"
#include "shell/botoes_assistente.h"
#include "shell/finalizar_zaltor.h"
#include "shell/globais.h"
#include "shell/inicializacao_estacao.h"
#include "shell/passos_pacote.h"
#include "shell/pool_timers.h"
#include "shell/reservas_abandonadas.h"
#include "shell/servidor_ftp.h"
#include "shell/servidor_scanner.h"
#include "shell/status_estacao.h"
#include "shell/untAtualizarZaltor.h"
#include "shell/untConfig.h"
#include "shell/untZaltor.h"
#include "workflow/operador.h"
#include "workflow/pacote_em_envio.h"
#include "workflow/pacotes_nao_enviados.h"
#include "workflow/threads_envio.h"
#include "workflow/untDispositivo.h"

namespace fs = std::filesystem;

namespace {

// How long the FTP intake waits for a received file still in use before it leaves it for a later
// tick, and the pause between looks.
constexpr std::chrono::milliseconds kEsperaArquivoEmUso{5000};
constexpr std::chrono::milliseconds kPausaArquivoEmUso{500};

const char* const kLogItem1 = "TimerEnviarPendentes";
const char* const kLogItem2 = "TimerReserva";
const char* const kLogItem3 = "TimerDispositivo";
const char* const kLogItem4 = "TimerFTP";
const std::string kFimSuporteTimer = "Ao persistir o problema entre em contato com o suporte técnico.";
const std::string kPerguntaReconfigurar =
    "Erro ativando dispositivo de acionamento de scanner. A aplicação deve ser reconfigurada, caso contrario será "
    "finalizada. Deseja reconfigurar agora?";

// The named query, created on first use (the database layer leaves them to their users).
engine::Query* consultaGlobal(std::unique_ptr<engine::Query>& q, const char* nome) {
  if (!q) q = CriarQueryDB(nome);
  return q.get();
}

// Items 1 and 5 hold the database busy for their whole run, and switch themselves on again at its
// end, whichever way it ends.
class ItemOcupado {
 public:
  explicit ItemOcupado(int item) : item_(item) {
    ++gloDBOcupado;
    PoolTimersZaltor().Habilitar(item_, false);
  }
  ~ItemOcupado() {
    --gloDBOcupado;
    PoolTimersZaltor().Habilitar(item_, true);
  }
  ItemOcupado(const ItemOcupado&) = delete;
  ItemOcupado& operator=(const ItemOcupado&) = delete;

 private:
  int item_;
};

// Item 1: the background resend, and every sixth tick the update check.
void enviarPendentes() {
  // Never inside a send of the interface (its progress window lets the timers tick): the resend
  // and the update check wait for its end.
  if (EnviosEmCurso() > 0) return;
  ui::TPoolTimers& pool = PoolTimersZaltor();
  const ItemOcupado ocupado(kItemEnviarPendentes);
  if (pool.Tag <= 4) {
    ++pool.Tag;
    return;
  }
  pool.Tag = 0;
  // A scan job under way: item 2 is off while it lasts.
  if (pool.Existe(kItemReserva) && !pool.Habilitado(kItemReserva)) return;

  // Archives whose row could not take them go in first; then one worker per stored package, each
  // handing its send to this thread in turn.
  HabilitarSair(false);
  GuardarPacotesNaoEnviados(frmZaltorQZ, gloDiretorioTemp, NomeComputador());
  IniciarReenvioPendentes();
  HabilitarSair(true);

  // A client holds the scanner: no update check now.
  auto reservas = CriarQueryDB("qryTimerEnviarPendentes");
  std::string r = ConsultarReconectando("SELECT * FROM tab_reserva WHERE res_id <> 0", reservas.get());
  if (r != "True") {
    SalvarLog(kLogItem1, gloArquivoLog, r);
    return;
  }
  if (!reservas->isEmpty()) return;

  // The scanner reserved for this station while the update check runs.
  const std::string computador = NomeComputador();
  r = AlterarReconectando(
      "INSERT INTO tab_reserva(res_usuario, res_computador, res_hora, res_status, res_versaoexe, "
      "res_statusbkp) VALUES(" +
      TextoSQL(gloUsuario) + "," + TextoSQL(computador) + "," +
      TextoSQL(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString()) + ",0," +
      std::to_string(gloVersaoSistema) + "," + TextoSQL("0") + ");");
  if (r != "True") {
    SalvarLog(kLogItem1, gloArquivoLog, r);
    return;
  }
  // The reservation goes again whatever the check does, so that a failed read never leaves the
  // scanner reserved for this station for good.
  struct Liberar {
    std::string computador;
    ~Liberar() {
      const std::string r =
          AlterarReconectando("DELETE FROM tab_reserva WHERE res_id <> 0 AND res_computador = " + TextoSQL(computador));
      if (r != "True") SalvarLog(kLogItem1, gloArquivoLog, r);
    }
  } liberar{computador};

  auto regra = CriarQueryDB("qryTimerRegra");
  r = ConsultarReconectando("SELECT * FROM tab_regra", regra.get());
  if (r != "True") {
    SalvarLog(kLogItem1, gloArquivoLog, r);
    return;
  }
  if (regra->isEmpty()) {
    SalvarLog(kLogItem1, gloArquivoLog, "tab_regra sem registro: verificação de atualização não executada.");
    return;
  }
  regra->first();
  const std::string versao = regra->fieldByName("reg_versao").asString() +
                             regra->fieldByName("reg_release").asString() + regra->fieldByName("reg_build").asString();
  AtualizarZaltorEstacao(std::string(), versao);
}

// The reconfiguration question after a failure of the button box; any answer but yes ends the
// program.
void perguntarReconfiguracao(bool PeloBotao) {
  if (!PerguntarOperador(kPerguntaReconfigurar, idPergunta)) FinalizarZaltor();
  if (PeloBotao) {
    btnConfigurarSistemaClick();
    return;
  }
  if (frmZaltorQZ != nullptr) frmZaltorQZ->setEnabled(false);
  std::string resultado;
  ConfigurarSistema(frmZaltorQZ, resultado);
  if (resultado != "mrOk") FinalizarZaltor();
  Inicializar();
  AtualizarStatus(frmZaltorQZ);
  if (frmZaltorQZ != nullptr) frmZaltorQZ->setEnabled(true);
}

// The button box's ready lamp on; false when the box did not take it.
bool acenderLampadaPronta() {
  std::string resultado;
  AcionarSaida(gloLPT.get(), 0, true, resultado);
  return resultado == "True";
}

// Only the green button scans; red, none or a box that cannot be read answer false.
bool botaoVerde() {
  std::string resultado;
  LerBotao(gloLPT.get(), resultado);
  return resultado == kBotaoVerde;
}

// The log line of the pages that arrived by FTP while no reservation waited, removed as the scan
// job of the station starts: a few names, then their count.
std::string textoExcluidosSemReserva(const std::vector<std::string>& Arquivos, const std::string& Estacao) {
  constexpr std::size_t kNomes = 5;
  std::string texto = "Excluídos da pasta FTP ao começar a digitalização para \"" + Estacao + "\" " +
                      std::to_string(Arquivos.size()) + " arquivo(s) recebido(s) sem reserva aguardando:";
  for (std::size_t i = 0; i < Arquivos.size() && i < kNomes; ++i)
    texto += (i == 0 ? " \"" : ", \"") + ftp::logText(Arquivos[i]) + "\"";
  if (Arquivos.size() > kNomes) texto += " e mais " + std::to_string(Arquivos.size() - kNomes);
  return texto;
}

// Adds the scan item with 100 ms when the pool holds exactly three items, enables it otherwise.
void ligarItemDigitalizacao(int item) {
  ui::TPoolTimers& pool = PoolTimersZaltor();
  if (pool.Quantidade() == 3 || !pool.Existe(item))
    pool.Adicionar(item, 100);
  else
    pool.Habilitar(item, true);
}

// Item 2: a reservation with pages to scan hands over to item 3 or 4.
void reserva() {
  ui::TPoolTimers& pool = PoolTimersZaltor();
  pool.Habilitar(kItemReserva, false);
  VigiarReservas();
  engine::Query* reservas = consultaGlobal(gloDBQueryTimerReserva, "gloDBQueryTimerReserva");
  std::string r = ConsultarReconectando(
      "SELECT res_computador, res_status FROM tab_reserva WHERE res_id <> 0 AND res_status in (1,2)", reservas);
  if (r != "True") {
    SalvarLog(kLogItem2, gloArquivoLog, r);
    pool.Habilitar(kItemReserva, true);
    return;
  }
  if (reservas->isEmpty()) {
    pool.Habilitar(kItemReserva, true);
    return;
  }
  reservas->first();
  const std::string estacao = reservas->fieldByName("res_computador").asString();
  // A station without its session gets no page: the watch frees its reservation soon.
  if (!EstacaoConectadaDB(estacao)) {
    pool.Habilitar(kItemReserva, true);
    return;
  }
  // A reservation at state 2 while no scan job runs belongs to a server that stopped in the middle
  // of a page (killed or cut off): it waits for the button again, or nobody would ever scan the
  // rest of its pages.
  if (reservas->fieldByName("res_status").asInteger() == 2 && TThreadDigitalizar::Ativos() == 0) {
    r = AlterarReconectando("UPDATE tab_reserva SET res_status = 1 WHERE res_id <> 0 AND res_status = 2");
    if (r != "True") {
      SalvarLog(kLogItem2, gloArquivoLog, r);
      pool.Habilitar(kItemReserva, true);
      return;
    }
  }
  engine::Query* paginas = consultaGlobal(gloDBQuery4, "gloDBQuery4");
  r = ConsultarReconectando(
      "SELECT a.*    , b.doc_titulo  FROM tab_documentos_digitalizados a  , tab_documentos b  WHERE a.doc_codigo = "
      "b.doc_codigo  AND a.doc_codigo <> 1  AND a.dod_digitalizar = True  AND a.dod_owner = " +
          TextoSQL(estacao) + " ORDER BY dod_ordem, dod_pagina",
      paginas);
  if (r != "True") {
    InformarOperador("Erro consultando documentos à digitalizar para \"" + estacao + "\".\r\n" + kFimSuporteTimer);
    SalvarLog(kLogItem2, gloArquivoLog, r);
    pool.Habilitar(kItemReserva, true);
    return;
  }
  // The scan starts at the first page still without image: pages already stored (before the
  // server stopped, or all of them while the client has not yet ended its reservation) are not
  // scanned again, which would put the sheet on the scanner into another page's row.
  paginas->first();
  while (!paginas->eof() && !paginas->fieldByName("dod_arquivo").isNull()) paginas->next();
  if (paginas->eof()) {
    pool.Habilitar(kItemReserva, true);
    return;
  }
  if (gloModoFTP) {
    // From here the intake takes what arrives; what arrived before nobody waited for.
    DefinirPaginaFTPAguardada(true);
    const std::vector<std::string> antigos = ftp::completeFiles(gloDiretorioFTP);
    if (!ExcluirArquivos(gloDiretorioFTP + "*.*")) {
      DefinirPaginaFTPAguardada(false);
      SalvarLog(kLogItem2, gloArquivoLog, "Não foi possível esvaziar a pasta FTP " + gloDiretorioFTP);
      pool.Habilitar(kItemReserva, true);
      return;
    }
    if (!antigos.empty()) SalvarLog(kLogItem2, gloArquivoLog, textoExcluidosSemReserva(antigos, estacao));
    ligarItemDigitalizacao(kItemFTP);
    return;
  }
  if (!acenderLampadaPronta()) {
    SalvarLog(kLogItem2, gloArquivoLog, "Erro ativando a saída 0 do dispositivo de acionamento.");
    perguntarReconfiguracao(false);
    return;
  }
  ligarItemDigitalizacao(kItemDispositivo);
}

bool fimDaLista() { return !gloDBQuery4 || gloDBQuery4->isEmpty() || gloDBQuery4->eof(); }

// The station whose work list item 2 read: the owner of the list's rows.
std::string estacaoDaLista() { return fimDaLista() ? std::string() : gloDBQuery4->fieldByName("dod_owner").asString(); }

// Whether the station of the work list still holds a reservation waiting for its next page
// (status 1): the list and the reservation are checked together, so that a reservation another
// station took meanwhile never receives this list's pages. False after a logged failure, with the
// item enabled again.
bool reservaAguardando(int item, const char* nomeLog, bool& aguardando) {
  aguardando = false;
  if (fimDaLista()) return true;
  VigiarReservas();
  engine::Query* reservas = consultaGlobal(gloDBQueryTimerReserva, "gloDBQueryTimerReserva");
  const std::string r = ConsultarReconectando(
      "SELECT res_computador  FROM tab_reserva  WHERE res_id <> 0  AND res_status = 1 AND res_computador = " +
          TextoSQL(estacaoDaLista()),
      reservas);
  if (r != "True") {
    InformarOperador("Erro consultando reserva.\r\n" + kFimSuporteTimer);
    SalvarLog(nomeLog, gloArquivoLog, r);
    HabilitarSair(true);
    PoolTimersZaltor().Habilitar(item, true);
    return false;
  }
  // A station that lost its session gets no more pages: the job is over for it.
  aguardando = !reservas->isEmpty() && EstacaoConectadaDB(estacaoDaLista());
  if (aguardando) reservas->first();
  return true;
}

// Item 3: the green button of the box starts the scan job of the current page.
void dispositivo(const IniciarDigitalizacao& iniciar) {
  ui::TPoolTimers& pool = PoolTimersZaltor();
  pool.Habilitar(kItemDispositivo, false);
  bool aguardando = false;
  if (!reservaAguardando(kItemDispositivo, kLogItem3, aguardando)) return;
  if (fimDaLista() || !aguardando) {
    // The job is over: both lamps off, the reservation watch again.
    if (!ApagarLampadasCaixa()) {
      SalvarLog(kLogItem3, gloArquivoLog, "Erro desligando as saídas do dispositivo de acionamento.");
      perguntarReconfiguracao(true);
      return;
    }
    pool.Habilitar(kItemReserva, true);
    return;
  }
  if (!botaoVerde()) {
    pool.Habilitar(kItemDispositivo, true);
    return;
  }
  const std::string estacao = estacaoDaLista();
  const std::string r = AlterarReconectando("UPDATE tab_reserva SET res_status = 2 WHERE res_id <> 0");
  if (r != "True") {
    SalvarLog(kLogItem3, gloArquivoLog, r);
    pool.Habilitar(kItemDispositivo, true);
    return;
  }
  // The scan job scans and stores the page, moves the reservation back to status 1, sets the
  // lamps and switches this item on again.
  iniciar(estacao);
}

// The first received file of the page's extension, once nobody writes it any more; empty when
// none arrived or it stays in use beyond the bounded wait (a later tick takes it).
std::string arquivoFTPLivre(const std::string& extensao) {
  const std::vector<std::string> arquivos = ArquivosRecebidosFTP(extensao);
  if (arquivos.empty()) return {};
  const std::string arquivo = gloDiretorioFTP + arquivos.front();
  const Relogio::Instante limite = colaboradores::Relogio->Agora() + kEsperaArquivoEmUso;
  while (!ArquivoLivre(arquivo)) {
    if (colaboradores::Relogio->Agora() >= limite) {
      SalvarLog(kLogItem4, gloArquivoLog,
                "Arquivo ainda em uso, fica para a próxima vez: " + ftp::logText(arquivo, 600));
      return {};
    }
    colaboradores::Relogio->Dormir(kPausaArquivoEmUso);
  }
  return arquivo;
}

// Item 4: one file received over FTP becomes the current page of the reserving station.
void intakeFTP() {
  ui::TPoolTimers& pool = PoolTimersZaltor();
  pool.Habilitar(kItemFTP, false);
  HabilitarSair(false);
  bool aguardando = false;
  if (!reservaAguardando(kItemFTP, kLogItem4, aguardando)) return;
  if (fimDaLista() || !aguardando) {
    DefinirPaginaFTPAguardada(false);
    HabilitarSair(true);
    pool.Habilitar(kItemReserva, true);
    return;
  }
  struct Religar {
    ~Religar() {
      HabilitarSair(true);
      PoolTimersZaltor().Habilitar(kItemFTP, true);
    }
  } religar;

  engine::Query& pagina = *gloDBQuery4;
  const std::string extensao = pagina.fieldByName("dod_extencao").asString();
  const std::string arquivo = arquivoFTPLivre(extensao);
  if (arquivo.empty()) return;

  // Too small to be a page: thrown away, the page waits for the next file.
  std::error_code ec;
  const auto tamanho = fs::file_size(arquivo, ec);
  if (ec || tamanho <= 10240) {
    fs::remove(arquivo, ec);
    SalvarLog(kLogItem4, gloArquivoLog, "Arquivo descartado (10 KB ou menos): " + ftp::logText(arquivo, 600));
    return;
  }

  const std::string codigo = pagina.fieldByName("doc_codigo").asString();
  const std::string numero = pagina.fieldByName("dod_pagina").asString();
  const std::string estacao = estacaoDaLista();
  const std::string nome = codigo + "-" + numero + "." + extensao;
  const std::string destino = gloDiretorioTemp + nome;
  std::string r = "True";
  std::string erroMover;
  if (!ftp::moveFile(arquivo, destino, erroMover))
    r = "Não foi possível mover " + ftp::logText(arquivo, 600) + ": " + ftp::logText(erroMover, 1200);
  if (r == "True") {
    CryptFile(true, destino, gloDiretorioTemp, ChaveDados, r);
  }
  if (r == "True" && !EstacaoRecebePagina(estacao, codigo, numero)) {
    fs::remove(destino, ec);
    return;
  }
  if (r == "True") {
    ReconectarServidorDB();
    InserirArquivoDB(frmZaltorQZ, gloNomeDB, "tab_documentos_digitalizados",
                     "doc_codigo = " + codigo + " AND dod_pagina = " + numero + " AND dod_owner = " + TextoSQL(estacao),
                     "dod_arquivo", destino, gloArquivoLog, ChaveDados, r);
  }
  fs::remove(destino, ec);
  if (r != "True") {
    InformarOperador("Erro inserindo documento digitalizado.\r\n" + kFimSuporteTimer);
    SalvarLog(kLogItem4, gloArquivoLog, r);
    return;
  }
  pagina.next();
}

// Item 5: the contract upload on its first tick and then every sixtieth.
void contratos() {
  const ItemOcupado ocupado(kItemContratos);
  if (gloContadorContratos % 60 == 0) CriarThreadEnviarContratos();
  ++gloContadorContratos;
}

}  // namespace

void tmrZaltorTimer(int Item) { tmrZaltorTimer(Item, IniciarThreadDigitalizar); }

void tmrZaltorTimer(int Item, const IniciarDigitalizacao& Iniciar) {
  QCoreApplication::processEvents();
  if (!ConsultasCompartilhadasLivres()) return;
  switch (Item) {
    case kItemEnviarPendentes:
      enviarPendentes();
      break;
    case kItemReserva:
      reserva();
      break;
    case kItemDispositivo:
      dispositivo(Iniciar);
      break;
    case kItemFTP:
      intakeFTP();
      break;
    case kItemContratos:
      contratos();
      break;
    default:
      SalvarLog("tmrZaltor", gloArquivoLog, "Item de timer desconhecido: " + std::to_string(Item));
      break;
  }
}

void InstalarTimersEstacao() {
  PoolTimersZaltor().AoDisparar = [](int Item) { tmrZaltorTimer(Item); };
}
