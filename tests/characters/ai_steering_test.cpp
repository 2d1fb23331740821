// The bot's steering rules on a fixed scene: where the bot, the ball and the goal it
// attacks stand, how fast it moves and where it faces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "characters/ai_controller.h"
#include "match/field/game_scene_layout.h"
#include "match/field/player_id.h"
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
  const Vec3 ownGoal{0.f, 1.f, 94.f};  // blue's, which the bot defends

  void Step(float speed, const Vec3& pos, const Vec3& face, const Vec3& ball, bool teammateLeads = false) {
    SteerInput in;
    in.dt = kStep;
    in.bodySpeed = speed;
    in.position = pos;
    in.facing = face;
    in.ball = ball;
    in.goalpost = goal;
    in.ownGoal = ownGoal;
    in.teammateLeads = teammateLeads;
    bot.Steer(in);
  }
  void Run(float seconds, float speed, const Vec3& pos, const Vec3& face, const Vec3& ball) {
    for (float t = 0.f; t < seconds - kStep / 2; t += kStep) Step(speed, pos, face, ball);
  }
};

TEST_F(Steering, StillForFiveSecondsTurnsToRoamingInANewDirection) {
  const Vec3 pos{20.f, 1.f, 0.f};
  const Vec3 ball{20.f, 1.f, 10.f};  // near, so no far-ball timer runs
  bot.isBallTarget = false;
  bot.move = vec3::zero;
  int steps = 0;
  do {
    Step(0.5f, pos, away, ball);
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
  Step(2.f, {20.f, 1.f, 0.f}, facing, {20.f, 1.f, 10.f});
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
  Step(8.f, pos, facing, {40.f, 1.f, -50.f});
  EXPECT_TRUE(bot.isBallTarget);
  EXPECT_EQ(bot.timer, 0.f);
  EXPECT_GT(Dot(bot.move, Normalized(Vec3(40.f, 0.f, -70.f))), 0.9f) << "and chases it";
}

TEST_F(Steering, FacingAwayFromTheGoalIsNotLinedUp) {
  bot.isBallTarget = true;
  Step(8.f, {0.f, 1.f, 20.f}, {0.f, 0.f, 1.f}, {0.f, 1.f, 10.f});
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
    Step(8.f, pos, away, ball);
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
    Step(8.f, pos, away, ball);
    ++steps;
  }
  EXPECT_NEAR(steps * kStep, 1.f, 1.5f * kStep);
  EXPECT_FALSE(bot.isBallTarget);
  Step(8.f, pos, away, ball);
  EXPECT_TRUE(bot.isBallTarget);
  // It stands between the ball and the goal it attacks: it runs for the ball, past its side.
  EXPECT_GT(bot.move.z, 0.99f);
  EXPECT_GT(std::abs(bot.move.x), 0.05f);
}

TEST_F(Steering, TenSecondsWithoutAnEventFlipTheTarget) {
  const Vec3 pos{0.f, 1.f, 0.f};
  const Vec3 ball{0.f, 1.f, 20.f};  // between 15 and 30: no near or far timer runs
  bot.isBallTarget = true;
  int steps = 0;
  while (bot.isBallTarget && steps < 600) {
    Step(8.f, pos, away, ball);
    ++steps;
  }
  EXPECT_NEAR(steps * kStep, 10.f, 1.5f * kStep);
  // The roaming direction points away from a random point of the pitch.
  EXPECT_NEAR(Magnitude(bot.move), 1.f, 1e-4f);
}

// A chaser that runs at top speed for its chase target while the ball rolls on (and
// stops at the walls): whether it reaches the ball, and where its first touch sends it.
struct FirstTouch {
  bool made = false;
  float seconds = 0.f;
  Vec3 shot{0.f};    // from the chaser's centre through the ball's
  Vec3 toGoal{0.f};  // from the ball to the goal, at the touch
};

