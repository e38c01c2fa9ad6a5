#pragma once
// Choices made from what a device offers: which device a configured name selects, which scan mode
// gives a kind of image, which source is the feeder.
#include <optional>
#include <string>
#include <vector>

#include "platform/imaging/scan_types.h"

namespace imaging {

// The index of the device a configured name selects: an exact match first; otherwise the first
// device whose name, cut to the length of the configured name, equals it ignoring case.
std::optional<size_t> SelectDevice(const std::vector<std::string>& names, const std::string& wanted);

// The scan mode that gives a kind of image, among the modes a device offers; empty when none does.
// Black and white takes a line-art or binary mode, then halftone.
std::optional<std::string> MatchMode(const std::vector<std::string>& modes, PixelType type);

// The feeder among a device's sources: for duplex a source that names both sides, else a source
// that names a feeder. `isDuplex` tells which kind was found.
std::optional<std::string> MatchFeederSource(const std::vector<std::string>& sources, bool duplex, bool* isDuplex);

// Whether a value of a feeder-mode option means both sides.
bool NamesDuplex(const std::string& value);

}  // namespace imaging
