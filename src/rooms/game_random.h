#pragma once
// The app's one random source for game draws (bot names and tables, bot steering,
// weather, delays), so that a seeded run plays the same way twice.
#include <cstdint>
#include <random>

#include "platform/core/app.h"

namespace zv::game {

class GameRandom : public AppService {
 public:
  explicit GameRandom(App&) : rng_(std::random_device{}()) {}
  void Seed(uint32_t seed) { rng_.seed(seed); }
  // Inclusive at both ends.
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }

  // The source of the app being stepped.
  static GameRandom& Current() { return App::Current()->Service<GameRandom>(); }

 private:
  std::mt19937 rng_;
};

}  // namespace zv::game
