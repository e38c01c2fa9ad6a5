/*
 * Exercises the hand-over of work from other threads to the user-interface thread: a worker calls
 * ExecutarNaThreadUI and blocks until its body has run, thrown or passed its time limit. The
 * test's own thread plays the interface, so queued bodies run only while it processes Qt events,
 * which processarAte does in a loop. Whether and when a test pumps events therefore decides the
 * outcome.
 */
#include "foundation/thread_ui.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Lets the user-interface thread take queued bodies until done() or the bound runs out.
template <class Pronto>
bool processarAte(Pronto done, std::chrono::milliseconds limite = 20s) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  // The condition is asked before the clock, so work already finished counts as success; the limit
  // keeps a lost body from hanging the run.
  while (!done()) {
    if (std::chrono::steady_clock::now() > fim) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

TEST(FilaThreadUI, TenWorkersKeepTheirOrderAndNeverOverlap) {
  constexpr int kTrabalhadores = 10;
  constexpr int kCorpos = 20;
  std::mutex mutex;
  std::vector<std::vector<int>> vistos(kTrabalhadores);
  std::atomic<int> ativos{0};
  std::atomic<int> sobreposicoes{0};
  std::atomic<int> foraDaThreadUI{0};
  std::atomic<int> prontos{0};
  std::atomic<int> recusados{0};

  std::vector<std::thread> trabalhadores;
  for (int t = 0; t < kTrabalhadores; ++t) {
    trabalhadores.emplace_back([&, t] {
      for (int i = 0; i < kCorpos; ++i) {
        const bool rodou = ExecutarNaThreadUI(
            [&, t, i] {
              // A count other than 1 on entry means another body has not finished, be it on
              // another thread or further up this same stack through processEvents.
              if (++ativos != 1) ++sobreposicoes;
              if (!NaThreadUI()) ++foraDaThreadUI;
              // A body that lets pending events run must not let the next body start inside it.
              QCoreApplication::processEvents();
              std::this_thread::sleep_for(100us);
              {
                std::lock_guard lock(mutex);
                vistos[static_cast<std::size_t>(t)].push_back(i);
              }
              --ativos;
            },
            10s);
        if (!rodou) ++recusados;
      }
      ++prontos;
    });
  }
  // Pumping comes before the joins: joined first, the workers would wait on a thread that takes no
  // events and their bodies would run out their 10 seconds.
  const bool terminou = processarAte([&] { return prontos == kTrabalhadores; });
  for (auto& t : trabalhadores) t.join();
  ASSERT_TRUE(terminou);
  EXPECT_EQ(sobreposicoes, 0);
  EXPECT_EQ(foraDaThreadUI, 0);
  EXPECT_EQ(recusados, 0);
  for (const auto& v : vistos) {
    std::vector<int> esperado;
    for (int i = 0; i < kCorpos; ++i) esperado.push_back(i);
    EXPECT_EQ(v, esperado);
  }
  EXPECT_EQ(TrabalhosNaFilaUI(), 0);
}

TEST(FilaThreadUI, WaitIsBoundedAndALateBodyNeverRuns) {
  // The user-interface thread is busy (it takes no events): the worker gives up after its bound.
  std::atomic<bool> rodou{false};
  std::atomic<int> resposta{-1};
  const auto inicio = std::chrono::steady_clock::now();
  std::thread trabalhador([&] { resposta = ExecutarNaThreadUI([&] { rodou = true; }, 150ms) ? 1 : 0; });
  trabalhador.join();
  const auto espera = std::chrono::steady_clock::now() - inicio;
  EXPECT_EQ(resposta, 0);
  EXPECT_GE(espera, 150ms);
  EXPECT_LT(espera, 5s);
  // The dropped body stays dropped once the thread takes events again.
  processarAte([] { return TrabalhosNaFilaUI() == 0; });
  // One more pass after the queue count reaches 0 gives a body left behind the chance to show
  // itself.
  QCoreApplication::processEvents();
  EXPECT_FALSE(rodou);
}

TEST(FilaThreadUI, ABodysExceptionReachesTheWorker) {
  std::atomic<bool> pronto{false};
  std::string erro;
  std::thread trabalhador([&] {
    try {
      ExecutarNaThreadUI([] { throw std::runtime_error("falhou no corpo"); }, 10s);
    } catch (const std::runtime_error& e) {
      erro = e.what();
    }
    pronto = true;
  });
  ASSERT_TRUE(processarAte([&] { return pronto.load(); }));
  trabalhador.join();
  EXPECT_EQ(erro, "falhou no corpo");
}

TEST(FilaThreadUI, OnTheUserInterfaceThreadTheBodyRunsAtOnce) {
  bool rodou = false;
  // A limit of 0 ms leaves no room for queueing, so the body has to run directly inside the call.
  EXPECT_TRUE(ExecutarNaThreadUI([&] { rodou = true; }, 0ms));
  EXPECT_TRUE(rodou);
  EXPECT_TRUE(NaThreadUI());
}

TEST(FilaThreadUIDeathTest, UserInterfaceOnlyRoutineOffItsThreadEndsTheProgram) {
  // The threadsafe style runs the death test in a freshly started process, since forking one that
  // already has threads is unreliable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        std::thread t([] { ExigirThreadUI("Banco de dados"); });
        t.join();
      },
      "Banco de dados chamada fora da thread da interface");
}

}  // namespace
