#pragma once
// The rooms' draws (bot names and tables, bot steering, weather, delays) from the app's one
// random source, with both ends of a range included as the lobby's tables read.
#include <cstdint>
#include <random>

#include "platform/core/app.h"
#include "platform/core/random.h"

namespace zv::game {

class GameRandom : public AppService {
 public:
  explicit GameRandom(App& app) : app_(app) {}
  void Seed(uint32_t seed) { app_.Service<Random>().Reseed(seed); }
  int Range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine()); }
  float Range(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine()); }

  // The source of the app being stepped.
  static GameRandom& Current() { return App::Current()->Service<GameRandom>(); }

 private:
  std::mt19937& engine() { return app_.Service<Random>().engine(); }
  App& app_;
};

}  // namespace zv::game
