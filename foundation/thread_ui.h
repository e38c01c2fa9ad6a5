#pragma once
// The thread contract of the program. One user-interface thread owns the database layer, the
// log, the dialogs, the progress window and the upload component. Worker threads hand their whole
// body to it through one serial job queue and wait: bodies run one at a time in the order they
// arrived, also when a body lets pending events run.
#include <chrono>
#include <functional>

// True on the thread of the application object (and while there is none, as in a plain tool).
bool NaThreadUI();

// Ends the program with a log line when called off the user-interface thread: Rotina must only
// ever run there.
void ExigirThreadUI(const char* Rotina);

// Runs Corpo on the user-interface thread through the serial job queue and waits for it. The wait
// for the body's turn is bounded by Limite: when it runs out first the body is dropped and the
// answer is false. Once started a body runs to its end; an exception it throws reaches the caller.
// On the user-interface thread itself the body runs at once.
bool ExecutarNaThreadUI(std::function<void()> Corpo, std::chrono::milliseconds Limite);

// Bodies waiting in the queue (for tests and the log).
int TrabalhosNaFilaUI();
