// A library of the system opened on first use: its functions as its header types them, and a
// clear reason when the library or one of its functions is missing.
#include "platform/os/system_library.h"

#include <gtest/gtest.h>
#include <zlib.h>

TEST(SystemLibrary, GivesTheFunctionsOfALibraryOpenedByName) {
  os::SystemLibrary library("libz.so.1");
  const auto version = library.function<decltype(&::zlibVersion)>("zlibVersion");
  ASSERT_TRUE(library.ok()) << library.error();
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version(), ZLIB_VERSION);
}

namespace {

#define ZLIB_FUNCTIONS(F) F(zlibVersion) F(crc32)
ZALTOR_SYSTEM_LIBRARY(Zlib, zlib, "libz.so.1", ZLIB_FUNCTIONS)
#define MISSING_FUNCTIONS(F) F(zlibVersion)
ZALTOR_SYSTEM_LIBRARY(Missing, missing, "libzaltor-nao-existe.so.1", MISSING_FUNCTIONS)

}  // namespace

TEST(SystemLibrary, ATableOfFunctionsIsOpenedOnceWithItsReason) {
  ASSERT_EQ(zlib().error, "");
  EXPECT_STREQ(zlib().zlibVersion(), ZLIB_VERSION);
  const unsigned char abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(zlib().crc32(0, abc, 3), 0x352441c2u);
  EXPECT_EQ(&zlib(), &zlib());
  EXPECT_EQ(missing().zlibVersion, nullptr);
  EXPECT_EQ(missing().error.rfind("the library libzaltor-nao-existe.so.1 cannot be loaded", 0), 0u) << missing().error;
}

TEST(SystemLibrary, SaysWhichLibraryOrFunctionIsMissing) {
  os::SystemLibrary missing("libzaltor-nao-existe.so.1");
  EXPECT_EQ(missing.function<void (*)()>("qualquer"), nullptr);
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("the library libzaltor-nao-existe.so.1 cannot be loaded", 0), 0u) << missing.error();

  os::SystemLibrary zlib("libz.so.1");
  EXPECT_EQ(zlib.function<void (*)()>("funcao_que_nao_existe"), nullptr);
  EXPECT_EQ(zlib.error(), "the library libz.so.1 has no function funcao_que_nao_existe");
  // A later function found does not hide the first one missing.
  EXPECT_NE(zlib.function<decltype(&::zlibVersion)>("zlibVersion"), nullptr);
  EXPECT_FALSE(zlib.ok());
}

TEST(SystemLibrary, TakesANameNeverAPath) {
  for (const char* name : {"", "./libz.so.1", "/usr/lib/x86_64-linux-gnu/libz.so.1"}) {
    os::SystemLibrary library(name);
    EXPECT_FALSE(library.ok()) << name;
    EXPECT_EQ(library.function<decltype(&::zlibVersion)>("zlibVersion"), nullptr) << name;
  }
}
