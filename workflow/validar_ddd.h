#pragma once
// The area-code check of a phone line against the area codes the carrier allows.
#include <string>

// True when listaDDD is empty or holds the number's first two characters anywhere in its text
// (a plain substring test, so a list "111" admits the code 11). An empty number is admitted only
// by an empty list.
bool ValidarDDD(const std::string& numero, const std::string& listaDDD);
