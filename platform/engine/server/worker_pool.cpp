/*
 * Runs posted jobs on threads that are started on demand, up to a maximum, and kept for later
 * jobs. post queues a job and wakes a thread, which takes it in run; mutex_ guards the queue, the
 * threads and the idle count. After stop, post refuses jobs.
 */
#include "worker_pool.h"

#include <new>
#include <system_error>

namespace engine::server {

WorkerPool::WorkerPool(int maxThreads) : maxThreads_(maxThreads > 0 ? maxThreads : 1) {}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::post(std::function<void()> job, bool mayWait) {
  std::unique_lock lock(mutex_);
  if (stopping_) return false;
  // Queued jobs already claim idle threads: with one idle and one job queued, another thread is
  // needed.
  const bool waiting = static_cast<int>(jobs_.size()) >= idle_;
  if (waiting && static_cast<int>(threads_.size()) < maxThreads_) {
    try {
      threads_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
      // Without a new thread, the job is queued only if it may wait and some thread exists to take
      // it.
      if (!mayWait || threads_.empty()) return false;
    } catch (const std::bad_alloc&) {
      if (!mayWait || threads_.empty()) return false;
    }
  }
  jobs_.push_back(std::move(job));
  lock.unlock();
  wake_.notify_one();
  return true;
}

void WorkerPool::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (stopping_) return;
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {
      // A job reports its own failures; whatever escapes it must not end the program.
    }
    job = nullptr;  // what the job holds goes before the thread waits again
    lock.lock();
  }
}

void WorkerPool::stop() {
  std::deque<std::function<void()>> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
    // Joining happens outside the lock, which the threads need to leave their wait.
    threads.swap(threads_);
  }
  wake_.notify_all();
  dropped.clear();
  for (auto& t : threads)
    if (t.joinable()) t.join();
}

bool WorkerPool::jobsWaiting() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(jobs_.size()) > idle_;
}

int WorkerPool::threads() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(threads_.size());
}

}  // namespace engine::server
