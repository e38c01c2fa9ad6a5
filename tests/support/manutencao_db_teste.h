#pragma once
// The database upkeep with a test's own bodies in place of some of its routines
// (colaboradores::ManutencaoDB): each routine runs the test's body when one is given, else the
// station's own. A routine given nullptr gets the station's own back; once none has a body, the
// upkeep that answered before is put back.
#include <functional>
#include <string>

#include "database/manutencao_db.h"

class ManutencaoDBTeste final : public ManutencaoDB {
 public:
  using CorpoOrganizar =
      std::function<void(QObject* Owner, const std::string& DatabaseName, const std::string& SessionName,
                         const std::string& Diretorio, const std::string& ArquivoLog, std::string& Resultado)>;

  void Organizar(QObject* Owner, const std::string& DatabaseName, const std::string& SessionName,
                 const std::string& Diretorio, const std::string& ArquivoLog, std::string& Resultado) override {
    if (organizar)
      organizar(Owner, DatabaseName, SessionName, Diretorio, ArquivoLog, Resultado);
    else
      estacao_.Organizar(Owner, DatabaseName, SessionName, Diretorio, ArquivoLog, Resultado);
  }
  void AutoCorrecao(const engine::EngineError& E) override {
    if (autoCorrecao)
      autoCorrecao(E);
    else
      estacao_.AutoCorrecao(E);
  }
  int ReconectarServidor() override { return reconectar ? reconectar() : estacao_.ReconectarServidor(); }

  CorpoOrganizar organizar;
  std::function<void(const engine::EngineError& E)> autoCorrecao;
  std::function<int()> reconectar;

  // The test's upkeep, in the slot while any routine has a body.
  static ManutencaoDBTeste& Atual() {
    static ManutencaoDBTeste teste;
    return teste;
  }
  void Atualizar() {
    const bool algum = organizar || autoCorrecao || reconectar;
    if (algum && !instalado_) anterior_ = colaboradores::ManutencaoDB.Instalar(*this);
    if (!algum && instalado_) colaboradores::ManutencaoDB.Restaurar(anterior_);
    instalado_ = algum;
  }

 private:
  ManutencaoDBEstacao estacao_;
  ManutencaoDB* anterior_ = nullptr;
  bool instalado_ = false;
};

inline void SubstituirOrganizarDB(ManutencaoDBTeste::CorpoOrganizar Corpo) {
  ManutencaoDBTeste::Atual().organizar = std::move(Corpo);
  ManutencaoDBTeste::Atual().Atualizar();
}
inline void SubstituirAutoCorrecaoDB(std::function<void(const engine::EngineError& E)> Corpo) {
  ManutencaoDBTeste::Atual().autoCorrecao = std::move(Corpo);
  ManutencaoDBTeste::Atual().Atualizar();
}
inline void SubstituirReconectarServidorDB(std::function<int()> Corpo) {
  ManutencaoDBTeste::Atual().reconectar = std::move(Corpo);
  ManutencaoDBTeste::Atual().Atualizar();
}
