#include "foundation/pasta_dados.h"

#include <QString>

bool SistemaSemPermissoes(std::uint8_t VersaoWindows) {
  return VersaoWindows == 1 || VersaoWindows == 2 || VersaoWindows == 3 || VersaoWindows == 5;
}

std::string ComBarraFinal(const std::string& Pasta) {
  std::string pasta = Pasta;
  while (pasta.size() > 1 && pasta.back() == '/') pasta.pop_back();
  if (pasta != "/") pasta += '/';
  return pasta;
}

std::string PastaDadosPadrao(std::uint8_t VersaoWindows, const std::string& DiretorioExe, const std::string& AllUsers,
                             const std::string& Idioma) {
  if (SistemaSemPermissoes(VersaoWindows)) return ComBarraFinal(DiretorioExe);
  const bool ingles = QString::fromStdString(Idioma).toUpper().contains(QStringLiteral("ENGLISH"));
  return ComBarraFinal(AllUsers) + (ingles ? "Application Data/Zaltor/" : "Dados de Aplicativos/Zaltor/");
}
