#pragma once
// The product's web address, the link of the system's notices (toasts): an installation setting,
// [produto] endereco_web in zaltor.conf. Empty when the installation gives none (the notice then
// has no link).
#include <string>

std::string EnderecoProduto();
