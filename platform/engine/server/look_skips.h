#pragma once
// How many of a channel's next brief looks for the peer's bytes are skipped. A look that finds
// nothing skips the next one when it is a lone miss, and twice as many for each further miss in a
// row, up to kMost; a look that finds bytes halves the run the next miss will skip.
namespace engine::server {

class LookSkips {
 public:
  static constexpr int kMost = 32;

  // True when the look about to run is skipped; the skip is counted.
  bool skipThisLook() {
    if (skipped_ == 0) return false;
    --skipped_;
    return true;
  }
  void lookFoundNothing() {
    skipped_ = afterAMiss_;
    afterAMiss_ = afterAMiss_ * 2 < kMost ? afterAMiss_ * 2 : kMost;
  }
  void lookFoundBytes() { afterAMiss_ = afterAMiss_ / 2 > 1 ? afterAMiss_ / 2 : 1; }

 private:
  int skipped_ = 0;
  int afterAMiss_ = 1;
};

}  // namespace engine::server
