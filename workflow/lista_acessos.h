#pragma once
// The rules of the access list's lines. A line is the 10-digit access (area code and number) or
// the access, "|" and the IMEI; the list always has at least one line (an empty list is one empty
// line).
#include <string>
#include <vector>

// The list's text as lines ("\r\n", "\n" or "\r" end a line); an empty text is one empty line.
std::vector<std::string> LinhasAcessos(const std::string& Texto);
std::string TextoAcessos(const std::vector<std::string>& Linhas);

// The cleaned list of the exit handler: invalid and short lines removed (with UsaIMEI a longer
// line must carry a number after the "|", without it a longer line is cut to its access), later
// lines of an access already listed removed, and at most Quantidade lines kept. Excesso tells
// whether lines beyond the limit were dropped (the operator is told).
struct ListaAcessosLimpa {
  std::vector<std::string> Linhas;
  bool Excesso = false;
};
ListaAcessosLimpa LimparListaAcessos(const std::vector<std::string>& Linhas, bool UsaIMEI, int Quantidade);

// The change handler's cut of one line: longer than 10 characters without "|" at position 11 is
// cut to its first 10; 27 characters or more are cut to 26.
std::string CortarLinhaAcesso(std::string Linha);

// Whether a text may be pasted into the list: digits and line breaks only.
bool ColagemAcessosPermitida(const std::string& Texto);
// The message of a refused paste.
std::string MensagemColagemAcessos(const std::string& CaptionMsisdn);
// Whether a typed character may reach the list: "0" to "9" and "|".
bool CaractereAcessoPermitido(char C);

// Whether a line of the list already holds the access (its first 10 or 11 characters equal it).
bool AcessoListado(const std::vector<std::string>& Linhas, const std::string& Acesso);
// Whether the list is full: Quantidade lines, not counting an empty last line.
bool LimiteAcessosAtingido(const std::vector<std::string>& Linhas, int Quantidade);

// The limit message; with Excluindo, the cleaning's "Excluindo excesso." line.
std::string MensagemLimiteAcessos(int Quantidade, const std::string& CaptionMsisdn, bool Excluindo);
