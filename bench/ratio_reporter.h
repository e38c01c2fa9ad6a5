#pragma once
// A console reporter that also remembers each benchmark's real time per iteration, so a
// benchmark binary can print the ratio between our code and its reference at the end.
//
// The machines the benchmarks run on are often shared: a build or another benchmark running at
// the same time slows whatever runs during it. compareInterleaved therefore runs our side and the
// reference one after the other, several rounds, and takes the median of the rounds' ratios, so
// that a load that comes and goes moves both sides of each round alike.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal: escape codes in a log would hide the ratio lines from bench/run.
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  // The machine's description once, not before every round.
  bool ReportContext(const Context& context) override {
    if (contextShown_) return true;
    contextShown_ = true;
    return ConsoleReporter::ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // A run that failed has no time: a ratio is never made from a stale one.
      if (run.error_occurred)
        times_.erase(run.benchmark_name());
      else
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The last time a benchmark took (in its own unit), 0 when it did not run.
  double time(const std::string& name) const {
    const auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second;
  }

  // Prints "ratio ours / reference = r (goal g)"; bench/run collects these lines. Returns the
  // ratio (0 when either is missing).
  double printRatio(const std::string& ours, const std::string& reference, double goal) const {
    const double a = time(ours), b = time(reference);
    if (a <= 0 || b <= 0) return 0;
    std::printf("ratio %s / %s = %.2f (goal %.2f)\n", ours.c_str(), reference.c_str(), a / b, goal);
    return a / b;
  }

  // Runs `ours` and `reference` (full benchmark names) alternately, `rounds` times each, and
  // prints the median of the rounds' ratios beside the goal, with the lowest and highest round.
  double compareInterleaved(const std::string& ours, const std::string& reference, double goal,
                            int rounds = RoundsFromEnvironment()) {
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
      const double a = run(ours), b = run(reference);
      if (a > 0 && b > 0) ratios.push_back(a / b);
    }
    return printMedian(ours, reference, goal, ratios);
  }

  // Runs exactly the benchmark of that full name once; its time (0 when it did not run).
  double run(const std::string& name) {
    times_.erase(name);
    benchmark::RunSpecifiedBenchmarks(this, exactly(name));
    return time(name);
  }

  // Prints the median of ratios measured elsewhere, in the same form.
  static double printMedian(const std::string& ours, const std::string& reference, double goal,
                            std::vector<double> ratios) {
    if (ratios.empty()) {
      std::printf("no ratio %s / %s: a side did not run\n", ours.c_str(), reference.c_str());
      return 0;
    }
    std::sort(ratios.begin(), ratios.end());
    const std::size_t n = ratios.size();
    const double median = Percentile(ratios, 50);
    std::printf("ratio %s / %s = %.2f (goal %.2f) median of %zu interleaved rounds, %.2f to %.2f, load %.1f\n",
                ours.c_str(), reference.c_str(), median, goal, n, ratios.front(), ratios.back(), LoadAverage());
    return median;
  }

  // The p-th percentile (0 to 100) of the values, between the two nearest ones; 0 when empty.
  static double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double at = std::clamp(p, 0.0, 100.0) / 100 * double(values.size() - 1);
    const std::size_t below = std::size_t(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - double(below));
  }

  // The machine's load average of the last minute: a figure measured beside a busy machine says so.
  static double LoadAverage() {
    double load[3] = {};
    return ::getloadavg(load, 3) > 0 ? load[0] : 0;
  }

  // BENCH_ROUNDS in the environment, else 5.
  static int RoundsFromEnvironment() {
    const char* text = std::getenv("BENCH_ROUNDS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 5;
  }

 private:
  // A filter that selects exactly the benchmark of that name.
  static std::string exactly(const std::string& name) {
    std::string pattern = "^";
    for (char c : name) {
      if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
      pattern += c;
    }
    return pattern + "$";
  }

  std::map<std::string, double> times_;
  bool contextShown_ = false;
};
