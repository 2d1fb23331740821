// The ball stays in play: the master puts back a ball that left the stadium (at once) or
// hung out of reach above the walls (after a second), as after a goal but with the score
// kept, and no portal drops it outside the walls. Then 8-bot matches over many seeds, a
// bot firing Ball Portal at the ball and every other weapon in turn every two seconds:
// at every frame the ball is in the stadium, but for at most a second.
// ZV_BALL_SECONDS sets each match's length in seconds of play (default 90).
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "characters/ai_controller.h"
#include "match/ball_keeper.h"
#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
#include "match/game_controller.h"
#include "match_fixture.h"
#include "platform/net/network_view.h"
#include "platform/physics/rigidbody.h"
#include "rooms/room_vocabulary.h"
#include "weapons/ai_weapon_master.h"

namespace zv::game {
namespace {

using namespace test;
using Place = BallKeeper::Place;

TEST(BallInPlay, WhereABallIs) {
  using namespace layout;
  const struct {
    const char* name;
    Vec3 at;
    Place place;
  } cases[] = {
      {"on the centre spot", {0.f, kBallRadius, 0.f}, Place::InPlay},
      {"against a side wall", {kHalfWidth - kBallRadius, kBallRadius, 10.f}, Place::InPlay},
      {"deep in a goal", {0.f, kBallRadius, kHalfLength - 0.5f}, Place::InPlay},
      {"high, under the walls' top", {0.f, kWallHeight - 0.1f, 0.f}, Place::InPlay},
      {"above the walls' top", {0.f, kWallHeight + 1.f, 0.f}, Place::OutOfReach},
      {"resting on a side wall", {kHalfWidth - 0.5f, kWallHeight + kBallRadius, 0.f}, Place::OutOfReach},
      {"through the floor", {0.f, -kBallRadius - 0.1f, 0.f}, Place::Gone},
      {"past a side wall", {kHalfWidth + 0.5f, kBallRadius, 0.f}, Place::Gone},
      {"past an end wall", {0.f, 21.f, -kHalfLength - 1.f}, Place::Gone},
      {"above the roof", {0.f, kCeilingHeight + 1.f, 0.f}, Place::Gone},
      {"nowhere", {std::numeric_limits<float>::quiet_NaN(), 1.f, 0.f}, Place::Gone},
  };
  for (const auto& c : cases) EXPECT_EQ(BallKeeper::PlaceOf(c.at), c.place) << c.name;
}

int BallView(MatchHarness& h, int i) {
  BallID* b = Ball(h, i);
  return b ? b->GetComponent<net::NetworkView>()->viewID() : -1;
}

// Holds the master's ball at `at` (frozen, so it stays) for `seconds`.
void HoldBall(MatchHarness& h, int master, const Vec3& at, double seconds) {
  const int view = BallView(h, master);
  for (double t = 0; t < seconds && BallView(h, master) == view; t += kDt) {
    h.With(master, [&] {
      BallID* b = Ball(h, master);
      b->isFreeze = true;
      b->transform().SetPosition(at);
      b->rigidbody->SetVelocity(vec3::zero);
      return 0;
    });
    h.Step();
  }
  h.With(master, [&] {
    if (BallID* b = Ball(h, master)) b->isFreeze = false;
    return 0;
  });
}

TEST(BallInPlay, TheMasterPutsBackABallThatLeftOrHungOutOfReachAndKeepsTheScore) {
  using namespace layout;
  const struct {
    const char* name;
    Vec3 at;
    double held;
    bool putBack;
  } cases[] = {
      {"fallen through the floor", {5.f, -3.f, 5.f}, 0.1, true},
      {"over an end wall", {0.f, 21.f, kHalfLength + 3.f}, 0.1, true},
      {"beyond a side wall", {kHalfWidth + 4.f, 5.f, 0.f}, 0.1, true},
      {"above the walls for a moment", {0.f, kWallHeight + 1.f, 0.f}, 0.3, false},
      {"above the walls for two seconds", {0.f, kWallHeight + 3.f, 0.f}, 2.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatchHarness h(Options(2));
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(WaitForPlay(h));
    const int master = Master(h), other = 1 - master;
    const int blue = RoomInt(h, other, vocab::room::BlueTeamScore.name), red = RoomInt(h, other, vocab::room::RedTeamScore.name);
    const int before = BallView(h, master);
    ASSERT_GE(before, 0);
    HoldBall(h, master, c.at, c.held);
    h.Advance(0.5);
    const int after = BallView(h, master);
    EXPECT_EQ(after != before, c.putBack) << "ball " << before << " became " << after;
    if (c.putBack) {
      EXPECT_EQ(BallView(h, other), after) << "the other client plays the same new ball";
      EXPECT_LT(Distance(Ball(h, master)->transform().position(), kBallSpawn), 2.f) << "at the spawn point";
    }
    EXPECT_EQ(RoomInt(h, other, vocab::room::BlueTeamScore.name), blue) << "no score";
    EXPECT_EQ(RoomInt(h, other, vocab::room::RedTeamScore.name), red) << "no score";
  }
}

double PlaySeconds() {
  const char* s = std::getenv("ZV_BALL_SECONDS");
  return s ? std::atof(s) : 90.0;
}

TEST(BallInPlay, EightBotMatchesKeepTheBallInTheStadiumOverTwentySeeds) {
  constexpr int kSeeds = 20;
  constexpr double kFireEvery = 2.0;
  constexpr int kBallPortal = static_cast<int>(Weapons::BallPortal);
  constexpr int kLaunchedWeapons = 22;  // 0..21; the two perks launch nothing
  // A frame of slack: the master sees a ball leave at the end of the step it left in.
  constexpr double kMostOutside = BallKeeper::kOutOfReachSeconds + 2 * kDt;
  int portals = 0, putBack = 0, launches = 0;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    HarnessOptions o = Options(0);
    o.bots = 8;
    o.seed = seed;
    o.link.seed = seed;
    MatchHarness h(o);
    ASSERT_TRUE(h.StartThroughLobby()) << h.failure();
    ASSERT_TRUE(h.StepUntil([&] { return Ball(h, 0) != nullptr; }, 30.0));
    const int master = Master(h);
    double outside = 0.0, longest = 0.0, sinceFire = 0.0;
    int next = 0;
    Vec3 worst{0.f};
    for (double t = 0; t < PlaySeconds(); t += kDt) {
      h.Step();
      h.With(master, [&] {
        BallID* ball = Ball(h, master);
        if (!ball) return 0;
        const Vec3 p = ball->transform().position();
        outside = BallKeeper::PlaceOf(p) == Place::InPlay ? 0.0 : outside + kDt;
        if (outside > longest) {
          longest = outside;
          worst = p;
        }
        sinceFire += kDt;
        if (sinceFire < kFireEvery) return 0;
        sinceFire = 0.0;
        // the bot nearest the ball fires Ball Portal, then the next weapon of the round
        AIWeaponMaster* nearest = nullptr;
        for (AIWeaponMaster* bot : App::Current()->scene().FindObjectsOfType<AIWeaponMaster>()) {
          if (!nearest || Distance(bot->transform().position(), p) < Distance(nearest->transform().position(), p)) {
            nearest = bot;
          }
        }
        if (!nearest) return 0;
        portals += nearest->Launch(kBallPortal) ? 1 : 0;
        launches += nearest->Launch(next++ % kLaunchedWeapons) ? 1 : 0;
        return 0;
      });
    }
    EXPECT_LE(longest, kMostOutside) << "the ball was out of play " << longest << " s, at " << worst.x << ", " << worst.y
                                     << ", " << worst.z;
    h.With(master, [&] {
      putBack += App::Current()->scene().FindObjectOfType<BallKeeper>()->putBack();
      return 0;
    });
  }
  EXPECT_GT(portals, kSeeds * 10) << "Ball Portal was fired";
  EXPECT_GT(launches, kSeeds * 10) << "the other weapons were fired";
  std::printf("[ball in play] %d seeds x %.0f s of 8-bot play: %d Ball Portals, %d other launches, %d balls put back\n",
              kSeeds, PlaySeconds(), portals, launches, putBack);
}

}  // namespace
}  // namespace zv::game
