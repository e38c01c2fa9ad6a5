#pragma once
// Installation settings: "zaltor.conf" (INI) in the program folder. The installation provides the
// key phrase, passwords, accounts and addresses there; nothing of it is built into the program.
//
//   [secao]
//   chave=valor        ; or # starts a comment line
//
// Section and key names ignore letter case; values are taken as they stand (UTF-8), without the
// blanks around them.
#include <map>
#include <optional>
#include <string>

// Parsed settings: "secao/chave" (lower case) -> value.
using Configuracao = std::map<std::string, std::string>;
Configuracao parseConfiguracao(const std::string& text);

// Folder of the binary this code is linked into (the program, or a companion library beside it),
// with a trailing "/".
std::string pastaDoModulo();

// Path of the settings file: $ZALTOR_CONF when set (tests, the demo run), else pastaDoModulo() +
// "zaltor.conf".
std::string arquivoConfiguracao();

// The value of secao/chave from the settings file; nothing when the file or the key is missing.
// The file is read on every call (settings are few and read rarely).
std::optional<std::string> LerConfiguracao(const std::string& secao, const std::string& chave);
