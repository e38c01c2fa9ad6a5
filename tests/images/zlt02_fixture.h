#pragma once
// Points the companion-library loader at the program folder of this build, where zlt02.so lands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/companion_library.h"

class ComPastaPrograma : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* pasta = std::getenv("ZALTOR_PROGRAM_DIR");
    ASSERT_NE(pasta, nullptr) << "ZALTOR_PROGRAM_DIR is not set";
    pasta_ = pasta;
    DefinirPastaBibliotecasCompanheiras(pasta_);
  }
  void TearDown() override { DefinirPastaBibliotecasCompanheiras(""); }

  std::string pasta_;
};
