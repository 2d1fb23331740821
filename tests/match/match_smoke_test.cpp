/*
 * Runs a two-player match end to end through the harness, once up to the "GO" and once for a
 * minute with scripted strikers. The checks read each client's own controller and scene, so they
 * show that the clients reach the same state and not just that one of them does.
 */
#include <gtest/gtest.h>

#include "app/common/match_harness.h"
#include "match/field/ball_id.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "platform/ui/text.h"
#include "rooms/room_link.h"

namespace zv::game {
namespace {

// Adds both teams' scores as client i sees them in the room; above zero means that a goal has been
// scored.
int RoomScore(MatchHarness& h, int i) {
  return h.With(i, [] { return RoomLink::RoomInt("RedTeamScore", 0) + RoomLink::RoomInt("BlueTeamScore", 0); });
}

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
    // About 3.5 s in, "GO" is due to be cleared, so both the text and the empty label are
    // accepted.
    EXPECT_TRUE(gc->countDownText->text == "GO" || gc->countDownText->text.empty()) << i;
    EXPECT_TRUE(gc->ballHolder.ballID) << i;
    EXPECT_EQ(h.With(i, [] { return static_cast<int>(App::Current()->scene().FindObjectsOfType<PlayerID>().size()); }), 2);
  }
}

TEST(MatchSmoke, ScriptedStrikersPlayTheBall) {
  MatchHarness h;
  ASSERT_TRUE(h.Start());
  for (int i = 0; i < h.size(); ++i) h.player(i).script = MatchHarness::Striker(*h.player(i).app);
  h.Advance(60.0);
  // A minute of chasing: somebody has touched the ball, every client agrees who, and the
  // ball has left the centre spot (or a goal brought a new one there).
  std::string owner[2];
  for (int i = 0; i < h.size(); ++i) {
    GameController* gc = h.controller(i);
    ASSERT_NE(gc, nullptr);
    BallID* ball = gc->ballHolder.ballID.get();
    const bool scored = RoomScore(h, i) > 0;
    ASSERT_TRUE(ball || scored) << i;
    // After a goal the ball may be gone or be a fresh one that nobody has touched, so owner and
    // position are checked only while the score is zero.
    if (ball && !scored) {
      ASSERT_TRUE(ball->currentOwner) << "client " << i;
      owner[i] = ball->currentOwner->playerName;
      EXPECT_GT(Magnitude(ball->transform().position() - Vec3(0.f, 3.f, 0.f)), 1.f) << i;
    }
  }
  EXPECT_EQ(owner[0], owner[1]);
}

}  // namespace
}  // namespace zv::game
