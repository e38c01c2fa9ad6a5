/*
 * Queries the configuration on each call; a missing setting becomes empty text.
 */
#include "shell/endereco_produto.h"

#include "foundation/zaltor_conf.h"

std::string EnderecoProduto() { return LerConfiguracao("produto", "endereco_web").value_or(""); }
