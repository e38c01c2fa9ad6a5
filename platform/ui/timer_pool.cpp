#include "platform/ui/timer_pool.h"

#include <QTimer>
#include <algorithm>
#include <chrono>
#include <limits>

namespace ui {

namespace {

std::chrono::milliseconds ms(int valor) { return std::chrono::milliseconds(valor); }

}  // namespace

TPoolTimers::TPoolTimers(QObject* parent) : QObject(parent), motor_(new QTimer(this)) {
  motor_->setSingleShot(true);
  connect(motor_, &QTimer::timeout, this, [this] { Processar(); });
}

TPoolTimers::~TPoolTimers() = default;  // the timer is a child

void TPoolTimers::Adicionar(int Item, int IntervaloMs) {
  ItemPool item;
  item.intervalo = std::max(IntervaloMs, 1);
  item.proximo = Agora() + ms(item.intervalo);
  itens_[Item] = item;
  agendar();
}

void TPoolTimers::RemoverTodos() {
  itens_.clear();
  agendar();
}

std::vector<int> TPoolTimers::Itens() const {
  std::vector<int> r;
  for (const auto& [item, dados] : itens_) r.push_back(item);
  return r;
}

bool TPoolTimers::Habilitado(int Item) const {
  auto it = itens_.find(Item);
  return it != itens_.end() && it->second.habilitado;
}

int TPoolTimers::Intervalo(int Item) const {
  auto it = itens_.find(Item);
  return it == itens_.end() ? 0 : it->second.intervalo;
}

void TPoolTimers::Habilitar(int Item, bool Sim) {
  auto it = itens_.find(Item);
  if (it == itens_.end()) return;
  if (Sim && !it->second.habilitado) it->second.proximo = Agora() + ms(it->second.intervalo);
  it->second.habilitado = Sim;
  agendar();
}

void TPoolTimers::Processar() {
  if (profundidade_ > 0) return;
  // The pass ends (and the next one is scheduled) also when a handler throws.
  struct Passagem {
    TPoolTimers& pool;
    explicit Passagem(TPoolTimers& p) : pool(p) { ++pool.profundidade_; }
    ~Passagem() {
      --pool.profundidade_;
      pool.agendar();
    }
    Passagem(const Passagem&) = delete;
    Passagem& operator=(const Passagem&) = delete;
  } passagem(*this);
  // The handler may add, remove, enable or disable items: each is looked up again before it fires.
  for (int numero : Itens()) {
    auto it = itens_.find(numero);
    if (it == itens_.end() || !it->second.habilitado) continue;
    const Instante agora = Agora();
    if (agora < it->second.proximo) continue;
    it->second.proximo = agora + ms(it->second.intervalo);
    if (Adiar && Adiar()) continue;
    if (AoDisparar) {
      auto handler = AoDisparar;  // the handler may replace itself or clear the pool
      handler(numero);
    }
  }
}

void TPoolTimers::agendar() {
  if (profundidade_ > 0) return;  // the running pass schedules when it ends
  const Instante agora = Agora();
  long long espera = std::numeric_limits<long long>::max();
  for (const auto& [numero, item] : itens_) {
    if (!item.habilitado) continue;
    const long long falta = std::chrono::duration_cast<std::chrono::milliseconds>(item.proximo - agora).count();
    espera = std::min(espera, std::max(falta, 0LL));
  }
  if (espera == std::numeric_limits<long long>::max()) {
    motor_->stop();
    return;
  }
  motor_->start(static_cast<int>(std::min(espera, 24LL * 60 * 60 * 1000)));
}

}  // namespace ui
