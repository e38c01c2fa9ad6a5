#include "shell/pool_timers.h"

#include <QCoreApplication>

#include "database/untBancoDadosDBISAM.h"

ui::TPoolTimers& PoolTimersZaltor() {
  // Owned by the application, so its timers go before the event loop does.
  static ui::TPoolTimers* pool = [] {
    auto* p = new ui::TPoolTimers(QCoreApplication::instance());
    // No item runs inside a database routine or while a load walks the shared queries (both let
    // pending events run); the item fires again after its interval.
    p->Adiar = [] { return !ConsultasCompartilhadasLivres(); };
    return p;
  }();
  return *pool;
}