FirstTouch RunIn(Vec3 bot, Vec3 ball, Vec3 ballVelocity, const Vec3& goal) {
  constexpr float kTouch = layout::kBallRadius + layout::kCharacterRadius;
  const float maxX = layout::kHalfWidth - layout::kBallRadius, maxZ = layout::kHalfLength - layout::kBallRadius;
  FirstTouch touch;
  for (float t = 0.f; t < 20.f; t += kStep) {
    const Vec3 gap(ball.x - bot.x, 0.f, ball.z - bot.z);
    if (Magnitude(gap) <= kTouch) {
      touch = {true, t, Normalized(gap), Normalized(Vec3(goal.x - ball.x, 0.f, goal.z - ball.z))};
      return touch;
    }
    const Vec3 target = AIController::ChaseTarget(bot, AIController::Lead(bot, ball, ballVelocity), goal);
    bot += Normalized(Vec3(target.x - bot.x, 0.f, target.z - bot.z)) * AIController::kRunSpeed * kStep;
    ball += ballVelocity * kStep;
    if (std::abs(ball.x) > maxX) ballVelocity.x = 0.f, ball.x = std::copysign(maxX, ball.x);
    if (std::abs(ball.z) > maxZ) ballVelocity.z = 0.f, ball.z = std::copysign(maxZ, ball.z);
  }
  return touch;
}

TEST(ChaseTarget, FromAnySideTheChaserTouchesTheBallFromBehindTowardsTheGoal) {
  const Vec3 goal{0.f, 1.f, -94.f};  // attacking -z
  struct Case {
    const char* scene;
    Vec3 bot, ball, ballVelocity;
  };
  const Case cases[] = {
      {"behind, on the line", {0.f, 1.f, 15.f}, {0.f, 1.2f, 0.f}, {}},
      {"behind, to the side", {12.f, 1.f, 6.f}, {0.f, 1.2f, 0.f}, {}},
      {"level with the ball", {-12.f, 1.f, 0.f}, {0.f, 1.2f, 0.f}, {}},
      {"goal side, straight in front", {0.f, 1.f, -12.f}, {0.f, 1.2f, 0.f}, {}},
      {"goal side, a little off", {1.f, 1.f, -8.f}, {0.f, 1.2f, 0.f}, {}},
      {"goal side, diagonal", {-9.f, 1.f, -9.f}, {0.f, 1.2f, 0.f}, {}},
      {"far from an off-centre ball", {-30.f, 1.f, -70.f}, {25.f, 1.2f, -30.f}, {}},
      {"ball on the side wall", {30.f, 1.f, -10.f}, {48.8f, 1.2f, 0.f}, {}},
      {"ball in the corner by the goal", {20.f, 1.f, -60.f}, {45.f, 1.2f, -90.f}, {}},
      {"ball rolling across", {0.f, 1.f, 20.f}, {0.f, 1.2f, 0.f}, {6.f, 0.f, 0.f}},
      {"ball rolling at the chaser", {5.f, 1.f, -30.f}, {0.f, 1.2f, 0.f}, {0.f, 0.f, -4.f}},
  };
  for (const Case& c : cases) {
    const FirstTouch touch = RunIn(c.bot, c.ball, c.ballVelocity, goal);
    ASSERT_TRUE(touch.made) << c.scene << ": never reached the ball";
    EXPECT_LT(touch.seconds, 12.f) << c.scene;
    // Within about 25 degrees of the goal: from midfield that is on target or close.
    EXPECT_GT(Dot(touch.shot, touch.toGoal), 0.9f) << c.scene << ": shot " << touch.shot.x << "," << touch.shot.z;
  }
}

