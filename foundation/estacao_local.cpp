#include "foundation/estacao_local.h"

#include <QString>
#include <map>
#include <mutex>

#include "foundation/texto.h"
#include "foundation/zaltor_conf.h"

std::string NomeEstacaoConfigurado() {
  // The name is asked for with nearly every statement; the file is read once for each path.
  static std::mutex trava;
  static std::map<std::string, std::string> lidos;
  const std::string arquivo = arquivoConfiguracao();
  std::lock_guard lock(trava);
  auto [item, novo] = lidos.try_emplace(arquivo);
  if (novo) {
    const QString nome = QString::fromStdString(ApararUnicode(LerConfiguracao("estacao", "nome").value_or("")));
    item->second = nome.toUpper().left(15).toStdString();
  }
  return item->second;
}

std::string EnderecoEscutaEstacao() { return ApararUnicode(LerConfiguracao("estacao", "endereco").value_or("")); }
