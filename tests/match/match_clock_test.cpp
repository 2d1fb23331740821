// The match clock across goals, the end of regular time (end screen or overtime), the
// empty-team rule and leaving.
#include <gtest/gtest.h>

#include "match/field/ball_id.h"
#include "match/field/match_rules.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/match_timer.h"
#include "match_fixture.h"
#include "platform/net/net_client.h"
#include "platform/net/network_view.h"
#include "platform/ui/text.h"
#include "progression/score_manager.h"
#include "rooms/room_link.h"
#include "platform/net/transport.h"
#include "support/quiet_app.h"

#include <algorithm>
#include <memory>
#include <span>

namespace zv::game {
namespace {

using namespace test;

// Long stretches where nothing but the clock matters run in coarse frames.
constexpr double kCoarseDt = 0.25;

bool FastForward(MatchHarness& h, const std::function<bool()>& done, double seconds) {
  for (double t = 0; t < seconds; t += kCoarseDt) {
    if (done()) return true;
    h.StepFrame(kCoarseDt);
  }
  return done();
}

bool All(MatchHarness& h, const std::function<bool(GameController&)>& f) {
  for (int i = 0; i < h.size(); ++i) {
    if (!f(Gc(h, i))) return false;
  }
  return true;
}

ScoreManager& Scores(MatchHarness& h, int i) {
  return *h.With(i, [] { return ScoreManager::Instance(); });
}

bool EndScreenShown(MatchHarness& h, int i) {
  GameController& gc = Gc(h, i);
  bool hudHidden = !gc.hud.empty();
  for (auto& o : gc.hud) hudHidden = hudHidden && o && !o->activeSelf();
  return gc.isMatchComplete && Scores(h, i).finalScorePanel->activeSelf() && hudHidden;
}

void ScoreFor(MatchHarness& h, int p, Team into) {
  Touch(h, Master(h), p);
  h.Step(3);
  PlaceBallInGoal(h, into, {0.f, 0.f, 3.f});
  ASSERT_TRUE(h.StepUntil([&] { return All(h, [](GameController& gc) { return gc.isReset; }); }, 2.0));
}

TEST(MatchClock, GoalPauseIsLeftOutAndOneNilEndsTheMatch) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  h.Advance(10.0);
  std::vector<float> leftAtGoal;
  for (int i = 0; i < h.size(); ++i) leftAtGoal.push_back(Gc(h, i).timer->timeLeft);
  const double goalAt = ServerTime(h, 0);
  ScoreFor(h, 0, Team::Red);
  // The label stands still through the pause.
  std::vector<std::string> frozen;
  for (int i = 0; i < h.size(); ++i) frozen.push_back(Gc(h, i).timer->timerText->text);
  ASSERT_TRUE(
      h.StepUntil([&] { return All(h, [](GameController& gc) { return gc.countDownText->text == "GO"; }); }, 10.0));
  const double pause = ServerTime(h, 0) - goalAt;
  EXPECT_NEAR(pause, 8.0, 0.2);  // 5 s of goal pause and a 3 s countdown
  for (int i = 0; i < h.size(); ++i) EXPECT_EQ(Gc(h, i).timer->timerText->text, frozen[static_cast<size_t>(i)]);
  h.Advance(1.0);
  for (int i = 0; i < h.size(); ++i) {
    // One second of play since "GO" and the few frames between the reading and the goal.
    EXPECT_NEAR(Gc(h, i).timer->timeLeft, leftAtGoal[static_cast<size_t>(i)] - 1.f, 0.15f) << "client " << i;
  }
  const double startTime = h.With(0, [] { return RoomLink::RoomDouble("StartTime", -1.0); });
  ASSERT_TRUE(FastForward(
      h, [&] { return All(h, [](GameController& gc) { return gc.isMatchComplete; }); }, 320.0));
  // Regular time ran 300 s of play: the pause came on top.
  EXPECT_NEAR(ServerTime(h, 0) - startTime, 300.0 + pause, 2 * kCoarseDt);
  for (int i = 0; i < h.size(); ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    EXPECT_TRUE(EndScreenShown(h, i));
    EXPECT_FALSE(Gc(h, i).isOverTime);
    EXPECT_EQ(Scores(h, i).finalScoreShown(), 1);
  }
  // Nothing more happens once it has ended.
  h.Advance(2.0);
  for (int i = 0; i < h.size(); ++i) EXPECT_EQ(Scores(h, i).finalScoreShown(), 1);
}

TEST(MatchClock, DrawAtFullTimeGoesToOvertimeThatCountsUp) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  auto ballView = [&](int i) { return Ball(h, i)->GetComponent<net::NetworkView>()->viewID(); };
  const int regularBall = ballView(0);
  ASSERT_TRUE(FastForward(
      h, [&] { return All(h, [](GameController& gc) { return gc.timer->timeLeft < 2.f; }); }, 310.0));
  ASSERT_TRUE(h.StepUntil([&] { return All(h, [](GameController& gc) { return gc.isOverTime; }); }, 3.0));
  for (int i = 0; i < h.size(); ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    GameController& gc = Gc(h, i);
    EXPECT_FALSE(gc.isMatchComplete);
    EXPECT_FALSE(Scores(h, i).finalScorePanel->activeSelf());
    EXPECT_TRUE(gc.isReset);
    EXPECT_FALSE(gc.timer->enabled());
    EXPECT_EQ(gc.countdownRuns(), 2);
  }
  ASSERT_TRUE(WaitForPlay(h));
  for (int i = 0; i < h.size(); ++i) {
    EXPECT_NE(ballView(i), regularBall) << "a fresh ball for overtime on client " << i;
    EXPECT_EQ(h.With(i, [] { return App::Current()->scene().FindObjectsOfType<BallID>().size(); }), 1u) << i;
  }
  h.Step(30);
  for (int i = 0; i < h.size(); ++i) EXPECT_EQ(Gc(h, i).timer->timerText->text, "00 : 00") << "client " << i;
  ASSERT_TRUE(FastForward(
      h, [&] { return All(h, [](GameController& gc) { return gc.timer->timeLeft > 60.5f; }); }, 62.0));
  for (int i = 0; i < h.size(); ++i) {
    EXPECT_EQ(Gc(h, i).timer->timerText->text, "01 : 00") << "client " << i;
    EXPECT_TRUE(Gc(h, i).timer->enabled());
  }
  // The first goal of overtime decides: its goal sequence runs, then the match ends.
  ScoreFor(h, 1, Team::Blue);
  const std::vector<std::string> popups = PopupTexts(h, 1);
  EXPECT_NE(std::find(popups.begin(), popups.end(), "Overtime Goal\n+1500"), popups.end()) << "the scorer's popup";
  h.Advance(4.0);
  for (int i = 0; i < h.size(); ++i) EXPECT_FALSE(Gc(h, i).isMatchComplete) << "the sequence runs first, " << i;
  ASSERT_TRUE(h.StepUntil([&] { return All(h, [](GameController& gc) { return gc.isMatchComplete; }); }, 2.0));
  for (int i = 0; i < h.size(); ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    EXPECT_TRUE(EndScreenShown(h, i));
    EXPECT_EQ(Gc(h, i).countdownRuns(), 2) << "no countdown after the golden goal";
    EXPECT_EQ(Character(h, i, 1)->overTimeGoal, 1) << "the scorer's award on every client";
    EXPECT_EQ(Character(h, i, 0)->overTimeGoal, 0);
  }
}

