#pragma once
// The app's one source of chance for game rules (bot weapons, portal exits): seeded once
// per app, so a headless run with a seed plays the same way again.
#include <cstdint>
#include <random>

#include "platform/core/app.h"

namespace zv::game {

class GameRandom : public AppService {
 public:
  explicit GameRandom(App&) {}
  static GameRandom& Instance() { return App::Current()->Service<GameRandom>(); }
  void Seed(uint32_t seed) { engine.seed(seed); }
  // Uniform in [lo, hi], both included.
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine); }
  float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }

  std::mt19937 engine{0x5eedu};
};

}  // namespace zv::game
