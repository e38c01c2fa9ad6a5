#pragma once
// Helpers of the transfer report's PDF tests: a package with many accesses added to the fixture,
// and the text of a PDF's pages read back with poppler's pdftotext.
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <string>

#include "rel_transfer_fixture.h"

// Package 20, the oldest, with 30 accesses 3100000000 to 3100000029.
inline void IncluirPacoteGrande(BancoTeste& banco, const std::function<std::string(const std::string&)>& alterar) {
  (void)banco;
  ASSERT_EQ(alterar("INSERT INTO tab_pacotes(pac_id, pac_owner, pac_status, pac_tipo, pac_data_dig, pac_usuario, "
                    "pac_cpfcnpj, pac_tentativas) VALUES(20, 'PC', 0, 'H', '2011-03-01 10:00:00', 'eva', "
                    "'98765432100', 0)"),
            "True");
  for (int i = 0; i < 30; ++i) {
    char numero[16];
    std::snprintf(numero, sizeof numero, "31000000%02d", i);
    ASSERT_EQ(alterar(std::string("INSERT INTO tab_acessos(pac_id, ace_acesso) VALUES(20, '") + numero + "')"), "True");
  }
}

// The text of pages first to last (0: to the end) of a PDF, in its layout.
inline std::string TextoPdf(const std::string& caminho, int primeira = 1, int ultima = 0) {
  QStringList args{"-layout", "-f", QString::number(primeira)};
  if (ultima > 0) args << "-l" << QString::number(ultima);
  args << QString::fromStdString(caminho) << "-";
  QProcess p;
  p.start("pdftotext", args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).toStdString();
}

// The line of text that holds what.
inline std::string LinhaCom(const std::string& texto, const std::string& what) {
  const auto pos = texto.find(what);
  if (pos == std::string::npos) return {};
  const auto ini = texto.rfind('\n', pos);
  const auto fim = texto.find('\n', pos);
  return texto.substr(ini == std::string::npos ? 0 : ini + 1,
                      fim == std::string::npos ? std::string::npos : fim - ini - 1);
}
