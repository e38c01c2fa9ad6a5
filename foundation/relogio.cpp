/*
 * Agora uses the steady clock, so changing the system's date does not distort measured waits;
 * DataHora follows that change.
 */
#include "foundation/relogio.h"

#include <thread>

Relogio::Instante RelogioSistema::Agora() { return std::chrono::steady_clock::now(); }

void RelogioSistema::Dormir(std::chrono::milliseconds Duracao) { std::this_thread::sleep_for(Duracao); }

QDateTime RelogioSistema::DataHora() { return QDateTime::currentDateTime(); }
