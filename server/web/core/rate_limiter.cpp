#include "web/core/rate_limiter.h"

#include <algorithm>

namespace zv::web {

bool RateLimiter::Allow(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // A new key starts with a full bucket; an existing one keeps its tokens.
  auto [it, added] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& b = it->second;
  const double elapsed = std::chrono::duration<double>(now - b.at).count();
  b.tokens = std::min(burst_, b.tokens + std::max(0.0, elapsed) * perSecond_);
  b.at = now;
  const bool allowed = b.tokens >= 1.0;
  if (allowed) b.tokens -= 1.0;
  if (added && buckets_.size() >= dropAt_) DropFullBuckets(now);
  return allowed;
}

void RateLimiter::Refund(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(key);
  if (it != buckets_.end()) it->second.tokens = std::min(burst_, it->second.tokens + 1.0);
}

// A full bucket is the same as none: forgetting it bounds the memory of many addresses.
void RateLimiter::DropFullBuckets(Clock::time_point now) {
  for (auto it = buckets_.begin(); it != buckets_.end();) {
    const double elapsed = std::chrono::duration<double>(now - it->second.at).count();
    if (it->second.tokens + elapsed * perSecond_ >= burst_) {
      it = buckets_.erase(it);
    } else {
      ++it;
    }
  }
  // Doubling keeps full scans rare: 3000 remaining buckets put the next one at 6000.
  dropAt_ = std::max<size_t>(4096, buckets_.size() * 2);
}

}  // namespace zv::web
