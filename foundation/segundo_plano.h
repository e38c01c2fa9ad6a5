#pragma once
// Work the start-up runs ahead in the background (web posts and the watchdog's state read ahead,
// the database keys worked out) on threads of its own. The program waits for all of it at its end,
// before its statics are destroyed: such work uses them (the HTTPS client, the caches of derived
// keys) and would otherwise run on while they go. From that wait on no new work starts.
#include <future>
#include <type_traits>
#include <utility>

namespace segundo_plano_detalhe {
// Counts one more piece of work; false once the program's end has begun.
bool Entrar();
// That piece of work is over.
void Sair();
}  // namespace segundo_plano_detalhe

// Runs Tarefa on a thread of its own and answers its future. Once the program's end has begun
// nothing starts, and the answer is an empty future (valid() false).
template <typename Tarefa>
std::future<std::invoke_result_t<Tarefa&>> IniciarEmSegundoPlano(Tarefa tarefa) {
  if (!segundo_plano_detalhe::Entrar()) return {};
  try {
    return std::async(std::launch::async, [tarefa = std::move(tarefa)]() mutable {
      // Counted out when the work returns or throws, before its result is handed over.
      struct Saida {
        ~Saida() { segundo_plano_detalhe::Sair(); }
      } saida;
      return tarefa();
    });
  } catch (...) {
    segundo_plano_detalhe::Sair();  // no thread could be started
    throw;
  }
}

// Waits until every piece of background work has ended (work that starts more work included);
// nothing asked for afterwards starts. Called at the very end of the program and of every test
// program, while everything the work uses still stands.
void EncerrarSegundoPlano();
