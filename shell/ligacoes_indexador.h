#pragma once
// Connects the index-data group and the screen validation to the program: the group builder for
// type "INDEXADOR" and the routine AcaoValidarTela, both reading the station's parameters afresh.
struct TabelaRotinas;

void InstalarGrupoIndexador(TabelaRotinas& Rotinas);

// The parameters the index-data group reads, from the parameter row of this run.
void AtualizarParametrosIndexador();
