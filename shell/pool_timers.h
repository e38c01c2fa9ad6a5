#pragma once
// The station's timer pool: numbered items, each with its own interval, that fire one handler
// with the item's number on the user-interface thread. Which items exist depends on the station's
// role (the initialisation adds them); what each item does belongs to the handler.
#include "platform/ui/timer_pool.h"

// The pool of this program, created on first use.
ui::TPoolTimers& PoolTimersZaltor();

// The items and their intervals.
inline constexpr int kItemEnviarPendentes = 1;  // 60000 ms, server and stand-alone
inline constexpr int kItemReserva = 2;          // 500 ms, scan servers
inline constexpr int kItemDispositivo = 3;      // 100 ms, local scan server
inline constexpr int kItemFTP = 4;              // 100 ms, FTP scan server
inline constexpr int kItemContratos = 5;        // 10000 ms, server and stand-alone