TEST(ChaseTarget, LineUpPointLiesBehindTheBallOnItsLineToTheGoalAndInsideThePitch) {
  struct Case {
    const char* scene;
    Vec3 bot, ball, goal;
  };
  const Case cases[] = {
      {"goal ahead", {10.f, 1.f, 10.f}, {0.f, 1.f, 0.f}, {0.f, 1.f, -94.f}},
      {"goal at an angle", {30.f, 1.f, 10.f}, {20.f, 1.f, 20.f}, {0.f, 1.f, 94.f}},
      {"attacking +z", {-20.f, 1.f, -10.f}, {-10.f, 1.f, -10.f}, {0.f, 1.f, 94.f}},
  };
  for (const Case& c : cases) {
    // Beside the ball, out of the approach cone: it heads for the line-up point.
    const Vec3 p = AIController::ChaseTarget(c.bot, c.ball, c.goal);
    const Vec3 toGoal = Normalized(Vec3(c.goal.x - c.ball.x, 0.f, c.goal.z - c.ball.z));
    const Vec3 fromBall(p.x - c.ball.x, 0.f, p.z - c.ball.z);
    EXPECT_NEAR(Magnitude(fromBall), AIController::kLineUpDistance, 1e-3f) << c.scene;
    EXPECT_NEAR(Dot(Normalized(fromBall), toGoal), -1.f, 1e-4f) << c.scene << ": not on the far side from the goal";
    EXPECT_EQ(p.y, c.bot.y) << c.scene << ": the run stays flat";
  }
  // A ball against the side wall: the point behind it would be in the wall.
  const Vec3 p = AIController::ChaseTarget({30.f, 1.f, 0.f}, {48.8f, 1.f, 0.f}, {0.f, 1.f, -94.f});
  EXPECT_LE(p.x, layout::kHalfWidth - AIController::kWallMargin);
  EXPECT_GT(p.z, 0.f) << "still behind the ball";
}

TEST(ChaseTarget, LeadsARollingBallButNotOffThePitch) {
  const Vec3 bot{0.f, 1.f, 0.f};
  EXPECT_EQ(AIController::Lead(bot, {0.f, 1.f, 10.f}, vec3::zero), Vec3(0.f, 1.f, 10.f)) << "a still ball";
  const Vec3 near = AIController::Lead(bot, {0.f, 1.f, 10.f}, {5.f, 0.f, 0.f});
  EXPECT_NEAR(near.x, 5.f, 1e-4f) << "a second away at top speed: a second's roll ahead";
  const Vec3 far = AIController::Lead(bot, {0.f, 1.f, 60.f}, {5.f, 0.f, 0.f});
  EXPECT_NEAR(far.x, 5.f * AIController::kMaxLead, 1e-4f) << "far away: no more than the longest lead";
  const Vec3 wall = AIController::Lead(bot, {45.f, 1.f, 10.f}, {30.f, 0.f, 0.f});
  EXPECT_LE(wall.x, layout::kHalfWidth - layout::kBallRadius) << "the ball stops at the wall";
}

TEST_F(Steering, ABackerWaitsBetweenTheBallAndItsGoalWithoutCountingAsStuck) {
  const Vec3 ball{0.f, 1.f, 0.f};
  bot.isBallTarget = true;
  // Goal side of the ball, a teammate leads: it falls back towards its own goal.
  Step(8.f, {0.f, 1.f, -10.f}, away, ball, true);
  EXPECT_NEAR(bot.move.z, 1.f, 1e-4f);
  const Vec3 post = AIController::GuardPoint(ball, ownGoal);
  EXPECT_NEAR(post.z, AIController::kGuardDistance, 1e-3f);
  // At its post and still for longer than the stuck time: it is waiting, not stuck.
  for (int i = 0; i < 400; ++i) Step(0.f, {post.x, 1.f, post.z}, away, ball, true);
  EXPECT_EQ(bot.stuckTimer, 0.f);
  EXPECT_TRUE(bot.isBallTarget);
  EXPECT_EQ(bot.move, vec3::zero);
  // Nobody leads any more: the same bot, behind the ball, goes for it.
  Step(0.f, {post.x, 1.f, post.z}, away, ball, false);
  EXPECT_LT(bot.move.z, -0.9f);
  EXPECT_GT(bot.stuckTimer, 0.f) << "now standing still is being stuck";
}

