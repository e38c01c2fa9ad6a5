// Test entry point shared by every test executable: one QApplication (offscreen unless the
// environment says otherwise) so widget tests can run, then GoogleTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "foundation/ui/janela_dialogo.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("ZALTOR_PROGRAM_DIR", ZALTOR_PROGRAM_DIR_DEFAULT, 0);
  setenv("ZALTOR_SOURCE_DIR", ZALTOR_SOURCE_DIR_DEFAULT, 0);
  QApplication app(argc, argv);
  InstalarJanelaDialogo();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
