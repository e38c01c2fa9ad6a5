#pragma once
// A timer pool: numbered items, each with its own interval, that fire one handler with the
// item's number on the user-interface thread.
#include <QObject>
#include <functional>
#include <map>
#include <vector>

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
  // Does nothing for an item that does not exist.
  void Habilitar(int Item, bool Sim);

  // Free counter of the handler (item 1 counts its ticks here).
  int Tag = 0;
  // The handler: called with the number of the item that fired.
  std::function<void(int Item)> AoDisparar;
  // While this answers true a tick is skipped (the item fires again after its interval): the
  // handler never runs inside work that must not be disturbed.
  std::function<bool()> Adiar;

 private:
  std::map<int, QTimer*> itens_;
};

}  // namespace ui
