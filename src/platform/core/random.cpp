/*
 * Seeds one engine from the app's options, or from the system when that seed is zero, and draws
 * integers and floats from it.
 */
#include "platform/core/random.h"

namespace zv {

Random::Random(App& app) {
  uint32_t seed = app.options().seed;
  if (seed == 0) seed = std::random_device{}();
  engine_.seed(seed);
}

int Random::Range(int min, int max) {
  if (max <= min) return min;
  // The distribution includes its upper end, hence max - 1.
  return std::uniform_int_distribution<int>(min, max - 1)(engine_);
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  return std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1.f))(engine_);
}

}  // namespace zv
