#pragma once
// Log lines of a server (refused connections and the like), limited per interval: the first
// lines of an interval are written in full, the rest only counted, and one summary line gives the
// count once the interval is over. A flood of refused connections cannot fill the disk.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

namespace login_guard {

class RefusalLog {
 public:
  using Clock = std::chrono::steady_clock;

  // The summary line from the count of lines not written and the seconds they span.
  using Summary = std::function<std::string(long long count, long long seconds)>;

  // Without a summary of its own, the summary line is worded in English.
  RefusalLog(std::function<void(const std::string&)> write, std::chrono::milliseconds interval, int linesPerInterval,
             Summary summary = {});

  void refused(const std::string& line, Clock::time_point now = Clock::now());
  // Writes the summary of an interval that is over (call it now and then).
  void tick(Clock::time_point now = Clock::now());
  // Writes the summary of what was counted so far (the server stops).
  void flush();

 private:
  void summarise(Clock::time_point now);

  std::function<void(const std::string&)> write_;
  Summary summary_;
  const std::chrono::milliseconds interval_;
  const int linesPerInterval_;
  std::mutex mutex_;
  Clock::time_point start_{};
  int written_ = 0;
  long long suppressed_ = 0;
};

}  // namespace login_guard
