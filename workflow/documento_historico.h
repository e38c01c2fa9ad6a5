#pragma once
// What the history of visited screens asks of one document: the settings of the document among
// the options that are chosen and visible on the screens from the first entry up to the current one.
#include <string>

// The extension (as the rules give it) of document Codigo among the documents of the options
// selected and visible on the history's screens from entry 0 to gloTopo, in history, group and
// option order; the last one found wins. Empty when no chosen option asks for the document.
std::string ExtensaoDocumentoHistorico(int Codigo);
