#include "foundation/windows1252.h"

#include <gtest/gtest.h>

TEST(Windows1252, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(utf8ToWindows1252(windows1252ToUtf8(all)), all);
}

TEST(Windows1252, KnownCharacters) {
  struct Case {
    std::string utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"José", "Jos\xE9"},  {"Não", "N\xE3o"},    {"§:", "\xA7:"},  // the server marker of the updater's argument
      {"–", "\x96"},                                                // en dash
      {"€", "\x80"},        {"\xC2\x81", "\x81"},                   // an undefined byte keeps its own code point
      {"ção", "\xE7\xE3o"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8ToWindows1252(c.utf8), c.bytes) << c.utf8;
    EXPECT_EQ(windows1252ToUtf8(c.bytes), c.utf8) << c.utf8;
  }
}

TEST(Windows1252, UnmappableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(utf8ToWindows1252("a\xE4\xB8\x80z"), "a?z");  // a CJK character
  EXPECT_EQ(utf8ToWindows1252("a\xFFz"), "a?z");          // not UTF-8 at all
  EXPECT_EQ(utf8ToWindows1252("a\xC3"), "a?");            // cut sequence
}