// Bots alone at a draw: overtime, and its first goal ends the match.
TEST(MatchClock, ATiedBotsOnlyMatchEndsOnItsFirstOvertimeGoal) {
  HarnessOptions o;
  o.humans = 0;
  o.bots = 4;
  MatchHarness h(o);
  ASSERT_TRUE(h.StartThroughLobby()) << h.failure();
  ASSERT_TRUE(WaitForPlay(h));
  GameController& gc = Gc(h, 0);
  // Regular time ends at once: nobody has scored yet.
  ASSERT_EQ(gc.redTeamScore[0]->text, gc.blueTeamScore[0]->text);
  gc.timer->startTime -= 299.0;
  ASSERT_TRUE(h.StepUntil([&] { return gc.isOverTime; }, 3.0));
  ASSERT_TRUE(WaitForPlay(h));
  EXPECT_FALSE(gc.isMatchComplete);
  PlaceBallInGoal(h, Team::Red, {0.f, 0.f, 3.f});
  ASSERT_TRUE(h.StepUntil([&] { return gc.isReset; }, 2.0));
  ASSERT_TRUE(h.StepUntil([&] { return gc.isMatchComplete; }, 7.0)) << "the golden goal ends it";
  EXPECT_TRUE(EndScreenShown(h, 0));
  EXPECT_NE(gc.redTeamScore[0]->text, gc.blueTeamScore[0]->text);
  h.Advance(10.0);
  EXPECT_EQ(h.With(0, [] { return App::Current()->scene().FindObjectsOfType<BallID>().size(); }), 0u)
      << "no ball for a next round";
}

