#pragma once
#include <chrono>

namespace zv::realtime {

// Seconds on the steady clock, which is the same for every process on the machine
// (the load generator compares send and receive times across processes).
struct MonotonicClock {
  double Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
};

}  // namespace zv::realtime
