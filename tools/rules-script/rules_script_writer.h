#pragma once
// The installation side of the rules script "script.zlt": a plain SQL file, one statement per
// line, becomes the file the station runs at start, every line enciphered whole with CryptString
// under the key phrase.
//
// Input rules: a line whose first non-blank characters are "--" is a comment and is left out; a
// blank line stays an empty line (the station skips it but counts it); every other line is one
// statement, taken without the blanks around it. Lines 1 and 2 of the result must be the two
// statements that provide the parameter row. The result's lines end in CR LF.
#include <string>

std::string CifrarScriptRegras(const std::string& TextoSQL, const std::string& Frase);
