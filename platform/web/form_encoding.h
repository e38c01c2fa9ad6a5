#pragma once
// Encoding of values inside form bodies ("name=value&name=value").
#include <string>
#include <string_view>

namespace web {

// Percent-encodes every byte except the unreserved letters, digits and "-._~", so that a value
// can never add or end a field. Works on bytes: callers pass the Windows-1252 form of a text.
std::string percentEncode(std::string_view bytes);

// The reverse, as form decoders read it: "%XX" becomes the byte, "+" a blank; a "%" not followed
// by two hex digits stays as it is.
std::string percentDecode(std::string_view text);

}  // namespace web
