// A ball that is over (scored, or replaced at overtime) leaves the room too, so a client
// entering afterwards is handed only the ball in play.
#include <gtest/gtest.h>

#include "characters/ai_controller.h"
#include "match/field/ball_id.h"
#include "match/game_controller.h"
#include "match/match_timer.h"
#include "match_fixture.h"
#include "platform/net/net_client.h"
#include "platform/net/network_view.h"

namespace zv::game {
namespace {

using namespace test;

std::vector<int> BallViews(App& app) {
  AppScope scope(app);
  std::vector<int> out;
  for (BallID* b : app.scene().FindObjectsOfType<BallID>(true)) {
    out.push_back(b->GetComponent<net::NetworkView>()->viewID());
  }
  return out;
}

int ViewOfBall(MatchHarness& h, int i) {
  return Ball(h, i)->GetComponent<net::NetworkView>()->viewID();
}

bool Everyone(MatchHarness& h, const std::function<bool(GameController&)>& f) {
  for (int i = 0; i < h.size(); ++i) {
    if (!f(Gc(h, i))) return false;
  }
  return true;
}

TEST(StaleBall, ALaterClientGetsOnlyTheBallInPlay) {
  struct Case {
    const char* name;
    bool overtime;  // else a goal ends the old ball
  };
  const Case cases[] = {{"after a goal", false}, {"at overtime", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Room for one more; a bot holds the place meanwhile.
    MatchHarness h(Options(2, 3));
    ASSERT_TRUE(h.Start());
    AddBots(h, {Bot("Rook", Team::Red, 3)});
    ASSERT_TRUE(WaitForPlay(h));
    const int oldBall = ViewOfBall(h, 0);
    if (c.overtime) {
      ASSERT_TRUE(
          h.StepUntil([&] { return Everyone(h, [](GameController& gc) { return gc.timer->timeLeft > 200.f; }); }, 2.0));
      for (double t = 0; t < 310.0 && !Everyone(h, [](GameController& gc) { return gc.timer->timeLeft < 2.f; });
           t += 0.25) {
        // The bot only holds the place: left to play it might score and end the match.
        h.With(Master(h), [] {
          for (AIController* bot : App::Current()->scene().FindObjectsOfType<AIController>()) bot->Disable();
        });
        h.StepFrame(0.25);
      }
      ASSERT_TRUE(h.StepUntil([&] { return Everyone(h, [](GameController& gc) { return gc.isOverTime; }); }, 3.0));
    } else {
      Touch(h, Master(h), 0);
      h.Step(3);
      PlaceBallInGoal(h, Team::Red, {0.f, 0.f, 3.f});
      ASSERT_TRUE(h.StepUntil([&] { return Everyone(h, [](GameController& gc) { return gc.isReset; }); }, 2.0));
    }
    ASSERT_TRUE(WaitForPlay(h));
    const int newBall = ViewOfBall(h, 0);
    ASSERT_NE(newBall, oldBall);
    for (int i = 0; i < h.size(); ++i) {
      EXPECT_EQ(BallViews(*h.player(i).app), std::vector<int>{newBall}) << "client " << i;
    }
    LateJoiner late;
    ASSERT_TRUE(late.Join(h));
    late.StepWith(
        h, [] { return false; }, 30);
    EXPECT_EQ(BallViews(*late.app), std::vector<int>{newBall});
  }
}

}  // namespace
}  // namespace zv::game
