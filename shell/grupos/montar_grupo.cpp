/*
 * Holds the table of group builders and dispatches each group to the one for its type. Install
 * functions fill the table first; MontarGrupo then looks the type up, runs the builder, and names
 * and shows the resulting control. TiposGrupoSemConstrutor compares the same table with the fixed
 * list of types to report gaps.
 */
#include "shell/grupos/montar_grupo.h"

#include <QWidget>
#include <algorithm>
#include <cctype>

#include "foundation/texto.h"
#include "foundation/untSalvarLogTxt.h"
#include "workflow/assistente.h"
#include "workflow/telas.h"

namespace {

// Every group type the rules may name.
const char* const kTiposGrupo[] = {"MIX 1R..NC",    "RADIO",     "CHECK",        "LISTDOC",       "LISTMASSA",
                                   "FOTO",          "INDEXADOR", "INDMASSA",     "ACAOMARKETING", "PAGINADOR",
                                   "DIGITALIZADOR", "DIGMASSA",  "CLASSIFICADOR"};

}  // namespace

std::map<std::string, ConstrutorGrupo>& gloConstrutoresGrupo() {
  // Created on the first call, so an installer can use it whatever the initialisation order.
  static std::map<std::string, ConstrutorGrupo> construtores;
  return construtores;
}

std::vector<std::string> TiposGrupoSemConstrutor() {
  std::vector<std::string> faltam;
  const auto& construtores = gloConstrutoresGrupo();
  for (const char* tipo : kTiposGrupo) {
    const auto it = construtores.find(tipo);
    // An entry may exist yet hold an empty function, which would throw when called, so both cases
    // count as missing.
    if (it == construtores.end() || !it->second) faltam.emplace_back(tipo);
  }
  return faltam;
}

QWidget* MontarGrupo(const TGrupo& Grupo, int Indice, QWidget* Container) {
  // Both flags are reset before the lookup, so a builder can still change them and an unknown type
  // leaves them at these values.
  gloIndexacaoMassa = false;
  gloPermiteAvancar = true;
  const auto& construtores = gloConstrutoresGrupo();
  // The keys are upper case, so "Radio" in the rules still finds "RADIO".
  const auto it = construtores.find(MaiusculasAscii(Grupo.Tipo));
  if (it == construtores.end() || !it->second) {
    SalvarLog("MontarGrupo", gloArquivoLog,
              "Tipo de grupo \"" + Grupo.Tipo + "\" sem construtor; o grupo " + std::to_string(Grupo.Codigo) +
                  " não foi montado.");
    return nullptr;
  }
  QWidget* controle = it->second(Grupo, Indice, Container);
  if (controle) {
    controle->setObjectName(QStringLiteral("grupo%1").arg(Indice));
    controle->show();
  }
  return controle;
}
