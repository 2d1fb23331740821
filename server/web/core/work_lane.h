#pragma once
// A few threads taking jobs from a queue with a bound: a burst of one kind of work waits
// in its own lane, and past the bound it is refused at once instead of delaying the rest.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zv::web {

class WorkLane {
 public:
  // `niceness` above 0 gives the lane's threads the cores only when others leave them.
  WorkLane(std::string name, size_t threads, size_t maxQueued, int niceness = 0);
  ~WorkLane();
  WorkLane(const WorkLane&) = delete;
  WorkLane& operator=(const WorkLane&) = delete;
  // False when `maxQueued` jobs already wait; the job is then dropped.
  bool TryPost(std::function<void()> job);
  // Jobs that are running finish; queued ones never start. Idempotent.
  void Stop();
  size_t queued() const;
  bool full() const { return queued() >= maxQueued_; }
  const std::string& name() const { return name_; }

 private:
  void Work(int niceness);

  std::string name_;
  size_t maxQueued_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zv::web
