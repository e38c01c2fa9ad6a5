#pragma once
// Installs the system's message dialog window as the window MostraDialogo shows.
void InstalarJanelaDialogo();
