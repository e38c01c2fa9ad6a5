#pragma once
// The program folder: where the program file, its settings, its companion libraries and the
// contract templates stand. Set once at start-up.
#include <string>

inline std::string gloDiretorioExe;  // folder of the program file, with its trailing "/"
