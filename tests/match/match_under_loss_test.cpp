#include <cmath>

#include <gtest/gtest.h>

#include "app/common/match_harness.h"
#include "match/field/ball_id.h"
#include "match/game_controller.h"
#include "match/match_timer.h"
#include "match/field/player_id.h"
#include "rooms/room_link.h"

namespace zv::game {
namespace {

struct Seen {
  int red = 0;
  int blue = 0;
  float timeLeft = 0;
  std::string owner;  // the ball's owner's name, empty when it has none (or no ball)
};

Seen Look(MatchHarness& h, int i) {
  Seen s;
  h.With(i, [&] {
    s.red = RoomLink::RoomInt("RedTeamScore", 0);
    s.blue = RoomLink::RoomInt("BlueTeamScore", 0);
  });
  if (GameController* gc = h.controller(i)) {
    if (Timer* t = gc->timer.get()) s.timeLeft = t->timeLeft;
    if (BallID* ball = gc->ballHolder.ballID.get(); ball && ball->currentOwner) s.owner = ball->currentOwner->playerName;
  }
  return s;
}

// Every client agrees on the score and the ball's owner, and the clocks are within a second.
::testing::AssertionResult Agree(MatchHarness& h) {
  Seen first = Look(h, 0);
  for (int i = 1; i < h.size(); ++i) {
    Seen s = Look(h, i);
    if (s.red != first.red || s.blue != first.blue || s.owner != first.owner ||
        std::fabs(s.timeLeft - first.timeLeft) > 1.0f) {
      return ::testing::AssertionFailure()
             << "client " << i << " sees " << s.red << "-" << s.blue << " owner '" << s.owner << "' clock "
             << s.timeLeft << "; client 0 sees " << first.red << "-" << first.blue << " owner '" << first.owner
             << "' clock " << first.timeLeft;
    }
  }
  return ::testing::AssertionSuccess();
}

// Eight clients chase the ball for a minute over links that lose 5 % of every datagram
// (reliable ones come late, after retransmission) and jitter by up to 100 ms. Calls that
// decide the ball's owner run in the server's order, so no client keeps a different owner.
TEST(MatchUnderLoss, EightClientsAgreeOnScoreClockAndBallAfterEveryGoal) {
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    HarnessOptions o;
    o.humans = 8;
    o.seed = seed;
    o.link.delay = 0.02;
    o.link.jitter = 0.1;
    o.link.loss = 0.05;
    o.link.seed = seed;
    MatchHarness h(o);
    ASSERT_TRUE(h.Start());
    for (int i = 0; i < h.size(); ++i) h.player(i).script = MatchHarness::Striker(*h.player(i).app);
    int goals = 0, lastTotal = 0;
    for (double t = 0; t < 60.0; t += 0.5) {
      h.Advance(0.5);
      Seen s = Look(h, 0);
      int total = 0;
      for (int i = 0; i < h.size(); ++i) total = std::max(total, Look(h, i).red + Look(h, i).blue);
      if (total == lastTotal) continue;
      lastTotal = total;
      ++goals;
      // After a goal: once the award has crossed every link, all agree (scripts paused).
      for (int i = 0; i < h.size(); ++i) h.player(i).script = nullptr;
      h.Advance(3.0);
      EXPECT_TRUE(Agree(h)) << "after goal " << goals << " at " << t << " s (" << s.red << "-" << s.blue << ")";
      for (int i = 0; i < h.size(); ++i) h.player(i).script = MatchHarness::Striker(*h.player(i).app);
    }
    for (int i = 0; i < h.size(); ++i) h.player(i).script = nullptr;
    h.Advance(3.0);
    EXPECT_TRUE(Agree(h)) << "at the end, after " << goals << " goals";
    std::printf("seed %u: %d goals, final %d-%d, owner '%s'\n", seed, goals, Look(h, 0).red, Look(h, 0).blue,
                Look(h, 0).owner.c_str());
  }
}

}  // namespace
}  // namespace zv::game
