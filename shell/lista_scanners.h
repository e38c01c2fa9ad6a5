#pragma once
// The scanners the configuration dialog offers. The scanner layer supplies them; until a source is
// installed the station knows none and the dialog offers only "Nenhum (Rede)".
#include <functional>
#include <string>
#include <vector>

// Names of the scanners this station can use, in the order the scanner layer lists them.
std::vector<std::string> ListarScanersEstacao();

// Who lists them: the scanner layer installs its own function here; nullptr restores the empty
// list.
using FonteScanners = std::function<std::vector<std::string>()>;
void DefinirFonteScanners(FonteScanners fonte);
bool FonteScannersInstalada();

// Installs the station's scanner layer (ListarScaners) as the source of the list.
void InstalarListaScanners();
