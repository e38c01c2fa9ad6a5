#pragma once
// The update check: whether this station must install a newer program or a newer rule set. Server
// and stand-alone stations ask the version service; a client station compares itself with its scan
// server through the shared database. When an update is due the updater "Atualiza" of the program
// folder is started with one argument (ParametrosAtualizacao) and the program ends.
#include <cstdint>
#include <string>

#include "shell/resposta_versao.h"

// The marker of the updater's fourth field on a client station: the section sign and a colon,
// followed by the scan server's host.
inline const std::string MarcaServidor = "§:";
inline const std::string kProgramaAtualizador = "Atualiza";

// The replies a client station makes for itself from its server's database.
std::string RespostaProgramaCliente(const std::string& VersaoServidor);  // "ok:" + v + "|1|3900"
std::string RespostaRegraCliente(const std::string& VersaoRegras);       // "ok:" + v + "|30|"

// The updater's argument: the four fields, each enciphered with CryptString under Chave, joined
// by "|".
std::string ParametrosAtualizacao(const std::string& Tamanho, const std::string& Versao, const std::string& Local,
                                  const std::string& CampoServidor, const std::string& Chave);

// The check with its twelve values (see the callers below). Returns when nothing is to be
// installed, after a logged failure, or when the watchdog would not stop; otherwise the program
// ends.
void AtualizarZaltor(int VersaoSistema, bool EstacaoIsolada, bool EstacaoServidor, std::uint8_t VersaoWindows,
                     const std::string& ArquivoLog, const std::string& Chave, const std::string& CaminhoUpdExe,
                     const std::string& CaminhoUpdRegra, const std::string& VersaoRegra,
                     const std::string& UrlVersaoExe, const std::string& UrlVersaoRegra,
                     const std::string& CampoServidor);

// The station's update check with its globals. CampoServidor: empty on server and stand-alone
// stations, MarcaServidor + the server's host on a client. VersaoRegra: the installed rules'
// version (the start-up passes gloVersaoRegra; the resend timer reads tab_regra afresh).
void AtualizarZaltorEstacao(const std::string& CampoServidor, const std::string& VersaoRegra);
void AtualizarZaltorEstacao(const std::string& CampoServidor);

// Whether the program's version reply tells that this program (version VersaoSistema) is up to
// date, after which the check goes on to the rules' version.
bool ProgramaEmDia(const std::string& RespostaPrograma, int VersaoSistema);

// Starts in the background, together, the requests the check of a server or stand-alone station
// sends the version service (AnteciparConsultaWEB), for a check that follows shortly: the
// program's version and the rules' version. A check that does not go on to the rules (a newer
// program) leaves the rules' reply untaken.
void AnteciparConsultasAtualizacao();
