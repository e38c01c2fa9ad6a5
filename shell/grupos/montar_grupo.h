#pragma once
// The frame that builds every group of a wizard screen: MontarGrupo looks the group's type up in
// gloConstrutoresGrupo and runs its builder. Each group type has its own module in this folder,
// whose install function puts its builder into the table (InstalarGruposAssistente installs them
// all). A type nobody builds is logged and leaves no control.
#include <functional>
#include <map>
#include <string>
#include <vector>

class QWidget;
struct TGrupo;

// The builder of one group type: creates the group's control inside Container (nullptr when the
// type builds none). Indice is the group's position on its screen.
using ConstrutorGrupo = std::function<QWidget*(const TGrupo& Grupo, int Indice, QWidget* Container)>;

// The builders of the group types, by type name in upper case.
std::map<std::string, ConstrutorGrupo>& gloConstrutoresGrupo();

// The group types the rules may name that have no builder in the table.
std::vector<std::string> TiposGrupoSemConstrutor();

// Builds the group's control with Container as parent. Clears gloIndexacaoMassa and sets
// gloPermiteAvancar before the branch. The choice groups get their controls only: the click
// handlers are attached by the caller (a mixed box's first radio button is checked here, and the
// caller clicks it once the handler is attached).
QWidget* MontarGrupo(const TGrupo& Grupo, int Indice, QWidget* Container);
