#include "contract/comandos_plano.h"

#include <QRegularExpression>
#include <QString>

bool ComandoPlanoPermitido(const std::string& Comando) {
  // Outside the quoted literals: no second statement, no comment, no sub-query.
  std::string fora;
  bool aspas = false;
  for (char c : Comando) {
    if (c == '\'') {
      aspas = !aspas;
      fora += ' ';
      continue;
    }
    if (!aspas) fora += c;
  }
  if (aspas) return false;
  QString texto = QString::fromStdString(fora).trimmed();
  if (texto.endsWith(QLatin1Char(';'))) texto.chop(1);
  if (texto.contains(QLatin1Char(';')) || texto.contains(QLatin1String("--")) || texto.contains(QLatin1String("/*")))
    return false;
  static const QRegularExpression forma(
      QStringLiteral("^(INSERT\\s+INTO\\s+tab_plano_contrato\\b|UPDATE\\s+tab_plano_contrato\\s+SET\\b|"
                     "DELETE\\s+FROM\\s+tab_plano_contrato\\b)"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression subconsulta(QStringLiteral("\\bSELECT\\b"), QRegularExpression::CaseInsensitiveOption);
  return forma.match(texto).hasMatch() && !subconsulta.match(texto).hasMatch();
}

std::vector<std::string> ComandosPlano(const std::string& Resposta, std::string& Descartado) {
  std::vector<std::string> r;
  Descartado.clear();
  if (Resposta.rfind("ok:", 0) != 0) return r;
  std::size_t inicio = 3;
  while (inicio < Resposta.size()) {
    const auto fim = Resposta.find('|', inicio);
    if (fim == std::string::npos) {
      Descartado = Resposta.substr(inicio);
      break;
    }
    r.push_back(Resposta.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return r;
}
