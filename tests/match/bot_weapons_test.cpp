// A bot's weapons as the match goes on: a new master takes them over and the bot fires
// on; a blinded bot fires nothing; a slot that cannot fire is given up for another; the
// bot's dodge is an impulse.
#include <gtest/gtest.h>

#include "characters/ai_controller.h"
#include "match/field/ball_id.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match_fixture.h"
#include "platform/net/net_client.h"
#include "platform/physics/rigidbody.h"
#include "weapons/ai_weapon_master.h"
#include "weapons/weapon_carrier.h"

namespace zv::game {
namespace {

using namespace test;

AIWeaponMaster* BotWeapons(MatchHarness& h, int i, const std::string& name) {
  return h.With(i, [&]() -> AIWeaponMaster* {
    for (AIWeaponMaster* w : App::Current()->scene().FindObjectsOfType<AIWeaponMaster>()) {
      if (w->playerID && w->playerID->playerName == name) return w;
    }
    return nullptr;
  });
}

int LaunchesBy(MatchHarness& h, int i, const std::string& name, Weapons w) {
  int n = 0;
  for (const auto& l : h.player(i).app->Service<WeaponLaunchLog>().launches) n += l.participant == name && l.weapon == w;
  return n;
}

// A weapon a bot can always fire, ready at once (a level outside 1..3 has no cooldown).
AIParticipant SpeedBot(const std::string& name, Team team, int spawnIndex) {
  AIParticipant b = Bot(name, team, spawnIndex);
  b.weaponData = {{"", Weapons::Speed, 0}};
  return b;
}

TEST(BotWeaponsInPlay, ANewMasterTakesTheWeaponsOverAndTheBotLaunchesOn) {
  MatchHarness h(Options(3, 4));
  ASSERT_TRUE(h.Start());
  AddBots(h, {SpeedBot("Zed", Team::Red, 3)});
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  h.Advance(6.0);
  ASSERT_GE(LaunchesBy(h, master, "Zed", Weapons::Speed), 1) << "the bot never fired under its first master";
  h.player(master).net->LeaveRoom();
  ASSERT_TRUE(h.StepUntil([&] { return Master(h) != master && Master(h) >= 0; }, 3.0));
  const int heir = Master(h);
  ASSERT_EQ(LaunchesBy(h, heir, "Zed", Weapons::Speed), 0) << "a copy fired before it was the master's";
  AIWeaponMaster* bot = BotWeapons(h, heir, "Zed");
  ASSERT_NE(bot, nullptr);
  EXPECT_EQ(bot->weaponIndex, (std::vector<int>{static_cast<int>(Weapons::Speed)}));
  EXPECT_EQ(bot->isWeaponActive.size(), 1u);
  // One firing tick of 5 s at most, then every 5 s.
  h.Advance(12.0);
  EXPECT_GE(LaunchesBy(h, heir, "Zed", Weapons::Speed), 2) << "the bot stopped firing under its new master";
  // The launch reached the other copies.
  const int third = 3 - master - heir;
  EXPECT_TRUE(h.With(third, [&] {
    for (AIController* ai : App::Current()->scene().FindObjectsOfType<AIController>()) {
      if (ai->inSpeed) return true;
    }
    return false;
  }));
}

TEST(BotWeaponsInPlay, ABlindedBotLaunchesNothingUntilTheBlindnessEnds) {
  MatchHarness h(Options(3, 4));
  ASSERT_TRUE(h.Start());
  AddBots(h, {SpeedBot("Zed", Team::Red, 3)});
  ASSERT_TRUE(WaitForPlay(h));
  const int m = Master(h);
  // A blue player's Blind reaches the red bot one second after the call.
  PlayerID* blue = Character(h, m, 0);
  ASSERT_EQ(blue->team, Team::Blue);
  constexpr float kBlindFor = 12.f;
  h.With(m, [&] {
    blue->GetComponent<WeaponCarrier>()->BlindRPC("blue", blue->transform().position(), kBlindFor);
    return 0;
  });
  h.Advance(1.2);
  AIWeaponMaster* bot = BotWeapons(h, m, "Zed");
  ASSERT_TRUE(bot->isBlind);
  const int before = LaunchesBy(h, m, "Zed", Weapons::Speed);
  h.Advance(kBlindFor - 1.0);  // two firing ticks pass
  EXPECT_EQ(LaunchesBy(h, m, "Zed", Weapons::Speed), before) << "a blinded bot launched";
  h.Advance(6.0);
  EXPECT_FALSE(bot->isBlind);
  EXPECT_GT(LaunchesBy(h, m, "Zed", Weapons::Speed), before) << "the bot did not fire again after the blindness";
}

TEST(BotWeaponsInPlay, ASlotThatCannotFireIsGivenUpForAnotherAfterTwoTries) {
  MatchHarness h(Options(3, 4));
  ASSERT_TRUE(h.Start());
  AIParticipant b = Bot("Zed", Team::Red, 3);
  b.weaponData = {{"", Weapons::Vacuum, 0}, {"", Weapons::Speed, 0}};
  AddBots(h, {b});
  ASSERT_TRUE(WaitForPlay(h));
  const int m = Master(h);
  AIWeaponMaster* bot = BotWeapons(h, m, "Zed");
  ASSERT_NE(bot, nullptr);
  // Held at its spawn, far from the goal it attacks, with the Vacuum chosen.
  h.With(m, [&] {
    bot->FreezeStart(60.f);
    bot->weaponToFire = 0;
    return 0;
  });
  ASSERT_GT(h.With(m, [&] { return bot->CheckDistance(1, 0); }), WeaponCarrier::kGoalpostReach);
  const double setUp = bot->setUpAt;
  auto& log = h.player(m).app->Service<WeaponLaunchLog>();
  double speedAt = -1.0;
  const size_t seen = log.launches.size();
  ASSERT_TRUE(h.StepUntil(
      [&] {
        for (size_t k = seen; k < log.launches.size(); ++k) {
          if (log.launches[k].participant == "Zed" && log.launches[k].weapon == Weapons::Speed) {
            speedAt = h.player(m).app->time().time();
            return true;
          }
        }
        return false;
      },
      AIWeaponMaster::kChooseInterval - 2.0))
      << "the bot held the Vacuum slot until the next choice";
  // The second failed try (at 10 s) gives the slot up and fires the other in its place.
  EXPECT_NEAR(speedAt - setUp, AIWeaponMaster::kGiveUpTries * AIWeaponMaster::kFireInterval, 0.3);
  EXPECT_EQ(LaunchesBy(h, m, "Zed", Weapons::Vacuum), 0);
}

TEST(BotWeaponsInPlay, ABotsDodgeThrowsItForward) {
  MatchHarness h(Options(3, 4));
  ASSERT_TRUE(h.Start());
  AddBots(h, {Bot("Zed", Team::Red, 3)});
  ASSERT_TRUE(WaitForPlay(h));
  const int m = Master(h);
  AIController* ai = h.With(m, [] { return App::Current()->scene().FindObjectOfType<AIController>(); });
  ASSERT_NE(ai, nullptr);
  const int dodges = ai->dodgesStarted();
  float before = 0.f, after = 0.f;
  // Near the ball the bot dodges at about 1 s and 5 s; the frame of a dodge is compared
  // with the frame before it.
  for (double t = 0; t < 30.0 && ai->dodgesStarted() == dodges; t += kDt) {
    h.With(m, [&] {
      // the ball kept a few metres off, so the bot keeps chasing it
      BallID* ball = Ball(h, m);
      ball->transform().SetPosition(ai->transform().position() + Vec3(6.f, 0.f, 0.f));
      ball->rigidbody->SetVelocity(vec3::zero);
      return 0;
    });
    before = Magnitude(ai->rigidbody->velocity());
    h.Step();
    after = Magnitude(ai->rigidbody->velocity());
  }
  ASSERT_GT(ai->dodgesStarted(), dodges) << "the bot never dodged";
  EXPECT_GT(after - before, 5.f) << "the dodge added no speed (" << before << " -> " << after << ")";
}

}  // namespace
}  // namespace zv::game
