#pragma once
// Routines of units that sit above the wizard engine (the screen validation, the contract form),
// handed to it by the program. An empty routine logs that it is missing and
// answers failure.
#include <string>

struct TAcao;

// What the contract form gets when it opens.
struct DadosContrato {
  int TipoContrato = 0;         // 0 to 4
  std::string ArquivoContrato;  // its template, known to exist
  std::string Chave;            // ChaveDados
  bool ConexaoOnline = false;   // gloConexaoOnline
  std::string DiretorioTemp;    // gloDiretorioTemp
};

// The routines themselves are the fields AcaoValidarTela and PreencherContratoVexa of the routine
// table (foundation/rotinas.h).

// Each runs its routine of the table; an empty one is logged and answers false.
bool ValidarTelaAssistente(const TAcao& Acao);
bool PreencherContratoAssistente(const DadosContrato& Dados);
