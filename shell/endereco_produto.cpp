#include "endereco_produto.h"

#include "zaltor_conf.h"

std::string EnderecoProduto() { return LerConfiguracao("produto", "endereco_web").value_or(""); }
