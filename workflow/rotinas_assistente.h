#pragma once
// Routines of units that sit above the wizard engine (the screen validation, the contract form,
// the contract upload), handed to it by the program. An empty routine logs that it is missing and
// answers failure.
#include <functional>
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

struct RotinasAssistente {
  // Validates the screen's entries and writes them to the package (moving on when complete).
  std::function<bool(const TAcao& Acao)> ValidarTela;
  // Creates the contract form with these values, shows it modally and frees it.
  std::function<bool(const DadosContrato& Dados)> PreencherContrato;
  // Starts the worker that sends the contract script the form stored.
  std::function<bool()> EnviarContratos;
};

inline RotinasAssistente gloRotinasAssistente;

// Each runs its routine; when it is empty, logs "Rotina não disponível." under its name and answers false.
bool ValidarTelaAssistente(const TAcao& Acao);
bool PreencherContratoAssistente(const DadosContrato& Dados);
bool EnviarContratosAssistente();
