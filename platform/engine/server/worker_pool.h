#pragma once
// A bounded set of threads that run jobs. Threads are started as jobs need them, up to the
// maximum, and then kept for the next jobs; a thread that cannot be started costs that job
// only, never the caller.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::server {

class WorkerPool {
 public:
  explicit WorkerPool(int maxThreads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs the job on an idle thread, else on a new one while fewer than the maximum run, else on
  // the first that comes free. When a new thread was needed and could not be started, the job
  // waits for a running thread if mayWait and one exists; otherwise it is dropped and the
  // answer is false.
  bool post(std::function<void()> job, bool mayWait);
  // Takes no more jobs, drops those still waiting and waits for the running ones to end.
  void stop();

  int threads() const;
  // True while a job waits for a thread.
  bool jobsWaiting() const;

 private:
  void run();

  const int maxThreads_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  int idle_ = 0;
  bool stopping_ = false;
};

}  // namespace engine::server
