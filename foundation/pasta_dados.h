#pragma once
// Where a station keeps its data: the rule the main program and the updater share.
#include <cstdint>
#include <string>

// The data folder: the program folder on the oldest systems (codes 1, 2, 3 and 5), otherwise
// below AllUsers, "Application Data/Zaltor/" when the system's language is English, else
// "Dados de Aplicativos/Zaltor/". Folders end in "/".
std::string PastaDadosPadrao(std::uint8_t VersaoWindows, const std::string& DiretorioExe, const std::string& AllUsers,
                             const std::string& Idioma);

// The oldest systems, where there are no access rights to change.
bool SistemaSemPermissoes(std::uint8_t VersaoWindows);

// A folder path with exactly one "/" at its end.
std::string ComBarraFinal(const std::string& Pasta);
// A folder path without the "/" at its end (the root "/" stays as it is).
std::string SemBarraFinal(std::string Pasta);
