/*
 * Waits one interval before the first run and again after each run ends, so a slow function delays
 * the next round and never overlaps itself.
 */
#include "web/core/periodic_task.h"

#include <spdlog/spdlog.h>

namespace zv::web {

PeriodicTask::PeriodicTask(std::string name, std::chrono::milliseconds interval, std::function<void()> fn)
    : name_(std::move(name)), interval_(interval), fn_(std::move(fn)) {
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, interval_, [this] { return stop_; })) {
      // Releases the mutex so the destructor can set stop_ during a run; its join still waits for
      // that run.
      lock.unlock();
      try {
        fn_();
      } catch (const std::exception& e) {
        spdlog::error("{}: {}", name_, e.what());
      }
      lock.lock();
    }
  });
}

PeriodicTask::~PeriodicTask() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

}  // namespace zv::web
