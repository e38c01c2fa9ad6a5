#include "workflow/threads_envio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

#include "database/manutencao_db.h"
#include "database/untBancoDadosDBISAM.h"
#include "foundation/rotinas.h"
#include "foundation/thread_ui.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/os/process_end.h"
#include "workflow/enviar_pacote.h"
#include "workflow/parametros.h"

namespace {

constexpr std::chrono::milliseconds kEsperaVezPadrao{30 * 60 * 1000};
std::atomic<long long> gEsperaVezMs{kEsperaVezPadrao.count()};

// What the workers share. Never destroyed: a worker may still be ending while the program exits.
struct Estado {
  std::mutex mutex;
  std::condition_variable mudou;
  // The workers in the order they were created; each hands its body over only at the head, so
  // the bodies reach the interface thread in that order.
  std::deque<std::uint64_t> fila;
  std::uint64_t proximo = 0;
  std::set<std::string> pacotes;  // packages with a worker waiting or sending
  bool contratoAguardando = false;
  int ativas = 0;
};

Estado& estado() {
  static Estado* e = new Estado;
  return *e;
}

// Starts a worker with its ticket taken now, on the creating thread. Corpo runs on the interface
// thread; AoTerminar runs under the lock when the worker ends, whatever happened.
void iniciar(const char* nome, std::function<void()> corpo, std::function<void(Estado&)> aoTerminar) {
  Estado& e = estado();
  std::uint64_t bilhete = 0;
  {
    std::lock_guard lock(e.mutex);
    bilhete = e.proximo++;
    e.fila.push_back(bilhete);
    ++e.ativas;
  }
  std::thread([nome, bilhete, corpo = std::move(corpo), aoTerminar = std::move(aoTerminar)] {
    Estado& e = estado();
    {
      std::unique_lock lock(e.mutex);
      e.mudou.wait(lock, [&] { return e.fila.front() == bilhete; });
    }
    bool executou = false;
    try {
      executou = ExecutarNaThreadUI(
          [&corpo, nome] {
            // No timer item runs inside a send, even where the send lets pending events run.
            const PercursoConsultas percurso;
            try {
              corpo();
            } catch (const os::ProcessEndRequested&) {
              throw;
            } catch (const std::exception& erro) {
              SalvarLog(nome, gloArquivoLog, erro.what());
            }
          },
          std::chrono::milliseconds(gEsperaVezMs.load()));
    } catch (...) {
      executou = true;  // the body ran and ended the program's way (tests)
    }
    if (!executou) SalvarLog(nome, gloArquivoLog, "Envio não executado: a interface não atendeu a tempo.");
    {
      std::lock_guard lock(e.mutex);
      e.fila.pop_front();
      --e.ativas;
      aoTerminar(e);
    }
    e.mudou.notify_all();
  }).detach();
}

}  // namespace

namespace threads_envio_testing {
void DefinirEsperaVez(std::chrono::milliseconds Espera) {
  gEsperaVezMs = Espera.count() > 0 ? Espera.count() : kEsperaVezPadrao.count();
}
}  // namespace threads_envio_testing

bool CriarThreadEnviarDigMassa(const std::string& PacId, int Modo, const PacoteGuardado& Linha) {
  // A package the interface is sending right now is left to that send.
  if (PacoteSendoEnviado(PacId)) return false;
  {
    Estado& e = estado();
    std::lock_guard lock(e.mutex);
    if (!e.pacotes.insert(PacId).second) return false;
  }
  iniciar(
      "TThreadEnviarDigMassa", [PacId, Modo, Linha] { EnviarDigMassa(PacId, Modo, Linha); },
      [PacId](Estado& e) { e.pacotes.erase(PacId); });
  return true;
}

bool CriarThreadEnviarContratos() {
  {
    Estado& e = estado();
    std::lock_guard lock(e.mutex);
    if (e.contratoAguardando) return false;
    e.contratoAguardando = true;
  }
  iniciar(
      "TThreadEnviarContratos",
      [] {
        {
          // From here on a new contract worker may queue: it will see rows stored from now on.
          Estado& e = estado();
          std::lock_guard lock(e.mutex);
          e.contratoAguardando = false;
        }
        EnviarContratos();
      },
      [](Estado& e) { e.contratoAguardando = false; });
  return true;
}

int IniciarReenvioPendentes() {
  std::string r;
  auto q = CriarQueryDB("qryEnviarPendentes");
  ReconectarServidorDB();
  ConsultarDB(nullptr,
              " SELECT pac_id, pac_usuario, pac_cpfcnpj, pac_rg, pac_md5, pac_pdv, pac_versao, pac_tentativas  , "
              "pac_ultimo_erro, pac_adicional, pac_ad_protocolo, pac_ad_acesso, pac_tipo, pac_data_dig, "
              "pac_codigo_auxiliar , pac_insp_online, pac_processamento_online FROM tab_pacotes WHERE pac_status IN "
              "(1,2) AND (pac_arquivo IS NOT NULL OR pac_tentativas IS NULL)",
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") {
    SalvarLog("TimerEnviarPendentes", gloArquivoLog, r);
    return -1;
  }
  int iniciadas = 0;
  for (q->first(); !q->eof(); q->next()) {
    const PacoteGuardado linha = LerPacoteGuardado(*q);
    // A package the service refused outright is not posted again every few minutes.
    if (PacoteRecusado(linha.pac_tentativas, linha.pac_ultimo_erro)) continue;
    if (CriarThreadEnviarDigMassa(linha.pac_id, 1, linha)) ++iniciadas;
  }
  return iniciadas;
}

int ThreadsEnvioAtivas() {
  Estado& e = estado();
  std::lock_guard lock(e.mutex);
  return e.ativas;
}

bool PacoteNaFilaEnvio(const std::string& PacId) {
  Estado& e = estado();
  std::lock_guard lock(e.mutex);
  return e.pacotes.count(PacId) != 0;
}

bool AguardarThreadsEnvio(std::chrono::milliseconds Limite) {
  QElapsedTimer relogio;
  relogio.start();
  while (ThreadsEnvioAtivas() > 0) {
    if (relogio.elapsed() >= Limite.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void InstalarRotinasEnvio(TabelaRotinas& Tabela) {
  Tabela.ReenviarPacote = [](QObject* Owner, const PacoteGuardado& Pacote, const std::string& URL) {
    std::string resultado;
    ReenviarPacote(Owner, Pacote, URL, true, false, resultado);
    if (resultado != "True" && resultado != kProtocoloJaEnviado)
      SalvarLog("ReenviarPacote", gloArquivoLog, "Pacote " + Pacote.pac_id + ": " + resultado);
  };
  Tabela.EnviarDigMassa = CriarThreadEnviarDigMassa;
  Tabela.EnviarContratos = CriarThreadEnviarContratos;
}
