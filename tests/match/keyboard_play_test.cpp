// The keyboard runs every human's character with the on-screen stick hidden, as a
// desktop window hides it: on the master and on the other client; each run shows on the
// other client's copy too.
#include <gtest/gtest.h>

#include <cmath>

#include "match/game_controller.h"
#include "match/field/player_id.h"
#include "match_fixture.h"
#include "platform/core/app.h"
#include "platform/input/input.h"

namespace zv::game {
namespace {

using namespace test;

constexpr double kHeld = 1.5;
// A character at the normal force runs 8 to 10 m/s: well over this in the time held.
constexpr float kRunMetres = 3.f;

float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

void HideStick(App& app) {
  AppScope scope(app);
  app.Service<Input>().joystick().SetShown(false);
}

TEST(KeyboardPlay, EveryHumanRunsOnTheKeysWithTheStickHidden) {
  // Two humans and a bot.
  MatchHarness h(Options(2, 3));
  ASSERT_TRUE(h.Start());
  AddBots(h, {Bot("Rook", Team::Blue, 8)});
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  for (int p = 0; p < h.size(); ++p) {
    h.player(p).devices = true;
    HideStick(*h.player(p).app);
    SCOPED_TRACE(p == master ? "the master's player" : "the other player");
    const int other = 1 - p;
    const Vec3 own0 = Character(h, p, p)->transform().position();
    const Vec3 copy0 = Character(h, other, p)->transform().position();
    Input& keys = h.player(p).app->Service<Input>();
    keys.KeyDown(p == 0 ? Key::W : Key::UpArrow);
    h.Advance(kHeld);
    keys.KeyUp(p == 0 ? Key::W : Key::UpArrow);
    const Vec3 own1 = Character(h, p, p)->transform().position();
    EXPECT_TRUE(std::isfinite(own1.x) && std::isfinite(own1.z));
    EXPECT_GT(Flat(own1, own0), kRunMetres) << "its own client";
    h.Advance(0.5);
    EXPECT_GT(Flat(Character(h, other, p)->transform().position(), copy0), kRunMetres) << "the other client's copy";
  }
}

}  // namespace
}  // namespace zv::game
