/*
 * Finds Qt's Brazilian Portuguese texts in the directory Qt reports and installs them for the
 * whole application.
 */
#include "shell/traducoes_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <iostream>

bool CarregarTraducoesQt(QCoreApplication& Aplicacao) {
  const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // The application is its parent and frees it; Qt keeps only a pointer to an installed
  // translator, so it must outlive this call.
  auto* traducao = new QTranslator(&Aplicacao);
  // "qtbase" holds the texts of Qt's dialogs and standard buttons.
  if (!traducao->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                      pasta) ||
      !QCoreApplication::installTranslator(traducao)) {
    delete traducao;
    std::cerr << "Zaltor: traduções do Qt em português não encontradas em " << pasta.toStdString() << std::endl;
    return false;
  }
  return true;
}
