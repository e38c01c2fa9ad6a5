#pragma once
// Unpacking a zip archive into a folder, for the mass packages and the updater.
#include <string>

// Extracts every entry of Arquivo into Pasta with its stored name, replacing files of the same
// name. Entries with absolute names, ".." parts or links refuse the archive; a refused or damaged
// archive changes nothing in Pasta. Errors (zip::ZipError) go to the caller.
void DescompactarZIP(const std::string& Arquivo, const std::string& Pasta);
