/*
 * Runs the calling test in two processes told apart by an environment variable. The first copies
 * the program and the named files to a temporary folder, starts the copy filtered to this one test
 * and turns its outcome into expectations. The copy reaches the same call, recognises its folder
 * and carries on with the test body.
 */
#include "tests/support/pasta_propria.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <cstdlib>
#include <filesystem>

#include "platform/os/program_path.h"
#include "tests/support/temp_dir.h"

namespace {

// Names the copy's folder in the copy's environment: a program in that folder is the copy.
constexpr const char* kPastaDaCopia = "ZALTOR_TESTE_PASTA_PROPRIA";
constexpr int kLimiteMs = 240000;

}  // namespace

bool NaPastaPropria(const std::vector<std::string>& Levar) {
  namespace fs = std::filesystem;
  // The variable alone is not enough, since programs started by the copy inherit it; the program's
  // folder must match too.
  if (const char* pasta = std::getenv(kPastaDaCopia); pasta != nullptr && os::ProgramFolder() == pasta) return true;

  const ::testing::TestInfo* teste = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string nome = std::string(teste->test_suite_name()) + "." + teste->name();
  const fs::path original = os::ProgramPath();
  const TempDir pasta;
  // The copy compares this path as text with its own folder, so symbolic links are resolved first.
  const fs::path destino = fs::canonical(pasta.path());
  const fs::path copia = destino / original.filename();
  fs::copy_file(original, copia);
  for (const std::string& arquivo : Levar) fs::copy_file(original.parent_path() / arquivo, destino / arquivo);

  QProcess filho;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(kPastaDaCopia, QString::fromStdString(destino.string()));
  filho.setProcessEnvironment(ambiente);
  filho.setProcessChannelMode(QProcess::MergedChannels);
  filho.start(QString::fromStdString(copia.string()), {QString::fromStdString("--gtest_filter=" + nome)});
  const bool terminou = filho.waitForFinished(kLimiteMs);
  if (!terminou) {
    filho.kill();
    filho.waitForFinished();
  }
  const std::string saida = QString::fromLocal8Bit(filho.readAll()).toStdString();
  EXPECT_TRUE(terminou) << nome << " did not end in its own folder within " << kLimiteMs / 1000 << " s\n" << saida;
  EXPECT_EQ(filho.exitStatus(), QProcess::NormalExit) << saida;
  EXPECT_EQ(filho.exitCode(), 0) << saida;
  // Exit code 0 also comes from a run where the test was skipped or no test matched, so the
  // summary must show one passed.
  EXPECT_NE(saida.find("[  PASSED  ] 1 test"), std::string::npos) << saida;
  return false;
}
