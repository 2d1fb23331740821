#include "web/core/work_lane.h"

#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zv::web {

WorkLane::WorkLane(std::string name, size_t threads, size_t maxQueued, int niceness)
    : name_(std::move(name)), maxQueued_(maxQueued ? maxQueued : 1) {
  for (size_t i = 0; i < (threads ? threads : 1); ++i) threads_.emplace_back([this, niceness] { Work(niceness); });
}

WorkLane::~WorkLane() { Stop(); }

bool WorkLane::TryPost(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || jobs_.size() >= maxQueued_) return false;
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
  return true;
}

void WorkLane::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
    jobs_.clear();
  }
  ready_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

size_t WorkLane::queued() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

void WorkLane::Work(int niceness) {
  // Linux gives each thread its own nice value.
  if (niceness > 0 && setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), niceness) != 0) {
    spdlog::warn("{}: cannot lower the threads' priority", name_);
  }
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (const std::exception& e) {
      spdlog::error("{} job failed: {}", name_, e.what());
    } catch (...) {
      spdlog::error("{} job failed", name_);
    }
  }
}

}  // namespace zv::web
