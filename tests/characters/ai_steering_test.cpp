// The bot's steering rules on a fixed scene: where the bot, the ball and the goal it
// attacks stand, how fast it moves and where it faces.
#include <gtest/gtest.h>

#include "characters/ai_controller.h"
#include "platform/core/app.h"
#include "rooms/game_random.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

constexpr float kStep = 0.02f;

class Steering : public ::testing::Test {
 protected:
  Steering() { app.Service<GameRandom>().Seed(3); }
  App app{test_support::QuietApp()};
  AppScope scope{app};
  AIController bot;  // the rules alone, without a body
  // Attacking red's goal at -z; the bot faces -z.
  const Vec3 goal{0.f, 1.f, -94.f};
  const Vec3 facing{0.f, 0.f, -1.f};
  // Facing +z the goal is behind: never lined up.
  const Vec3 away{0.f, 0.f, 1.f};

  void Run(float seconds, float speed, const Vec3& pos, const Vec3& face, const Vec3& ball) {
    for (float t = 0.f; t < seconds - kStep / 2; t += kStep) bot.Steer(kStep, speed, pos, face, ball, goal);
  }
};

TEST_F(Steering, StillForFiveSecondsTurnsToRoamingInANewDirection) {
  const Vec3 pos{20.f, 1.f, 0.f};
  const Vec3 ball{20.f, 1.f, 10.f};  // near, so no far-ball timer runs
  bot.isBallTarget = false;
  bot.move = vec3::zero;
  int steps = 0;
  do {
    bot.Steer(kStep, 0.5f, pos, away, ball, goal);
    ++steps;
  } while (bot.stuckTimer > 0.f && steps < 400);
  EXPECT_NEAR(steps * kStep, 5.f, 1.5f * kStep);
  EXPECT_FALSE(bot.isBallTarget) << "chasing was set, and the timer flipped it at once";
  EXPECT_EQ(bot.timer, 0.f);
  EXPECT_NEAR(Magnitude(bot.move), 1.f, 1e-4f) << "a new roaming direction";
}

TEST_F(Steering, MovingResetsTheStuckTimer) {
  Run(3.f, 0.5f, {20.f, 1.f, 0.f}, facing, {20.f, 1.f, 10.f});
  EXPECT_GT(bot.stuckTimer, 2.9f);
  bot.Steer(kStep, 2.f, {20.f, 1.f, 0.f}, facing, {20.f, 1.f, 10.f}, goal);
  EXPECT_EQ(bot.stuckTimer, 0.f);
}

TEST_F(Steering, LinedUpBehindTheBallPushesAndFlipsOnceTheLineIsLost) {
  const Vec3 pos{0.f, 1.f, 20.f};
  const Vec3 ball{0.f, 1.f, 10.f};
  bot.isBallTarget = false;
  Run(2.f, 8.f, pos, facing, ball);
  EXPECT_NEAR(bot.move.z, -1.f, 1e-4f);
  EXPECT_EQ(bot.timer, AIController::kSwitchSeconds);
  EXPECT_FALSE(bot.isBallTarget) << "the push does not change the target";
  // The ball rolls off the line: the next step flips the target at once.
  bot.Steer(kStep, 8.f, pos, facing, {80.f, 1.f, 10.f}, goal);
  EXPECT_TRUE(bot.isBallTarget);
  EXPECT_EQ(bot.timer, 0.f);
  EXPECT_NEAR(Dot(bot.move, Normalized(Vec3(80.f, 0.f, -10.f))), 1.f, 1e-4f) << "and chases it";
}

TEST_F(Steering, FacingAwayFromTheGoalIsNotLinedUp) {
  bot.isBallTarget = true;
  bot.Steer(kStep, 8.f, {0.f, 1.f, 20.f}, {0.f, 0.f, 1.f}, {0.f, 1.f, 10.f}, goal);
  EXPECT_LT(bot.timer, AIController::kSwitchSeconds);
  EXPECT_NEAR(bot.move.z, -1.f, 1e-4f) << "chasing: straight at the ball";
}

TEST_F(Steering, NearTheBallItDodgesTwiceThenRoams) {
  const Vec3 pos{0.f, 1.f, 0.f};
  const Vec3 ball{5.f, 1.f, 5.f};
  bot.isBallTarget = true;
  std::vector<float> requests;
  float near = 0.f;
  for (int i = 0; i < 300 && bot.isBallTarget; ++i) {
    bot.Steer(kStep, 8.f, pos, away, ball, goal);
    if (bot.inputW == 1.f) requests.push_back(bot.closeToTargetTimer);
    near = bot.closeToTargetTimer;
  }
  ASSERT_FALSE(requests.empty());
  // Requests fall in (1, 1.1] and (4.9, 5]: two separate dodges.
  int windows = 1;
  for (size_t i = 1; i < requests.size(); ++i) windows += requests[i] - requests[i - 1] > 2 * kStep;
  EXPECT_EQ(windows, 2);
  for (float t : requests) EXPECT_TRUE((t > 1.f && t <= 1.1f) || (t > 4.9f && t <= 5.f)) << t;
  EXPECT_FALSE(bot.isBallTarget) << "after 5 s near the ball it roams";
  EXPECT_EQ(bot.timer, AIController::kSwitchSeconds);
  EXPECT_EQ(bot.closeToTargetTimer, 0.f);
  (void)near;
}

TEST_F(Steering, RoamingFarFromTheBallForASecondTurnsToChasing) {
  const Vec3 pos{0.f, 1.f, 0.f};
  const Vec3 ball{0.f, 1.f, 40.f};
  bot.isBallTarget = false;
  int steps = 0;
  while (bot.timer < AIController::kSwitchSeconds && steps < 100) {
    bot.Steer(kStep, 8.f, pos, away, ball, goal);
    ++steps;
  }
  EXPECT_NEAR(steps * kStep, 1.f, 1.5f * kStep);
  EXPECT_FALSE(bot.isBallTarget);
  bot.Steer(kStep, 8.f, pos, away, ball, goal);
  EXPECT_TRUE(bot.isBallTarget);
  EXPECT_NEAR(bot.move.z, 1.f, 1e-4f);
}

TEST_F(Steering, TenSecondsWithoutAnEventFlipTheTarget) {
  const Vec3 pos{0.f, 1.f, 0.f};
  const Vec3 ball{0.f, 1.f, 20.f};  // between 15 and 30: no near or far timer runs
  bot.isBallTarget = true;
  int steps = 0;
  while (bot.isBallTarget && steps < 600) {
    bot.Steer(kStep, 8.f, pos, away, ball, goal);
    ++steps;
  }
  EXPECT_NEAR(steps * kStep, 10.f, 1.5f * kStep);
  // The roaming direction points away from a random point of the pitch.
  EXPECT_NEAR(Magnitude(bot.move), 1.f, 1e-4f);
}

}  // namespace
}  // namespace zv::game
