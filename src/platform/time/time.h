#pragma once
#include <cstdint>

namespace zv {

// The app's clock, advanced only by App::Step: game code never reads the wall clock.
// Times are kept in integer nanoseconds so that fixed steps and waits add up exactly.
class Time {
 public:
  static constexpr double kFixedDeltaTime = 0.02;
  static constexpr int64_t kFixedStepNs = 20'000'000;
  // A frame longer than this (a hitch, a debugger stop) is played as this long, so the
  // fixed steps of one frame stay bounded.
  static constexpr double kMaximumDeltaTime = 1.0 / 3.0;
  // Weight of the newest frame in smoothDeltaTime.
  static constexpr double kSmoothing = 0.2;

  float deltaTime() const { return inFixedStep_ ? static_cast<float>(kFixedDeltaTime) : static_cast<float>(deltaNs_ * 1e-9); }
  float unscaledDeltaTime() const { return static_cast<float>(unscaledDeltaNs_ * 1e-9); }
  float fixedDeltaTime() const { return static_cast<float>(kFixedDeltaTime); }
  float smoothDeltaTime() const { return static_cast<float>(smoothDelta_); }
  double time() const { return (inFixedStep_ ? fixedTimeNs_ : timeNs_) * 1e-9; }
  double fixedTime() const { return fixedTimeNs_ * 1e-9; }
  double unscaledTime() const { return unscaledNs_ * 1e-9; }
  double realtimeSinceStartup() const { return unscaledTime(); }
  uint64_t frameCount() const { return frameCount_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float s) { timeScale_ = s < 0.f ? 0.f : s; }
  bool inFixedStep() const { return inFixedStep_; }

  int64_t timeNs() const { return timeNs_; }
  int64_t unscaledNs() const { return unscaledNs_; }

  // Starts a frame of `dt` seconds; returns how many fixed steps it holds.
  int BeginFrame(double dt);
  void BeginFixedStep() { inFixedStep_ = true; }
  void EndFixedStep();

 private:
  int64_t deltaNs_ = 0;
  int64_t unscaledDeltaNs_ = 0;
  int64_t timeNs_ = 0;
  int64_t unscaledNs_ = 0;
  int64_t fixedTimeNs_ = 0;
  int64_t accumulatorNs_ = 0;
  double smoothDelta_ = 0.0;
  uint64_t frameCount_ = 0;
  float timeScale_ = 1.f;
  bool inFixedStep_ = false;
};

}  // namespace zv
