#pragma once
// A console reporter that also remembers each benchmark's real time per iteration, so a
// benchmark binary can print the ratio between our code and its reference at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints "ratio ours / reference = r" and, with a goal, " (goal g)"; bench/run collects these
  // lines. Returns the ratio (0 when either is missing).
  double printRatio(const std::string& ours, const std::string& reference, double goal = 0) const {
    const auto a = times_.find(ours), b = times_.find(reference);
    if (a == times_.end() || b == times_.end() || b->second <= 0) return 0;
    const double ratio = a->second / b->second;
    if (goal > 0)
      std::printf("ratio %s / %s = %.2f (goal %.2f)\n", ours.c_str(), reference.c_str(), ratio, goal);
    else
      std::printf("ratio %s / %s = %.2f\n", ours.c_str(), reference.c_str(), ratio);
    return ratio;
  }

 private:
  std::map<std::string, double> times_;
};
