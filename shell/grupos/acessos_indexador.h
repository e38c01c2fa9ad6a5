#pragma once
// The handlers of the index-data screen's access list (TListaAcessos, shell/grupos/grupo_indexador.h)
// and of its add buttons. The list mirrors the tab_acessos rows of this station's open package:
// every add and every exit from the list writes them again. Without an open package an add or an
// exit tells the operator and changes nothing.
#include <QPlainTextEdit>
#include <string>

class QLineEdit;

// The list's lines (an empty list is one empty line), and the list set to lines without running
// its change handler.
std::vector<std::string> LinhasLista(const QPlainTextEdit* Lista);
void DefinirLinhasLista(QPlainTextEdit* Lista, const std::vector<std::string>& Linhas);

// ListaAcessosKeyPress: whether a typed character may reach the list.
bool ListaAcessosKeyPress(QPlainTextEdit* Lista, QChar Caractere);
// ListaAcessosChange: every line cut to its allowed length.
void ListaAcessosChange(QPlainTextEdit* Lista);
// ListaAcessosExit: the list cleaned and every tab_acessos row of the open package written again
// from it. Without an open package the operator is told and nothing changes.
void ListaAcessosExit(QPlainTextEdit* Lista);

// The controls an add button works on: the access edit its Tag names, the IMEI edit and the list.
struct ControlesAcesso {
  QLineEdit* Acesso = nullptr;
  QLineEdit* IMEI = nullptr;
  QPlainTextEdit* Lista = nullptr;
};
// IncluirAcessoClick: adds the typed access (and IMEI) to the list and to tab_acessos.
void IncluirAcessoClick(const ControlesAcesso& Controles);

