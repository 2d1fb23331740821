// Bots in a match: the master steers them and they reach the ball, other clients only
// follow their streams, every copy shows the record's skin, a bot's magnet claims the
// ball, and a new master takes the bots over when the old one leaves.
#include <gtest/gtest.h>

#include "characters/ai_controller.h"
#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
#include "match/game_controller.h"
#include "match/field/player_id.h"
#include "match_fixture.h"
#include "platform/net/net_client.h"
#include "platform/net/network_view.h"
#include "rooms/remote_call.h"

namespace zv::game {
namespace {

using namespace test;

std::vector<AIController*> BotsOn(MatchHarness& h, int i) {
  return h.With(i, [] { return App::Current()->scene().FindObjectsOfType<AIController>(true); });
}

// The nearest any bot came to the ball on client i over `seconds`.
float NearestApproach(MatchHarness& h, int i, double seconds) {
  float best = 1e9f;
  for (double t = 0; t < seconds; t += kDt) {
    h.Step();
    h.With(i, [&] {
      BallID* ball = Ball(h, i);
      if (!ball) return 0;
      for (AIController* bot : App::Current()->scene().FindObjectsOfType<AIController>()) {
        best = std::min(best, Distance(bot->transform().position(), ball->transform().position()));
      }
      return 0;
    });
  }
  return best;
}

TEST(BotsPlay, TheMasterSteersItsBotsToTheBallAndTheOthersFollowTheirStreams) {
  MatchHarness h(Options(2, 4));
  ASSERT_TRUE(h.Start());
  AddBots(h, {Bot("Zed", Team::Blue, 2), Bot("Ivo", Team::Red, 3)});
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h), other = 1 - master;
  for (AIController* bot : BotsOn(h, master)) EXPECT_TRUE(bot->enabled()) << "the master drives its bots";
  for (AIController* bot : BotsOn(h, other)) EXPECT_FALSE(bot->enabled()) << "nobody else does";
  // The humans stand still; the bots go for the ball and reach it on every client.
  EXPECT_LT(NearestApproach(h, master, 12.0), layout::kBallRadius + layout::kCharacterRadius + 0.5f);
  // A bot's touch shoots the ball off, so give them time to run it down again.
  EXPECT_LT(NearestApproach(h, other, 10.0), 10.f);
  // Every copy shows the skin of the bot's record.
  for (int i = 0; i < 2; ++i) {
    for (AIController* bot : BotsOn(h, i)) EXPECT_EQ(bot->GetComponent<AIModification>()->skinIndex, 4) << i;
  }
}

TEST(BotsPlay, ABotsMagnetClaimsTheBallForTheBot) {
  MatchHarness h(Options(2, 3));
  ASSERT_TRUE(h.Start());
  AddBots(h, {Bot("Zed", Team::Red, 3)});
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  Touch(h, master, 0);  // a human owns the ball
  h.Step(5);
  h.With(master, [&] {
    AIController* bot = App::Current()->scene().FindObjectOfType<AIController>();
    BallID* ball = Ball(h, master);
    // Within the magnet's reach.
    bot->transform().SetPosition(ball->transform().position() + Vec3(0.f, 0.f, 6.f));
    SendCall(*bot->GetComponent<net::NetworkView>(), vocab::call::MagnetRPC, 2000.f);
    return 0;
  });
  ASSERT_TRUE(h.StepUntil(
      [&] {
        for (int i = 0; i < 2; ++i) {
          BallID* ball = Ball(h, i);
          PlayerID* owner = ball ? ball->currentOwner.get() : nullptr;
          if (!owner || owner->playerName != "Zed") return false;
        }
        return true;
      },
      2.0))
      << "every client credits the bot with the ball";
}

TEST(BotsPlay, ANewMasterTakesTheBotsOverAndTheyPlayOn) {
  MatchHarness h(Options(3, 4));
  ASSERT_TRUE(h.Start());
  AddBots(h, {Bot("Zed", Team::Red, 3)});
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  h.player(master).net->LeaveRoom();
  ASSERT_TRUE(h.StepUntil([&] { return Master(h) != master && Master(h) >= 0; }, 3.0));
  const int heir = Master(h);
  h.Step(3);
  const auto bots = BotsOn(h, heir);
  ASSERT_EQ(bots.size(), 1u);
  EXPECT_TRUE(bots[0]->enabled());
  const Vec3 before = bots[0]->transform().position();
  h.Advance(2.0);
  EXPECT_GT(Distance(bots[0]->transform().position(), before), 1.f) << "the bot keeps moving under its new master";
}

}  // namespace
}  // namespace zv::game
