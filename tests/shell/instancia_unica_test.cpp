// One program per user: the second start finds the first on its local socket, asks it to come
// forward and ends without creating a main form.
#include "shell/instancia_unica.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/ui/code_button.h"
#include "shell/prjZaltorQZ.h"
#include "shell/solicitar_login.h"
#include "shell/untZaltor.h"
#include "tests/shell/cancelar_logins.h"
#include "tests/support/temp_dir.h"
#include "workflow/operador.h"

namespace {

// Lets events run until the condition holds or two seconds pass.
bool esperar(const std::function<bool()>& condicao) {
  QElapsedTimer relogio;
  relogio.start();
  while (!condicao() && relogio.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return condicao();
}

}  // namespace

TEST(InstanciaUnica, SecondStartAsksTheFirstToComeForward) {
  TempDir dir;
  const QString nome = QString::fromStdString(dir.file("TfrmZaltorQZ"));
  InstanciaUnica primeira(nome);
  ASSERT_TRUE(primeira.Iniciar());
  int ativacoes = 0;
  QObject::connect(&primeira, &InstanciaUnica::AtivacaoSolicitada, [&] { ++ativacoes; });

  InstanciaUnica segunda(nome);
  EXPECT_FALSE(segunda.Iniciar());
  EXPECT_TRUE(esperar([&] { return ativacoes == 1; }));

  InstanciaUnica terceira(nome);
  EXPECT_FALSE(terceira.Iniciar());
  EXPECT_TRUE(esperar([&] { return ativacoes == 2; }));
}

TEST(InstanciaUnica, AStartWaitsWhileAnotherStartLooksAndListens) {
  TempDir dir;
  const std::string nome = dir.file("TfrmZaltorQZ");
  // Another start holds the lock beside the socket while it looks for an instance.
  const int outra = ::open((nome + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(outra, 0);
  ASSERT_EQ(::flock(outra, LOCK_EX), 0);
  std::atomic<bool> terminou{false};
  bool primeira = false;
  std::thread inicio([&] {
    InstanciaUnica instancia(QString::fromStdString(nome));
    primeira = instancia.Iniciar();
    terminou = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(terminou);
  ::close(outra);  // that start is done
  inicio.join();
  EXPECT_TRUE(primeira);
}

TEST(InstanciaUnica, SocketLeftByAnInstanceThatDiedIsTakenOver) {
  TempDir dir;
  const std::string nome = dir.file("TfrmZaltorQZ");
  writeFileBytes(nome, "");  // nobody answers on it
  InstanciaUnica instancia(QString::fromStdString(nome));
  EXPECT_TRUE(instancia.Iniciar());
  InstanciaUnica outra(QString::fromStdString(nome));
  EXPECT_FALSE(outra.Iniciar());
}

TEST(InstanciaUnica, NameIsPerUser) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    EXPECT_EQ(NomeInstanciaUnica(), QString::fromLocal8Bit(runtime) + QStringLiteral("/TfrmZaltorQZ"));
  } else {
    EXPECT_TRUE(NomeInstanciaUnica().endsWith(QStringLiteral("/TfrmZaltorQZ-%1").arg(::getuid())));
  }
}

TEST(InstanciaUnica, SecondProgramEndsWithoutAMainForm) {
  TempDir dir;
  const QString nome = QString::fromStdString(dir.file("TfrmZaltorQZ"));
  InstanciaUnica primeira(nome);
  ASSERT_TRUE(primeira.Iniciar());
  int ativacoes = 0;
  QObject::connect(&primeira, &InstanciaUnica::AtivacaoSolicitada, [&] { ++ativacoes; });

  InstanciaUnica segunda(nome);
  auto* aplicacao = qobject_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_NE(aplicacao, nullptr);
  EXPECT_EQ(ExecutarZaltor(*aplicacao, &segunda), 0);
  EXPECT_EQ(frmZaltorQZ, nullptr);
  EXPECT_TRUE(esperar([&] { return ativacoes == 1; }));
}

// The first instance asks for the login when nobody is logged in; a cancelled login leaves the
// window hidden.
TEST(InstanciaUnica, ActivationAsksForTheLogin) {
  TfrmZaltorQZ form;
  gloLogado = false;
  const CancelarLogins logins;
  form.AtivacaoSolicitada();
  EXPECT_EQ(logins.Cancelados(), 1);
  EXPECT_FALSE(gloLogado);
  EXPECT_FALSE(form.isVisible());
}
