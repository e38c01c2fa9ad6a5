#pragma once
// The folder of this test program, where the build places zlt02.so as it does beside the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/companion_library.h"
#include "foundation/companion_zlt02.h"

class ComPastaPrograma : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(pasta_) / kArquivoZlt02))
        << kArquivoZlt02 << " is not beside the test program in " << pasta_;
  }

  const std::string pasta_ = PastaBibliotecasCompanheiras();
};
