#pragma once
// Wide (wchar_t) texts, as the companion libraries take and answer them, to and from the
// program's UTF-8 text.
#include <string>

std::wstring paraTextoLargo(const std::string& utf8);
// A null pointer gives an empty text.
std::string deTextoLargo(const wchar_t* texto);
// A heap copy (malloc) of the text as a null-terminated wide text, for an export's answer that the
// caller frees; nullptr when memory runs out.
wchar_t* copiaLargaNoHeap(const std::string& utf8);
