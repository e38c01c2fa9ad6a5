#pragma once
// Stopping the watchdog service before an update: the service would otherwise start the main
// program again in the middle of the installation.
#include <cstdint>

// On systems with services (version code 4 or at least 6) and when the service exists: asks the
// service manager to stop it, pauses a second, then looks once a second until it is stopped, at
// most EsperaSegundos looks. True when it is stopped (or absent, or the system has none); false
// when it did not stop in time.
bool ParadaServico(std::uint8_t VersaoWindows, int EsperaSegundos = 60);
