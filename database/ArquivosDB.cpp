// Files kept in blob columns: InserirArquivoDB, RecuperarArquivoDB, ExcluirArquivoDB.
#include "database/untBancoDadosDBISAM.h"
#include "foundation/texto.h"
#include "foundation/untSalvarLogTxt.h"
#include "platform/engine/table.h"

namespace {

// Runs acao on the first row of Tabela that Filtro picks (its literals enciphered like every
// statement's) in the station's current session. False, with nothing done, when no row matches.
template <typename Acao>
bool naLinhaFiltrada(const std::string& sessao, const std::string& DatabaseName, const std::string& Tabela,
                     const std::string& Filtro, const std::string& Chave, Acao acao) {
  engine::Table tabela(sessao, DatabaseName, Tabela);
  tabela.setFilter(CriptografarSQL(Filtro, Chave));
  tabela.open();
  if (tabela.recordCount() == 0) return false;
  acao(tabela);
  return true;
}

// A failed routine's result, naming the session it worked in, written to the log as well.
void registrarFalha(const char* rotina, const char* inicio, const std::string& sessao, const std::string& detalhe,
                    const std::string& ArquivoLog, std::string& Resultado) {
  Resultado = std::string(inicio) + EntreAspas(sessao) + ": " + detalhe;
  SalvarLog(rotina, ArquivoLog, Resultado);
}

// Recovering and emptying keep a lost connection's result at its failure text, unlogged.
void registrarFalhaSalvoConexaoPerdida(const std::exception& e, const char* rotina, const char* inicio,
                                       const std::string& sessao, const std::string& ArquivoLog,
                                       std::string& Resultado) {
  const auto* erro = dynamic_cast<const engine::EngineError*>(&e);
  if (erro && erro->lostConnection()) return;
  registrarFalha(rotina, inicio, sessao, e.what(), ArquivoLog, Resultado);
}

}  // namespace

void InserirArquivoDB(QObject* /*Owner*/, const std::string& DatabaseName, const std::string& Tabela,
                      const std::string& Filtro, const std::string& Campo, const std::string& Arquivo,
                      const std::string& ArquivoLog, const std::string& Chave, std::string& Resultado) {
  OcupacaoDB ocupado;
  Resultado = "Erro Inesperado.";
  const std::string sessao = NomeSessaoAtualDB();
  const char* const inicio = "Erro inserindo arquivo. Sessão ";
  try {
    const bool inserido = naLinhaFiltrada(sessao, DatabaseName, Tabela, Filtro, Chave, [&](engine::Table& tabela) {
      tabela.edit();
      tabela.loadBlobFromFile(Campo, Arquivo);
      tabela.post();
    });
    // Without a matching row the file would land nowhere: that is a failure, not "True".
    if (inserido)
      Resultado = "True";
    else
      registrarFalha("InserirArquivoDB", inicio, sessao, "Registro não localizado.", ArquivoLog, Resultado);
  } catch (const std::exception& e) {
    // A lost connection included: the file did not reach the database.
    registrarFalha("InserirArquivoDB", inicio, sessao, e.what(), ArquivoLog, Resultado);
  }
}

void RecuperarArquivoDB(QObject* /*Owner*/, const std::string& ArquivoLog, const std::string& Arquivo,
                        const std::string& DatabaseName, const std::string& Tabela, const std::string& Filtro,
                        const std::string& Campo, const std::string& Diretorio, const std::string& Chave,
                        std::string& Resultado) {
  OcupacaoDB ocupado;
  Resultado = "Erro Inesperado.";
  const std::string sessao = NomeSessaoAtualDB();
  try {
    const bool recuperado = naLinhaFiltrada(sessao, DatabaseName, Tabela, Filtro, Chave, [&](engine::Table& tabela) {
      tabela.saveBlobToFile(Campo, Diretorio + Arquivo);
    });
    Resultado = recuperado ? "True" : "Arquivo " + EntreAspas(Arquivo) + " não localizado";
  } catch (const std::exception& e) {
    registrarFalhaSalvoConexaoPerdida(e, "RecuperarArquivoDB", "Erro recuperando arquivo. Sessão ", sessao, ArquivoLog,
                                      Resultado);
  }
}

void ExcluirArquivoDB(QObject* /*Owner*/, const std::string& DatabaseName, const std::string& Tabela,
                      const std::string& Filtro, const std::string& Campo, const std::string& ArquivoLog,
                      const std::string& Chave, std::string& Resultado) {
  OcupacaoDB ocupado;
  Resultado = "Erro Inesperado.";
  const std::string sessao = NomeSessaoAtualDB();
  try {
    const bool excluido = naLinhaFiltrada(sessao, DatabaseName, Tabela, Filtro, Chave, [&](engine::Table& tabela) {
      tabela.edit();
      tabela.clearField(Campo);
      tabela.post();
    });
    Resultado = excluido ? "True" : "Arquivo não localizado";
  } catch (const std::exception& e) {
    registrarFalhaSalvoConexaoPerdida(e, "ExcluirArquivoDB", "Erro excluindo arquivo. Sessão ", sessao, ArquivoLog,
                                      Resultado);
  }
}
