#pragma once
#include <algorithm>
#include <cstddef>

namespace zv::realtime {

// Token buckets on one peer's messages and bytes; a message over either is dropped.
class FloodGuard {
 public:
  struct Limits {
    // A client flushes 60 times a second; a frame may carry a handful of calls.
    double messagesPerSecond = 300;
    double messageBurst = 600;
    double bytesPerSecond = 256 * 1024;
    double byteBurst = 512 * 1024;
  };

  explicit FloodGuard(const Limits& limits, double now)
      : limits_(limits), messages_(limits.messageBurst), bytes_(limits.byteBurst), last_(now) {}

  bool Allow(size_t size, double now) {
    double dt = std::max(0.0, now - last_);
    last_ = now;
    messages_ = std::min(limits_.messageBurst, messages_ + dt * limits_.messagesPerSecond);
    bytes_ = std::min(limits_.byteBurst, bytes_ + dt * limits_.bytesPerSecond);
    if (messages_ < 1.0 || bytes_ < double(size)) return false;
    messages_ -= 1.0;
    bytes_ -= double(size);
    return true;
  }

 private:
  Limits limits_;
  double messages_;
  double bytes_;
  double last_;
};

}  // namespace zv::realtime
