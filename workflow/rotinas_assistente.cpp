#include "workflow/rotinas_assistente.h"

#include "foundation/untSalvarLogTxt.h"

namespace {

template <typename Rotina, typename... Args>
bool chamar(const Rotina& rotina, const char* nome, const Args&... args) {
  if (!rotina) {
    SalvarLog(nome, gloArquivoLog, "Rotina não disponível.");
    return false;
  }
  return rotina(args...);
}

}  // namespace

bool ValidarTelaAssistente(const TAcao& Acao) {
  return chamar(gloRotinasAssistente.ValidarTela, "AcaoValidarTela", Acao);
}

bool PreencherContratoAssistente(const DadosContrato& Dados) {
  return chamar(gloRotinasAssistente.PreencherContrato, "PreencherContratoVexa", Dados);
}

bool EnviarContratosAssistente() { return chamar(gloRotinasAssistente.EnviarContratos, "TThreadEnviarContratos"); }
