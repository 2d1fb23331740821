#pragma once
// The app's one source of random choices. Seeded from the app's options, so a test or a
// headless run with a given seed makes the same choices every time.
#include <cstdint>
#include <cmath>
#include <random>

#include "platform/core/app.h"

namespace zv {

class Random : public AppService {
 public:
  explicit Random(App& app);

  void Reseed(uint32_t seed) { engine_.seed(seed); }
  // An int in [min, max) (max itself never comes); min when the range is empty.
  int Range(int min, int max);
  // A float in [min, max].
  float Range(float min, float max);
  // A float in [0, 1].
  float Value() { return Range(0.f, 1.f); }
  std::mt19937& engine() { return engine_; }

 private:
  std::mt19937 engine_;
};

}  // namespace zv
