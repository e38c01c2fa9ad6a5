/*
 * Picks a device, scan mode or feeder source by comparing names as text. SelectDevice compares
 * whole names or their beginnings, while the other choices look for known words anywhere in a
 * value, ignoring case, mostly through FirstWith.
 */
#include "platform/imaging/scanner_rules.h"

#include <algorithm>
#include <cctype>

namespace imaging {
namespace {

std::string Lower(std::string s) {
  // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
  // above 127 can be as plain char.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Only the text is lowered, so `word` must be given in lower case.
bool Contains(const std::string& text, const char* word) { return Lower(text).find(word) != std::string::npos; }

// The first value that contains one of the words, trying the words in order.
std::optional<std::string> FirstWith(const std::vector<std::string>& values, std::initializer_list<const char*> words) {
  // The order of words outranks the order of values: among "Halftone" and "Lineart", black and
  // white gets "Lineart" although it comes second.
  for (const char* word : words)
    for (const auto& v : values)
      if (Contains(v, word)) return v;
  return std::nullopt;
}

}  // namespace

std::optional<size_t> SelectDevice(const std::vector<std::string>& names, const std::string& wanted) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == wanted) return i;
  const std::string w = Lower(wanted);
  // A name shorter than the wanted one stays whole and cannot match; "Scan:1" selects "scan:12".
  for (size_t i = 0; i < names.size(); ++i)
    if (Lower(names[i].substr(0, wanted.size())) == w) return i;
  return std::nullopt;
}

std::optional<std::string> MatchMode(const std::vector<std::string>& modes, PixelType type) {
  switch (type) {
    case PixelType::Color:
      return FirstWith(modes, {"color", "colour", "rgb"});
    case PixelType::Gray:
      return FirstWith(modes, {"gray", "grey"});
    case PixelType::BlackAndWhite:
      return FirstWith(modes, {"lineart", "line art", "binary", "black", "mono", "halftone"});
  }
  return std::nullopt;
}

std::optional<std::string> MatchFeederSource(const std::vector<std::string>& sources, bool duplex, bool* isDuplex) {
  *isDuplex = false;
  if (duplex) {
    if (auto both = FirstWith(sources, {"duplex", "both", "double"})) {
      *isDuplex = true;
      return both;
    }
  }
  // A feeder that scans the front (or simply "ADF"); sources naming the back alone are left out.
  for (const char* word : {"adf", "feeder", "automatic document", "adf front"})
    for (const auto& v : sources)
      if (Contains(v, word) && !Contains(v, "back") && !Contains(v, "duplex")) return v;
  // Last resort when each source naming "adf" or "feeder" also names the back or duplex: a device
  // offering just "ADF Duplex" still gets its feeder.
  return FirstWith(sources, {"adf", "feeder"});
}

bool NamesDuplex(const std::string& value) { return Contains(value, "duplex") || Contains(value, "both"); }

}  // namespace imaging
