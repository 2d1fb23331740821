#include <gtest/gtest.h>

#include "app/common/match_harness.h"
#include "match/ball_id.h"
#include "match/game_controller.h"
#include "match/player_id.h"
#include "platform/ui/text.h"

namespace zv::game {
namespace {

TEST(MatchSmoke, TwoPlayersReachGo) {
  MatchHarness h;
  ASSERT_TRUE(h.Start());
  h.Advance(0.5);
  for (int i = 0; i < h.size(); ++i) {
    GameController* gc = h.controller(i);
    ASSERT_NE(gc, nullptr);
    EXPECT_TRUE(gc->isStart) << i;
    EXPECT_EQ(gc->countDownText->text, "3") << i;
  }
  h.Advance(3.0);
  for (int i = 0; i < h.size(); ++i) {
    GameController* gc = h.controller(i);
    EXPECT_TRUE(gc->countDownText->text == "GO" || gc->countDownText->text.empty()) << i;
    EXPECT_TRUE(gc->ballHolder.ballID) << i;
    EXPECT_EQ(h.With(i, [] { return static_cast<int>(App::Current()->scene().FindObjectsOfType<PlayerID>().size()); }), 2);
  }
}

TEST(MatchSmoke, TimedMinute) {
  MatchHarness h;
  ASSERT_TRUE(h.Start());
  for (int i = 0; i < h.size(); ++i) h.player(i).script = MatchHarness::Striker(*h.player(i).app);
  h.Advance(60.0);
  EXPECT_GT(h.frames(), 3000u);
}

}  // namespace
}  // namespace zv::game
