#pragma once
// What the history of visited screens asks of the request: the options that are chosen and visible
// on the screens from the first entry up to the current one, and the settings of one document among
// them.
#include <functional>
#include <string>

struct TGrupo;
struct TOpcao;
struct TTela;

// Calls Acao for each option selected and visible on the history's screens from entry 0 to
// gloTopo, in history, group and option order, with its screen and group.
void ParaCadaOpcaoEscolhida(const std::function<void(const TTela&, const TGrupo&, const TOpcao&)>& Acao);

// The extension (as the rules give it) of document Codigo among the documents of the options
// selected and visible on the history's screens from entry 0 to gloTopo, in history, group and
// option order; the last one found wins. Empty when no chosen option asks for the document.
std::string ExtensaoDocumentoHistorico(int Codigo);
