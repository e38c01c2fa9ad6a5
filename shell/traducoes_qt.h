#pragma once
// Qt's own windows (the file, print and colour dialogs, the standard buttons) speak the program's
// language: Brazilian Portuguese, from the translations the system installs with Qt.
class QCoreApplication;

// Installs Qt's Brazilian Portuguese translations into the application; false (and a line on the
// standard error) when the system has none, in which case those windows stay in English.
bool CarregarTraducoesQt(QCoreApplication& Aplicacao);
