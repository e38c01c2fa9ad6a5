#pragma once
// The work of the station's timer pool (shell/pool_timers.h): one handler for its five items.
//   1 "TimerEnviarPendentes" (server and stand-alone, every sixth tick of 60 s): the background
//     resend of stored packages, then the update check with the scanner reserved for this station.
//   2 "TimerReserva" (scan servers, 500 ms): watches the reservations and starts the scan job.
//   3 "TimerDispositivo" (local scan server, 100 ms): waits for the button box's green button.
//   4 "TimerFTP" (FTP scan server, 100 ms): stores the pages that arrived over FTP, one per tick;
//     a file still being written is waited for up to 5 s on colaboradores::Relogio, then left for
//     a later tick.
//   5 (server and stand-alone, every sixtieth tick of 10 s): the contract upload.
// Every item switches itself off while it works. While items 1 and 5 run they hold the database
// busy, and no item runs while the database is busy (the pool's Adiar).
#include <functional>
#include <string>

struct TabelaRotinas;

// The handler of the pool: first lets pending events run, then does nothing while the database is
// busy, otherwise the item's work.
void tmrZaltorTimer(int Item);

// What starts the scan job for the current page of the reserving station EstacaoReserva when the
// button box's green button is pressed (IniciarThreadDigitalizar, shell/servidor_scanner.h).
using IniciarDigitalizacao = std::function<void(const std::string& EstacaoReserva)>;
// The same handler, with the scan job's start handed in; tmrZaltorTimer hands in
// IniciarThreadDigitalizar.
void tmrZaltorTimer(int Item, const IniciarDigitalizacao& Iniciar);

// The contract item's tick count, for the whole run.
inline int gloContadorContratos = 0;

// Connects the handler to the pool.
void InstalarTimersEstacao();
