#pragma once
// The station's timer pool: numbered items, each with its own interval, that fire one handler
// with the item's number on the user-interface thread. Which items exist depends on the station's
// role (the initialisation adds them); what each item does belongs to the handler.
#include <QObject>
#include <functional>
#include <map>
#include <vector>

class QTimer;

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

 private:
  std::map<int, QTimer*> itens_;
};

// The pool of this program, created on first use.
TPoolTimers& PoolTimersZaltor();

// The items and their intervals.
inline constexpr int kItemEnviarPendentes = 1;  // 60000 ms, server and stand-alone
inline constexpr int kItemReserva = 2;          // 500 ms, scan servers
inline constexpr int kItemDispositivo = 3;      // 100 ms, local scan server
inline constexpr int kItemFTP = 4;              // 100 ms, FTP scan server
inline constexpr int kItemContratos = 5;        // 10000 ms, server and stand-alone
