#pragma once
// Conversion between the program's UTF-8 text and the Windows-1252 bytes that stored files,
// the cipher and the peers depend on. Every one of the 256 bytes has a code point (the five
// bytes Windows-1252 leaves undefined map to U+0081, U+008D, U+008F, U+0090 and U+009D), so any
// byte string survives a round trip.
#include <string>
#include <string_view>

// Characters that Windows-1252 cannot hold become '?'; malformed UTF-8 bytes do too.
std::string utf8ToWindows1252(std::string_view utf8);
std::string windows1252ToUtf8(std::string_view bytes);
