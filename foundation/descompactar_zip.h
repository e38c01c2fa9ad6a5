#pragma once
// Unpacking a zip archive into a folder, for the mass packages and the updater.
#include <string>

// Extracts every entry of Arquivo into Pasta with its stored name, replacing files of the same
// name. Entries with absolute names, ".." parts or links refuse the archive, and so does one that
// would unpack to more than the limits of zip::ExtractLimits or the free space of Pasta's file
// system; a refused, damaged or failed archive changes nothing in Pasta. Errors (zip::ZipError,
// with the reason) go to the caller.
void DescompactarZIP(const std::string& Arquivo, const std::string& Pasta);
