#include "platform/engine/server/look_skips.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::server::LookSkips;

// Runs the looks of `story` ('-' a look that finds nothing, '+' one that finds bytes) and answers
// how many looks each miss then skipped, counted by asking until a look runs again.
std::string skipsAfterEachMiss(const std::string& story) {
  LookSkips skips;
  std::string out;
  for (char look : story) {
    if (look == '+') {
      skips.lookFoundBytes();
      continue;
    }
    skips.lookFoundNothing();
    int skipped = 0;
    while (skips.skipThisLook()) ++skipped;
    out += (out.empty() ? "" : " ") + std::to_string(skipped);
  }
  return out;
}

TEST(LookSkips, ALoneMissSkipsOneLookAndMissesInARowSkipEverLongerRunsUpToTheMost) {
  const struct {
    const char* story;
    const char* skips;
  } cases[] = {
      {"-", "1"},
      {"-+-", "1 1"},    // found bytes in between: a lone miss again
      {"---", "1 2 4"},  // misses in a row, as on a busy machine
      {"--------", "1 2 4 8 16 32 32 32"},
      {"------+-", "1 2 4 8 16 32 16"},  // one look that found bytes halves the next run
      {"------++++++-", "1 2 4 8 16 32 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(skipsAfterEachMiss(c.story), c.skips) << c.story;
}

TEST(LookSkips, NothingIsSkippedBeforeTheFirstMiss) {
  LookSkips skips;
  EXPECT_FALSE(skips.skipThisLook());
  skips.lookFoundBytes();
  EXPECT_FALSE(skips.skipThisLook());
}

}  // namespace
