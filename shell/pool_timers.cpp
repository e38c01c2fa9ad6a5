#include "shell/pool_timers.h"

#include <QCoreApplication>

#include "database/untBancoDadosDBISAM.h"
#include "foundation/relogio.h"

ui::TPoolTimers& PoolTimersZaltor() {
  // Owned by the application, so its timers go before the event loop does.
  static ui::TPoolTimers* pool = [] {
    auto* p = new ui::TPoolTimers(QCoreApplication::instance());
    // The items keep time on the program's clock, which tests replace with a fake one.
    p->Agora = [] { return colaboradores::Relogio->Agora(); };
    // No item runs inside a database routine or while a load walks the shared queries (both let
    // pending events run); the item fires again after its interval.
    p->Adiar = [] { return !ConsultasCompartilhadasLivres(); };
    return p;
  }();
  return *pool;
}
