#pragma once
// What the next customer does not need in the work folder. When the wizard starts over for the
// next customer, the last customer's files go: the pages of the request, the contract's script and
// page images, the sheets of a mass scan that were never packed, and the folders of packages that
// no longer wait for a send from there.
#include <functional>
#include <string>
#include <vector>

// Removes from Pasta (the work folder, ending with "/"), and answers the names removed:
// - every folder "dmp_" + anything (a mass scan's sheets);
// - with ComPaginas, the page files (document code, "-", page number, ".", extension),
//   "contrato.sql" and the contract's page images "Contrato*.jpg";
// - every folder named by a package number for which Manter answers false.
// Nothing else is touched: a resend's or a contract upload's file, the files being made by an
// unpack or an encryption, anything of another name.
std::vector<std::string> LimparPastaTrabalho(const std::string& Pasta, bool ComPaginas,
                                             const std::function<bool(const std::string& PacId)>& Manter);

// The wizard's restart: LimparPastaTrabalho of gloDiretorioTemp. The folder of a package that is
// queued, being sent or built and waiting (status 1 or 2) stays; a scan server keeps its page
// files (its scan jobs write them for the client stations at any moment). Failures are logged.
void LimparPastaTrabalhoCliente();
