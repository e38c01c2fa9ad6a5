#pragma once
// The send workers. Each one is a thread that hands its whole body to the user-interface thread
// through the serial job queue (foundation/thread_ui.h) and waits for it, so sends run one at a
// time in the order the workers handed them over, never beside the interface's own database work.
// A worker ends by itself; nothing waits for it or reads its result.
#include <chrono>
#include <string>

#include "workflow/reenviar_pacote.h"

// TThreadEnviarDigMassa: sends one package (EnviarDigMassa with PacId, Modo and the row's texts).
// A package that already has a worker waiting or sending, or that the interface is sending
// (PacoteEmEnvio), is not queued again: answers false and starts nothing.
bool CriarThreadEnviarDigMassa(const std::string& PacId, int Modo, const PacoteGuardado& Linha);

// TThreadEnviarContratos: uploads the stored contract scripts (EnviarContratos). While one waits
// for its turn another is not queued (it would find the same rows): answers false.
bool CriarThreadEnviarContratos();

// The resend of the stored packages in the background: one package worker in resend mode for
// every row with status 1 or 2 that holds an archive or has never been tried (a package that
// already has a worker is left to it, and one the service refused outright is left alone). Answers how many workers
// started, or -1 when the rows could not be read (the failure is logged). On the interface thread.
int IniciarReenvioPendentes();

// Workers not yet ended, and whether the package has one.
int ThreadsEnvioAtivas();
bool PacoteNaFilaEnvio(const std::string& PacId);

// On the user-interface thread: lets events run until every worker ended or Limite passed;
// answers whether they all ended. The program's end and tests use it.
bool AguardarThreadsEnvio(std::chrono::milliseconds Limite);
