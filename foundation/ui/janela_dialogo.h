#pragma once
// Installs the system's message dialog window as the one that answers MostraDialogo
// (colaboradores::Dialogo).
void InstalarJanelaDialogo();
