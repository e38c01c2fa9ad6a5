#pragma once
// A timer pool: numbered items, each with its own interval, that fire one handler with the
// item's number on the user-interface thread.
//
// The items keep time on the program's clock (foundation/relogio.h): an item is due when its
// interval has passed on that clock since it was added, enabled or last fired. One Qt timer of the
// pool wakes it when the earliest item is due; tests that put a fake clock in place move it on and
// call Processar themselves.
#include <QObject>
#include <functional>
#include <map>
#include <vector>

#include "foundation/relogio.h"

class QTimer;

namespace ui {

class TPoolTimers : public QObject {
 public:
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

 private:
  struct ItemPool {
    int intervalo = 1;
    bool habilitado = true;
    Relogio::Instante proximo;
  };
  void agendar();

  std::map<int, ItemPool> itens_;
  QTimer* motor_ = nullptr;
  int profundidade_ = 0;
};

}  // namespace ui
