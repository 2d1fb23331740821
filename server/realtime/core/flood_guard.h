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
    // Relaying costs per record and recipient: a client writes its character and a few
    // devices at 20 Hz, the master its bots and the ball as well.
    double recordsPerSecond = 1200;
    double recordBurst = 2400;
  };

  explicit FloodGuard(const Limits& limits, double now)
      : limits_(limits), messages_(limits.messageBurst), bytes_(limits.byteBurst), records_(limits.recordBurst),
        last_(now), lastRecords_(now) {}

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

  // Stream records on top of the message itself.
  bool AllowRecords(size_t count, double now) {
    double dt = std::max(0.0, now - lastRecords_);
    lastRecords_ = now;
    records_ = std::min(limits_.recordBurst, records_ + dt * limits_.recordsPerSecond);
    if (records_ < double(count)) return false;
    records_ -= double(count);
    return true;
  }

 private:
  Limits limits_;
  double messages_;
  double bytes_;
  double records_;
  double last_;
  double lastRecords_;
};

}  // namespace zv::realtime
