#pragma once
// The rules of the start-up that need no window, no database and no file: folder choice, version
// number, progress texts and the messages of its fatal steps.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/pasta_dados.h"  // PastaDadosPadrao, SistemaSemPermissoes, ComBarraFinal
#include "shell/finalizar_zaltor.h"

// The progress text the start-up opens with, and the one shown at p percent.
extern const std::string kTextoVerificandoIntegridade;
std::string TextoProgressoIntegridade(int Percentual);

// The end every fatal message of the start-up shares: kFimMensagemSuporte (finalizar_zaltor.h).

// gloVersaoSistema from the version lines: the third line (FileVersion) without its dots, read as
// a number ("2.0.15.3" gives 20153); 0 when there is no such line or it is not a number.
int VersaoSistemaDasLinhas(const std::vector<std::string>& Linhas);

// The message and the log line of a folder that could not be created. Subpasta: the "FTP/" and
// "Data/" folders, whose log line has a full stop where the others have a colon.
std::string MensagemErroCriandoDiretorio(const std::string& Pasta);
std::string LogErroCriandoDiretorio(const std::string& Pasta, bool Subpasta);

// The log line of an installation setting that is missing from zaltor.conf; its message adds the
// common end.
std::string TextoConfiguracaoAusente(const std::string& Secao, const std::string& Chave, const std::string& Arquivo);
