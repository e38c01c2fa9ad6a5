#pragma once
// Fills the windows' table (foundation/janelas.h) with the progress window
// (platform/ui/progresso.h), the corner notice (untPopUp.h) and Qt's image reader.
struct TabelaJanelas;

void InstalarJanelas(TabelaJanelas& Tabela);
// The program's table, and the desktop's browser that opens a clicked notice's address
// (colaboradores::Navegador).
void InstalarJanelas();
