// The bot's steering thresholds, each tried just inside and just outside its figure:
// near the ball under 15 m, far from it at 30 m, lined up above 0.9 and stuck under 2 m/s.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "characters/ai_controller.h"
#include "platform/core/app.h"
#include "rooms/game_random.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

constexpr float kStep = 0.02f;
const Vec3 kGoal{0.f, 1.f, -94.f};
const Vec3 kOwnGoal{0.f, 1.f, 94.f};
const Vec3 kAway{0.f, 0.f, 1.f};  // facing its own goal: never lined up

class Thresholds : public ::testing::Test {
 protected:
  Thresholds() { app.Service<GameRandom>().Seed(5); }
  App app{test_support::QuietApp()};
  AppScope scope{app};
  std::unique_ptr<AIController> fresh = std::make_unique<AIController>();
  // A bot that has not steered yet.
  AIController& Fresh() {
    fresh = std::make_unique<AIController>();
    return *fresh;
  }

  void Step(float speed, const Vec3& pos, const Vec3& facing, const Vec3& ball) {
    SteerInput in;
    in.dt = kStep;
    in.bodySpeed = speed;
    in.position = pos;
    in.facing = facing;
    in.ball = ball;
    in.goalpost = kGoal;
    in.ownGoal = kOwnGoal;
    fresh->Steer(in);
  }
};

// A facing turned off the line to the goal (-z) by the angle whose cosine is `c`.
Vec3 Off(float c) { return {std::sqrt(1.f - c * c), 0.f, -c}; }

TEST_F(Thresholds, EachFigureJustInsideAndJustOutside) {
  using Sign = bool (*)(const AIController&);
  const Sign nearOrFar = [](const AIController& b) { return b.closeToTargetTimer > 0.f; };
  // Lined up, the push holds the switch timer at its end; otherwise it counts on.
  const Sign linedUp = [](const AIController& b) { return b.timer == AIController::kSwitchSeconds; };
  const Sign stuck = [](const AIController& b) { return b.stuckTimer > 0.f; };
  struct Case {
    const char* name;
    bool chasing;
    float speed;
    Vec3 pos, facing, ball;
    Sign sign;
    bool expected;
  };
  const Vec3 o{0.f, 1.f, 0.f};
  const Case cases[] = {
      {"chasing, ball 14.8 m: near", true, 8.f, o, kAway, o + Vec3{14.8f, 0.f, 0.f}, nearOrFar, true},
      {"chasing, ball 12.5 m: near", true, 8.f, o, kAway, o + Vec3{12.5f, 0.f, 0.f}, nearOrFar, true},
      {"chasing, ball 15.2 m: not near", true, 8.f, o, kAway, o + Vec3{15.2f, 0.f, 0.f}, nearOrFar, false},
      {"roaming, ball 29.8 m: not far", false, 8.f, o, kAway, o + Vec3{0.f, 0.f, 29.8f}, nearOrFar, false},
      {"roaming, ball 30.2 m: far", false, 8.f, o, kAway, o + Vec3{0.f, 0.f, 30.2f}, nearOrFar, true},
      {"roaming, ball 33 m: far", false, 8.f, o, kAway, o + Vec3{0.f, 0.f, 33.f}, nearOrFar, true},
      {"facing 0.95 of the line: lined up", false, 8.f, {0.f, 1.f, 20.f}, Off(0.95f), {0.f, 1.f, 10.f}, linedUp, true},
      {"facing 0.88 of the line: not", false, 8.f, {0.f, 1.f, 20.f}, Off(0.88f), {0.f, 1.f, 10.f}, linedUp, false},
      {"facing 0.85 of the line: not", false, 8.f, {0.f, 1.f, 20.f}, Off(0.85f), {0.f, 1.f, 10.f}, linedUp, false},
      {"1.9 m/s: stuck", false, 1.9f, {20.f, 1.f, 0.f}, kAway, {20.f, 1.f, 20.f}, stuck, true},
      {"1.5 m/s: stuck", false, 1.5f, {20.f, 1.f, 0.f}, kAway, {20.f, 1.f, 20.f}, stuck, true},
      {"2.1 m/s: moving", false, 2.1f, {20.f, 1.f, 0.f}, kAway, {20.f, 1.f, 20.f}, stuck, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AIController& bot = Fresh();
    bot.isBallTarget = c.chasing;
    bot.move = Vec3{1.f, 0.f, 0.f};
    Step(c.speed, c.pos, c.facing, c.ball);
    EXPECT_EQ(c.sign(bot), c.expected);
  }
}

}  // namespace
}  // namespace zv::game
