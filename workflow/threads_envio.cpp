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
#include "foundation/thread_ui.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/os/process_end.h"
#include "workflow/enviar_pacote.h"
#include "workflow/pacote_em_envio.h"
#include "workflow/parametros.h"

namespace {

constexpr std::chrono::milliseconds kEsperaVezPadrao{30 * 60 * 1000};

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

// Runs the body on the interface thread once no send runs there: a body that comes up inside a
// send (which lets pending events run during its post) runs nothing and tries again when that
// send has ended, keeping its turn. False when the wait for a turn ran out.
bool executarQuandoSemEnvio(const char* nome, const std::function<void()>& corpo, std::chrono::milliseconds Limite) {
  QElapsedTimer espera;
  espera.start();
  for (;;) {
    bool adiado = false;
    const auto restante = std::max<long long>(Limite.count() - espera.elapsed(), 1);
    const bool executou = ExecutarNaThreadUI(
        [&corpo, &adiado, nome] {
          if (EnviosEmCurso() > 0) {
            adiado = true;
            return;
          }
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
        std::chrono::milliseconds(restante));
    if (!executou || !adiado) return executou;
    while (EnviosEmCurso() > 0) {
      if (espera.elapsed() >= Limite.count()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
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
      executou = executarQuandoSemEnvio(nome, corpo, kEsperaVezPadrao);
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
              "SELECT " + kColunasPacoteGuardado +
                  " FROM tab_pacotes WHERE pac_status IN (1,2) AND (pac_arquivo IS NOT NULL OR pac_tentativas IS NULL) "
                  "AND (pac_recusado IS NULL OR pac_recusado = False)",
              gloArquivoLog, gloNomeDB, ChaveDados, q.get(), r);
  if (r != "True") {
    SalvarLog("TimerEnviarPendentes", gloArquivoLog, r);
    return -1;
  }
  int iniciadas = 0;
  for (q->first(); !q->eof(); q->next()) {
    const PacoteGuardado linha = LerPacoteGuardado(*q);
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