TEST_F(Steering, ARoamingBotTurnsOffTheWallItReaches) {
  struct Case {
    const char* wall;
    Vec3 pos, move, turned;  // turned: the sign each component takes
  };
  const float x = layout::kHalfWidth - 1.f, z = layout::kHalfLength - 1.f;
  const Case cases[] = {
      {"right side", {x, 1.f, 0.f}, {1.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}},
      {"left side, at a slant", {-x, 1.f, 0.f}, {-0.6f, 0.f, 0.8f}, {1.f, 0.f, 1.f}},
      {"corner", {x, 1.f, -z}, {0.6f, 0.f, -0.8f}, {-1.f, 0.f, 1.f}},
      {"running along a wall", {x, 1.f, 0.f}, {0.f, 0.f, 1.f}, {0.f, 0.f, 1.f}},
  };
  for (const Case& c : cases) {
    bot.isBallTarget = false;
    bot.timer = 0.f;
    bot.move = c.move;
    Step(8.f, c.pos, away, {0.f, 1.f, 0.f});
    EXPECT_FALSE(bot.isBallTarget) << c.wall;
    EXPECT_EQ(std::copysign(1.f, bot.move.x) * (bot.move.x != 0.f), c.turned.x) << c.wall;
    EXPECT_EQ(std::copysign(1.f, bot.move.z) * (bot.move.z != 0.f), c.turned.z) << c.wall;
  }
}

// Which bot of a team chases: the one that gets behind the ball soonest, not the one
// nearest to it; bots of the other team, bots switched off and roaming bots never count.
class ChaseChoice : public ::testing::Test {
 protected:
  App app{test_support::QuietApp()};
  AppScope scope{app};
  const Vec3 ball{0.f, 1.f, 0.f};
  const Vec3 goal{0.f, 1.f, -94.f};  // blue attacks -z

  AIController* Bot(const std::string& name, Team team, const Vec3& pos) {
    GameObject* obj = app.scene().CreateObject(name);
    obj->transform().SetPosition(pos);
    auto* id = obj->AddComponent<PlayerID>();
    id->team = team;
    id->playerName = name;
    auto* ai = obj->AddComponent<AIController>();
    ai->isBallTarget = true;
    return ai;
  }
  // The match switches every bot on at "GO"; each learns its teammates then.
  void Go() {
    for (AIController* ai : app.scene().FindObjectsOfType<AIController>()) {
      ai->Disable();
      ai->Enable();
    }
  }
};

TEST_F(ChaseChoice, TheBotBehindTheBallChasesAndTheNearerOneOnTheGoalSideBacksItUp) {
  AIController* behind = Bot("Behind", Team::Blue, {0.f, 1.f, 10.f});
  AIController* goalSide = Bot("GoalSide", Team::Blue, {0.f, 1.f, -6.f});  // nearer, but wrong side
  AIController* rival = Bot("Rival", Team::Red, {0.f, 1.f, 5.f});
  Go();
  EXPECT_FALSE(behind->TeammateLeads(ball, goal));
  EXPECT_TRUE(goalSide->TeammateLeads(ball, goal));
  EXPECT_FALSE(rival->TeammateLeads(ball, {0.f, 1.f, 94.f})) << "no teammate of its own";

  behind->isBallTarget = false;  // it breaks away to roam
  EXPECT_FALSE(goalSide->TeammateLeads(ball, goal));
  behind->isBallTarget = true;
  behind->Disable();  // a goal pause
  EXPECT_FALSE(goalSide->TeammateLeads(ball, goal));
}

TEST_F(ChaseChoice, TwoBotsEquallyPlacedAgreeOnOneChaser) {
  AIController* a = Bot("Ava", Team::Blue, {-5.f, 1.f, 10.f});
  AIController* b = Bot("Bo", Team::Blue, {5.f, 1.f, 10.f});
  Go();
  EXPECT_NE(a->TeammateLeads(ball, goal), b->TeammateLeads(ball, goal)) << "both chase, or both wait";
}

}  // namespace
}  // namespace zv::game
