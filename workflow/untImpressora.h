#pragma once
// The printer queue that bears the scanner's name, as a multifunction device installs it: paused
// while a single page is scanned and resumed afterwards.
#include <string>

// Pauses (Retomar false) or resumes (Retomar true) the queue named exactly Nome. Resultado is
// "True", also when there is no queue of that name; otherwise the print server's reason.
void PausarImpressora(const std::string& Nome, bool Retomar, std::string& Resultado);
