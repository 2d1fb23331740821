/*
 * Advances the clock by one frame and cuts the scaled time into whole fixed steps, carrying the
 * rest over to the next frame.
 */
#include "platform/time/time.h"

#include <algorithm>
#include <cmath>

namespace zv {

int Time::BeginFrame(double dt) {
  // Written as a negation so that NaN is caught too.
  if (!(dt >= 0.0) || !std::isfinite(dt)) dt = 0.0;
  int64_t raw = static_cast<int64_t>(std::llround(dt * 1e9));
  unscaledDeltaNs_ = std::min<int64_t>(raw, static_cast<int64_t>(kMaximumDeltaTime * 1e9));
  unscaledNs_ += raw;
  deltaNs_ = static_cast<int64_t>(std::llround(unscaledDeltaNs_ * static_cast<double>(timeScale_)));
  timeNs_ += deltaNs_;
  ++frameCount_;
  double d = deltaNs_ * 1e-9;
  smoothDelta_ = frameCount_ == 1 ? d : smoothDelta_ + (d - smoothDelta_) * kSmoothing;
  accumulatorNs_ += deltaNs_;
  // At scale 1 a 50 ms frame gives 2 steps and leaves 10 ms for the next frame.
  int steps = static_cast<int>(accumulatorNs_ / kFixedStepNs);
  accumulatorNs_ -= static_cast<int64_t>(steps) * kFixedStepNs;
  return steps;
}

// Fixed time moves on after the step, so time() within a step reads its start.
void Time::EndFixedStep() {
  fixedTimeNs_ += kFixedStepNs;
  inFixedStep_ = false;
}

}  // namespace zv
