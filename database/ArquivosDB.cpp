// Files kept in blob columns: InserirArquivoDB, RecuperarArquivoDB, ExcluirArquivoDB.
#include "table.h"
#include "untBancoDadosDBISAM.h"
#include "untSalvarLogTxt.h"

namespace {

std::string entreAspas(const std::string& s) { return "\"" + s + "\""; }

std::string mensagem(const char* inicio, const std::string& sessao, const std::string& detalhe) {
  return std::string(inicio) + entreAspas(sessao) + ": " + detalhe;
}

}  // namespace

void InserirArquivoDB(QObject* /*Owner*/, const std::string& DatabaseName, const std::string& Tabela,
                      const std::string& Filtro, const std::string& Campo, const std::string& Arquivo,
                      const std::string& ArquivoLog, const std::string& Chave, std::string& Resultado) {
  OcupacaoDB ocupado;
  Resultado = "Erro Inesperado.";
  const std::string sessao = NomeSessaoAtualDB();
  try {
    engine::Table tabela(sessao, DatabaseName, Tabela);
    tabela.open();
    tabela.setFilter(CriptografarSQL(Filtro, Chave));
    // Without a matching row the file would land nowhere: that is a failure, not "True".
    if (tabela.recordCount() == 0) {
      Resultado = mensagem("Erro inserindo arquivo. Sessão ", sessao, "Registro não localizado.");
      SalvarLog("InserirArquivoDB", ArquivoLog, Resultado);
      return;
    }
    tabela.edit();
    tabela.loadBlobFromFile(Campo, Arquivo);
    tabela.post();
    tabela.close();
    Resultado = "True";
  } catch (const std::exception& e) {
    // A lost connection included: the file did not reach the database.
    Resultado = mensagem("Erro inserindo arquivo. Sessão ", sessao, e.what());
    SalvarLog("InserirArquivoDB", ArquivoLog, Resultado);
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
    engine::Table tabela(sessao, DatabaseName, Tabela);
    tabela.setFilter(CriptografarSQL(Filtro, Chave));
    tabela.open();
    if (tabela.recordCount() == 0) {
      Resultado = "Arquivo " + entreAspas(Arquivo) + " não localizado";
      return;
    }
    tabela.saveBlobToFile(Campo, Diretorio + Arquivo);
    Resultado = "True";
  } catch (const engine::EngineError& e) {
    if (e.lostConnection()) return;  // the result stays a failure text; nothing is logged
    Resultado = mensagem("Erro recuperando arquivo. Sessão ", sessao, e.what());
    SalvarLog("RecuperarArquivoDB", ArquivoLog, Resultado);
  } catch (const std::exception& e) {
    Resultado = mensagem("Erro recuperando arquivo. Sessão ", sessao, e.what());
    SalvarLog("RecuperarArquivoDB", ArquivoLog, Resultado);
  }
}

void ExcluirArquivoDB(QObject* /*Owner*/, const std::string& DatabaseName, const std::string& Tabela,
                      const std::string& Filtro, const std::string& Campo, const std::string& ArquivoLog,
                      const std::string& Chave, std::string& Resultado) {
  OcupacaoDB ocupado;
  Resultado = "Erro Inesperado.";
  const std::string sessao = NomeSessaoAtualDB();
  try {
    engine::Table tabela(sessao, DatabaseName, Tabela);
    tabela.open();
    tabela.setFilter(CriptografarSQL(Filtro, Chave));
    if (tabela.recordCount() == 0) {
      Resultado = "Arquivo não localizado";
      return;
    }
    tabela.edit();
    tabela.clearField(Campo);
    tabela.post();
    Resultado = "True";
  } catch (const engine::EngineError& e) {
    if (e.lostConnection()) return;  // the result stays a failure text; nothing is logged
    Resultado = mensagem("Erro excluindo arquivo. Sessão ", sessao, e.what());
    SalvarLog("ExcluirArquivoDB", ArquivoLog, Resultado);
  } catch (const std::exception& e) {
    Resultado = mensagem("Erro excluindo arquivo. Sessão ", sessao, e.what());
    SalvarLog("ExcluirArquivoDB", ArquivoLog, Resultado);
  }
}
