#pragma once
// A timer pool: numbered items, each with its own interval, that fire one handler with the
// item's number on the user-interface thread.
//
// The items keep time on the clock handed in (Agora; the steady clock unless the owner gives the
// program's own): an item is due when its interval has passed on that clock since it was added,
// enabled or last fired. One Qt timer of the pool wakes it when the earliest item is due; tests
// that hand in a fake clock move it on and call Processar themselves.
#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <vector>

class QTimer;

namespace ui {

class TPoolTimers : public QObject {
 public:
  using Instante = std::chrono::steady_clock::time_point;

  explicit TPoolTimers(QObject* parent = nullptr);
  ~TPoolTimers() override;

  // A new enabled item; an item of that number is replaced. Intervals below 1 ms count as 1 ms.
  void Adicionar(int Item, int IntervaloMs);
  void RemoverTodos();

  bool Existe(int Item) const { return itens_.count(Item) != 0; }
  int Quantidade() const { return static_cast<int>(itens_.size()); }
  std::vector<int> Itens() const;  // in number order
  // False and 0 for an item that does not exist.
  bool Habilitado(int Item) const;
  int Intervalo(int Item) const;
  // Does nothing for an item that does not exist. Enabling a disabled item starts its interval
  // afresh; enabling an enabled one changes nothing.
  void Habilitar(int Item, bool Sim);

  // Fires, in number order, every enabled item whose interval has passed, once each. A call made
  // from inside a handler (one that lets pending events run) does nothing: the outer call goes on.
  void Processar();

  // Free counter of the handler (item 1 counts its ticks here).
  int Tag = 0;
  // The handler: called with the number of the item that fired.
  std::function<void(int Item)> AoDisparar;
  // While this answers true a tick is skipped (the item fires again after its interval): the
  // handler never runs inside work that must not be disturbed.
  std::function<bool()> Adiar;
  // The clock the items keep time on. Set it before the first item is added.
  std::function<Instante()> Agora = [] { return std::chrono::steady_clock::now(); };

 private:
  struct ItemPool {
    int intervalo = 1;
    bool habilitado = true;
    Instante proximo;
  };
  void agendar();

  std::map<int, ItemPool> itens_;
  QTimer* motor_ = nullptr;
  int profundidade_ = 0;
};

}  // namespace ui
