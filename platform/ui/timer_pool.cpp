#include "platform/ui/timer_pool.h"

#include <QTimer>
#include <algorithm>

namespace {

// The handler itself may remove items: a timer goes once its signal has returned.
void descartar(QTimer* timer) {
  timer->stop();
  timer->deleteLater();
}

}  // namespace

namespace ui {

TPoolTimers::TPoolTimers(QObject* parent) : QObject(parent) {}

TPoolTimers::~TPoolTimers() = default;  // the timers are children

void TPoolTimers::Adicionar(int Item, int IntervaloMs) {
  auto existente = itens_.find(Item);
  if (existente != itens_.end()) {
    descartar(existente->second);
    itens_.erase(existente);
  }
  auto* timer = new QTimer(this);
  timer->setInterval(std::max(IntervaloMs, 1));
  connect(timer, &QTimer::timeout, this, [this, Item] {
    if (Adiar && Adiar()) return;
    if (AoDisparar) {
      auto handler = AoDisparar;  // the handler may replace itself or clear the pool
      handler(Item);
    }
  });
  itens_[Item] = timer;
  timer->start();
}

void TPoolTimers::RemoverTodos() {
  for (auto& [item, timer] : itens_) descartar(timer);
  itens_.clear();
}

std::vector<int> TPoolTimers::Itens() const {
  std::vector<int> r;
  for (const auto& [item, timer] : itens_) r.push_back(item);
  return r;
}

bool TPoolTimers::Habilitado(int Item) const {
  auto it = itens_.find(Item);
  return it != itens_.end() && it->second->isActive();
}

int TPoolTimers::Intervalo(int Item) const {
  auto it = itens_.find(Item);
  return it == itens_.end() ? 0 : it->second->interval();
}

void TPoolTimers::Habilitar(int Item, bool Sim) {
  auto it = itens_.find(Item);
  if (it == itens_.end()) return;
  if (Sim) {
    if (!it->second->isActive()) it->second->start();
  } else {
    it->second->stop();
  }
}

}  // namespace ui