TEST(MatchClock, AnEmptyTeamEndsTheMatchEvenAtADraw) {
  struct Case {
    const char* name;
    int humans;
    int maxPlayers;
    std::vector<AIParticipant> bots;
    int leaver;
    bool ends;
  };
  // Teams alternate blue, red, blue, red in player order.
  const std::vector<Case> cases = {
      {"the only red player leaves", 2, 2, {}, 1, true},
      {"the only red player leaves two blues", 3, 3, {}, 1, true},
      {"a red team mate stays", 4, 4, {}, 1, false},
      {"a red bot stays", 2, 3, {Bot("Rook", Team::Red, 3)}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MatchHarness h(Options(c.humans, c.maxPlayers));
    ASSERT_TRUE(h.Start());
    AddBots(h, c.bots);
    ASSERT_TRUE(WaitForPlay(h));
    h.With(c.leaver, [&] {
      Gc(h, c.leaver).Quit();
      return 0;
    });
    ASSERT_TRUE(h.StepUntil([&] { return h.player(c.leaver).app->scene().name() == "MainMenu"; }, 3.0));
    h.Advance(0.5);
    EXPECT_FALSE(h.player(c.leaver).net->InRoom());
    for (int i = 0; i < h.size(); ++i) {
      if (i == c.leaver) continue;
      SCOPED_TRACE("client " + std::to_string(i));
      EXPECT_EQ(Gc(h, i).isQuit, c.ends);
      EXPECT_EQ(EndScreenShown(h, i), c.ends);
      EXPECT_FALSE(Gc(h, i).isOverTime);  // 0:0, yet no overtime
    }
  }
}

TEST(MatchClock, LeavingKeepsTheEndScreenShut) {
  HarnessOptions o = Options(2);
  o.link.delay = 0.25;  // leaving takes a while, long enough for regular time to run out
  MatchHarness h(o);
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  ScoreFor(h, 0, Team::Red);
  ASSERT_TRUE(WaitForPlay(h));
  const int leaver = 0;
  GameController& gc = Gc(h, leaver);
  ASSERT_TRUE(FastForward(
      h, [&] { return gc.timer->timeLeft < 3.f; }, 310.0));
  ASSERT_TRUE(h.StepUntil([&] { return gc.timer->timeLeft < 0.2f; }, 4.0));
  h.With(leaver, [&] {
    gc.Quit();
    return 0;
  });
  EXPECT_TRUE(gc.waitingScreen->activeSelf());
  bool clockRanOut = false, endScreen = false;
  ASSERT_TRUE(h.StepUntil(
      [&] {
        if (h.player(leaver).app->scene().name() != "GameScene") return true;
        GameController& g = Gc(h, leaver);
        clockRanOut = clockRanOut || g.timer->timeLeft <= 0.f;
        endScreen = endScreen || g.isMatchComplete || Scores(h, leaver).finalScoreShown() > 0;
        return false;
      },
      3.0));
  EXPECT_TRUE(clockRanOut) << "the leave finished before regular time ran out";
  EXPECT_FALSE(endScreen);
  EXPECT_EQ(h.player(leaver).app->scene().name(), "MainMenu");
  // The one who stayed sees the 1:0 end once, though the empty-team rule follows it.
  h.Advance(2.0);
  EXPECT_TRUE(EndScreenShown(h, 1));
  EXPECT_EQ(Scores(h, 1).finalScoreShown(), 1);
}

}  // namespace
}  // namespace zv::game

namespace zv::game {
namespace {

TEST(MatchClock, ADroppedConnectionLeavesForTheMenuAndTheOthersSeeAnEmptyTeam) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  const int dropped = 1;  // the only red player
  ASSERT_EQ(h.player(dropped).team, Team::Red);
  h.player(dropped).net->Disconnect();
  ASSERT_TRUE(h.StepUntil([&] { return h.player(dropped).app->scene().name() == "MainMenu"; }, 3.0))
      << "losing the service runs Quit, which ends in the menu";
  // The blue player is left alone: the match ends at 0:0 by the empty-team rule.
  ASSERT_TRUE(h.StepUntil([&] { return EndScreenShown(h, 0); }, 3.0));
  EXPECT_TRUE(Gc(h, 0).isQuit);
  EXPECT_EQ(Scores(h, 0).finalScoreShown(), 1);
}


// A transport that cannot even start: the service reports a connection failure.
class UnreachableTransport : public net::Transport {
 public:
  bool Connect(std::string& error) override {
    error = "ServerTimeout";
    return false;
  }
  void Disconnect() override {}
  void Send(wire::Channel, std::span<const uint8_t>) override {}
  void Flush() override {}
  void Poll(std::vector<net::TransportEvent>&) override {}
};

TEST(MatchClock, AConnectionFailureIsLoggedWithItsCauseAndStopsOnlyTheList) {
  // The room link hands a failure and its cause to its listeners.
  {
    App app(test_support::QuietApp());
    AppScope scope(app);
    std::string heard;
    RoomLink::OnConnectionFailed([&](const std::string& cause) { heard = cause; });
    auto& net = app.Service<net::NetClient>();
    net.SetTransportFactory([](const net::NetSettings&) { return std::make_unique<UnreachableTransport>(); });
    EXPECT_FALSE(net.ConnectUsingSettings({}));
    EXPECT_EQ(heard, "ServerTimeout");
  }
  // In a match the cause goes to the log, the list stops, the match screen stays.
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  GameController& gc = Gc(h, 0);
  ASSERT_TRUE(h.With(0, [&] { return gc.IsInvoking("UpdatePlayerList"); }));
  h.With(0, [&] {
    gc.OnConnectionFailed("ServerTimeout");
    return 0;
  });
  h.Advance(0.5);
  EXPECT_TRUE(h.player(0).app->log().Contains("ServerTimeout"));
  EXPECT_FALSE(h.With(0, [&] { return gc.IsInvoking("UpdatePlayerList"); }));
  EXPECT_EQ(h.player(0).app->scene().name(), "GameScene");
  EXPECT_FALSE(gc.isQuit);
}

}  // namespace
}  // namespace zv::game
