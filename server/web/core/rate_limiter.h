#pragma once
// Token buckets per key (a client address): `burst` events at once, refilled at `burst`
// per `period`. In memory, per server: it guards this process's hashing and database.
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zv::web {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  RateLimiter(double burst, std::chrono::seconds period) : burst_(burst), perSecond_(burst / period.count()) {}
  // Takes one token for `key`; false when it has none left.
  bool Allow(const std::string& key, Clock::time_point now = Clock::now());
  // Gives back the token of an event that turned out not to count.
  void Refund(const std::string& key);

 private:
  struct Bucket {
    double tokens;
    Clock::time_point at;
  };
  void DropFullBuckets(Clock::time_point now);

  std::mutex mutex_;
  double burst_, perSecond_;
  std::unordered_map<std::string, Bucket> buckets_;
  size_t dropAt_ = 4096;
};

}  // namespace zv::web
