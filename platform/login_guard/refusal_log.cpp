/*
 * Passes lines to a writer until the interval's quota is used up, then only counts them. Intervals
 * are not timed in the background: a new line, a tick or a flush closes them. The writer and
 * summary callbacks run under the mutex, so they must not call back into this object.
 */
#include "platform/login_guard/refusal_log.h"

namespace login_guard {

RefusalLog::RefusalLog(std::function<void(const std::string&)> write, std::chrono::milliseconds interval,
                       int linesPerInterval, Summary summary)
    : write_(std::move(write)),
      summary_(std::move(summary)),
      interval_(interval.count() > 0 ? interval : std::chrono::milliseconds(1)),
      linesPerInterval_(linesPerInterval > 0 ? linesPerInterval : 1) {}

// Expects the mutex held. It always opens a new interval at `now`, but writes only if something
// was suppressed: with a quota of 2, five lines yield a summary counting 3.
void RefusalLog::summarise(Clock::time_point now) {
  if (suppressed_ > 0) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - start_).count();
    if (summary_)
      write_(summary_(suppressed_, seconds));
    else
      write_(std::to_string(suppressed_) + " ocorrências a mais nos últimos " + std::to_string(seconds) +
             " s não foram registradas uma a uma");
  }
  suppressed_ = 0;
  written_ = 0;
  start_ = now;
}

void RefusalLog::refused(const std::string& line, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (now - start_ >= interval_) summarise(now);
  if (written_ < linesPerInterval_) {
    ++written_;
    write_(line);
  } else {
    ++suppressed_;
  }
}

void RefusalLog::tick(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (suppressed_ > 0 && now - start_ >= interval_) summarise(now);
}

void RefusalLog::flush() {
  std::lock_guard lock(mutex_);
  summarise(Clock::now());
}

}  // namespace login_guard
