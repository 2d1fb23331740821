#pragma once
// Connections are opened on demand up to a limit; a borrower waits for a free one.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zv::web {

template <class Conn>
class ConnectionPool {
 public:
  using Factory = std::function<std::unique_ptr<Conn>()>;
  ConnectionPool(size_t limit, Factory factory) : limit_(limit ? limit : 1), factory_(std::move(factory)) {}

  std::unique_ptr<Conn> Acquire() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return c;
      }
      if (open_ < limit_) {
        ++open_;
        lock.unlock();
        try {
          return factory_();
        } catch (...) {
          std::lock_guard relock(mutex_);
          --open_;
          freed_.notify_one();
          throw;
        }
      }
      freed_.wait(lock);
    }
  }
  // A broken connection is passed as null and frees its place.
  void Release(std::unique_ptr<Conn> c) {
    std::lock_guard lock(mutex_);
    if (c) {
      idle_.push_back(std::move(c));
    } else {
      --open_;
    }
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  size_t limit_;
  size_t open_ = 0;
  Factory factory_;
  std::vector<std::unique_ptr<Conn>> idle_;
};

}  // namespace zv::web
