#include "foundation/estacao_local.h"

#include <QString>
#include <map>
#include <mutex>

#include "foundation/zaltor_conf.h"

namespace {

std::string aparado(const std::string& texto) { return QString::fromStdString(texto).trimmed().toStdString(); }

}  // namespace

std::string NomeEstacaoConfigurado() {
  // The name is asked for with nearly every statement; the file is read once for each path.
  static std::mutex trava;
  static std::map<std::string, std::string> lidos;
  const std::string arquivo = arquivoConfiguracao();
  std::lock_guard lock(trava);
  auto [item, novo] = lidos.try_emplace(arquivo);
  if (novo) {
    const QString nome = QString::fromStdString(aparado(LerConfiguracao("estacao", "nome").value_or("")));
    item->second = nome.toUpper().left(15).toStdString();
  }
  return item->second;
}

std::string EnderecoEscutaEstacao() { return aparado(LerConfiguracao("estacao", "endereco").value_or("")); }
