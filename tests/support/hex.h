/*
 * Turns each byte into two hex digits and each digit pair back into a byte.
 */
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

// Lower-case hex of a byte string, and back.
inline std::string toHex(std::string_view bytes) {
  std::string out;
  char buf[3];
  // Unsigned, so byte 0x80 prints as "80" rather than sign-extended.
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

inline std::string fromHex(std::string_view hex) {
  std::string out;
  // An odd last digit is dropped: "abc" gives one byte, 0xab.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}
