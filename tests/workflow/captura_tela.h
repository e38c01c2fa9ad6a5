#pragma once
// Saves a picture of a window as a test artefact: <build folder>/screenshots/<name>.png.
#include <QDir>
#include <QWidget>
#include <cstdlib>
#include <string>

inline std::string SalvarCapturaTela(QWidget* janela, const std::string& nome) {
  const char* programa = std::getenv("ZALTOR_PROGRAM_DIR");
  const QString pasta =
      QDir(QString::fromUtf8(programa ? programa : ".")).absoluteFilePath(QStringLiteral("../screenshots"));
  QDir().mkpath(pasta);
  const QString arquivo = QDir(pasta).absoluteFilePath(QString::fromStdString(nome) + QStringLiteral(".png"));
  return janela->grab().save(arquivo) ? arquivo.toStdString() : std::string();
}
