// The built program as a process: a second start hands the activation to the running instance and
// ends at once; the end of the user's session ends it at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "shell/instancia_unica.h"
#include "shell/prjZaltorQZ.h"
#include "tests/support/temp_dir.h"

TEST(Programa, SecondStartWakesTheRunningInstanceAndEnds) {
  TempDir dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  // The running instance of this user: its socket in the user's runtime folder.
  InstanciaUnica primeira(QString::fromStdString(dir.file("TfrmZaltorQZ")));
  ASSERT_TRUE(primeira.Iniciar());
  int ativacoes = 0;
  QObject::connect(&primeira, &InstanciaUnica::AtivacaoSolicitada, [&] { ++ativacoes; });

  QProcess segunda;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(dir.path().string()));
  // Were it to run the start-up, it would find no settings and create its folders here.
  ambiente.insert(QStringLiteral("ZALTOR_CONF"), QString::fromStdString(dir.file("nao-existe.conf")));
  ambiente.insert(QStringLiteral("TEMP"), QString::fromStdString(dir.file("temp")));
  ambiente.insert(QStringLiteral("ALLUSERSPROFILE"), QString::fromStdString(dir.file("dados")));
  segunda.setProcessEnvironment(ambiente);
  segunda.start(QString::fromUtf8(std::getenv("ZALTOR_PROGRAM_DIR")) + QStringLiteral("/Zaltor"), {});
  ASSERT_TRUE(segunda.waitForStarted(10000));

  QElapsedTimer relogio;
  relogio.start();
  while ((segunda.state() != QProcess::NotRunning || ativacoes == 0) && relogio.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  ASSERT_EQ(segunda.state(), QProcess::NotRunning);
  EXPECT_EQ(segunda.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(segunda.exitCode(), 0);
  EXPECT_EQ(ativacoes, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("temp")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("dados")));
}

TEST(Programa, EndOfTheSessionEndsTheProgramAtOnce) {
  const pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    EncerrarComASessao();
    ::raise(SIGTERM);
    ::_exit(3);  // not reached
  }
  int estado = 0;
  ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_EQ(WEXITSTATUS(estado), 0);
}

// The libraries of rarely used features (the web client, the print server's client, PDF pages and
// forms, spreadsheets) and what they pull in are opened on first use: a start of the program, before its first
// window, loads none of them. The system's loader lists what a start would load.
TEST(Programa, StartsWithoutTheLibrariesOfRarelyUsedFeatures) {
  QProcess lista;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
  lista.setProcessEnvironment(ambiente);
  lista.start(QString::fromUtf8(std::getenv("ZALTOR_PROGRAM_DIR")) + QStringLiteral("/Zaltor"), {});
  ASSERT_TRUE(lista.waitForFinished(30000));
  const QString carregadas = QString::fromUtf8(lista.readAllStandardOutput());
  ASSERT_TRUE(carregadas.contains(QStringLiteral("libQt6Widgets.so"))) << carregadas.toStdString();
  for (const char* biblioteca :
       {"libcurl.so", "libcups.so", "libqpdf.so", "libpoppler.so", "libgnutls.so", "libxlsxwriter.so"})
    EXPECT_FALSE(carregadas.contains(QString::fromUtf8(biblioteca))) << biblioteca;
}
