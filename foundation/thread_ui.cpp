/*
 * Carries work from other threads to the user-interface thread. ExecutarNaThreadUI wraps the body
 * in a shared Trabalho, queues it and sleeps on its condition variable; Esvaziar, run by the Qt
 * event loop, takes jobs in order and reports each state change. The queue has its own mutex, and
 * each job's mutex guards its state.
 */
#include "foundation/thread_ui.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "foundation/untSalvarLogTxt.h"

namespace {

enum class EstadoTrabalho { Aguardando, Executando, Concluido, Descartado };

struct Trabalho {
  std::function<void()> corpo;
  std::mutex mutex;
  std::condition_variable mudou;
  EstadoTrabalho estado = EstadoTrabalho::Aguardando;
  std::exception_ptr erro;
};

class FilaUI {
 public:
  void Enfileirar(std::shared_ptr<Trabalho> t) {
    {
      std::lock_guard lock(mutex_);
      // Pushed before the drain is posted, so every queued job has a drain call that comes after
      // it.
      fila_.push_back(std::move(t));
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { Esvaziar(); }, Qt::QueuedConnection);
  }

  int Tamanho() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(fila_.size());
  }

 private:
  // Runs on the user-interface thread. A call that arrives while a body lets pending events run
  // returns at once: the running drain takes the next body when this one has ended.
  void Esvaziar() {
    // Without this guard a nested event loop would start the next body inside the current one.
    if (executando_ > 0) return;
    ++executando_;
    for (;;) {
      std::shared_ptr<Trabalho> t;
      {
        std::lock_guard lock(mutex_);
        if (fila_.empty()) break;
        t = std::move(fila_.front());
        fila_.pop_front();
      }
      {
        std::lock_guard lock(t->mutex);
        // The caller gave up waiting; its body must not run, since what it refers to may be gone.
        if (t->estado == EstadoTrabalho::Descartado) continue;
        t->estado = EstadoTrabalho::Executando;
      }
      t->mudou.notify_all();
      try {
        t->corpo();
      } catch (...) {
        // Kept for the waiting caller, which reads it only after seeing Concluido under the job's
        // mutex.
        t->erro = std::current_exception();
      }
      {
        std::lock_guard lock(t->mutex);
        t->estado = EstadoTrabalho::Concluido;
      }
      t->mudou.notify_all();
    }
    --executando_;
  }

  std::mutex mutex_;
  std::deque<std::shared_ptr<Trabalho>> fila_;
  int executando_ = 0;  // user-interface thread only
};

FilaUI& fila() {
  static FilaUI f;
  return f;
}

}  // namespace

bool NaThreadUI() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app == nullptr || QThread::currentThread() == app->thread();
}

void ExigirThreadUI(const char* Rotina) {
  if (NaThreadUI()) return;
  const std::string linha = std::string(Rotina) + " chamada fora da thread da interface.";
  SalvarLog("ThreadUI", gloArquivoLog, linha);
  std::fprintf(stderr, "%s\n", linha.c_str());
  std::abort();
}

bool ExecutarNaThreadUI(std::function<void()> Corpo, std::chrono::milliseconds Limite) {
  if (NaThreadUI()) {
    Corpo();
    return true;
  }
  auto t = std::make_shared<Trabalho>();
  t->corpo = std::move(Corpo);
  fila().Enfileirar(t);
  std::unique_lock lock(t->mutex);
  // Timeout and start are decided under the same mutex, so a job is either dropped or run. A
  // dropped one stays in the queue, and in its size, until a drain removes it.
  if (!t->mudou.wait_for(lock, Limite, [&] { return t->estado != EstadoTrabalho::Aguardando; })) {
    t->estado = EstadoTrabalho::Descartado;
    return false;
  }
  // No limit here: a started body may use the caller's variables, so the caller must stay until it
  // ends.
  t->mudou.wait(lock, [&] { return t->estado == EstadoTrabalho::Concluido; });
  if (t->erro) std::rethrow_exception(t->erro);
  return true;
}

int TrabalhosNaFilaUI() { return fila().Tamanho(); }
