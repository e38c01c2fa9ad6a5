/*
 * Chooses the data folder from the system code and language, and normalises the slashes at a
 * path's end so that pieces can be joined by plain concatenation.
 */
#include "foundation/pasta_dados.h"

#include <QString>

bool SistemaSemPermissoes(std::uint8_t VersaoWindows) {
  return VersaoWindows == 1 || VersaoWindows == 2 || VersaoWindows == 3 || VersaoWindows == 5;
}

// Stripping first folds repeated slashes: "/a//" becomes "/a", then "/a/". The root already is its
// own slash and gets no second one.
std::string ComBarraFinal(const std::string& Pasta) {
  std::string pasta = SemBarraFinal(Pasta);
  if (pasta != "/") pasta += '/';
  return pasta;
}

std::string SemBarraFinal(std::string Pasta) {
  while (Pasta.size() > 1 && Pasta.back() == '/') Pasta.pop_back();
  return Pasta;
}

std::string PastaDadosPadrao(std::uint8_t VersaoWindows, const std::string& DiretorioExe, const std::string& AllUsers,
                             const std::string& Idioma) {
  if (SistemaSemPermissoes(VersaoWindows)) return ComBarraFinal(DiretorioExe);
  const bool ingles = QString::fromStdString(Idioma).toUpper().contains(QStringLiteral("ENGLISH"));
  return ComBarraFinal(AllUsers) + (ingles ? "Application Data/Zaltor/" : "Dados de Aplicativos/Zaltor/");
}
