// The start check, bot spawning, and the countdown with the clock it starts.
#include <gtest/gtest.h>

#include <map>

#include "characters/ai_controller.h"
#include "characters/player_controller.h"
#include "match/field/ball_id.h"
#include "match/field/match_rules.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/match_timer.h"
#include "match_fixture.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/text.h"
#include "rooms/room_link.h"

namespace zv::game {
namespace {

using namespace test;

// Counts the characters in client i's scene. The lookup goes through App::Current(), so it has to
// run inside With, which makes that client the current one.
int CharacterCount(MatchHarness& h, int i) {
  return h.With(i, [] { return static_cast<int>(App::Current()->scene().FindObjectsOfType<PlayerID>().size()); });
}

// A match starts once humans and bots together fill maxPlayers: 2 + 2 fills a room of four, while
// 2 + 1 leaves it waiting.
TEST(MatchStart, StartsWhenEveryHumanIsThereAndTheBotsFillTheRest) {
  struct Case {
    const char* name;
    int humans;
    int maxPlayers;
    std::vector<AIParticipant> bots;
    bool starts;
  };
  const std::vector<Case> cases = {
      {"humans only", 2, 2, {}, true},
      {"two bots fill a room of four", 2, 4, {Bot("Zed", Team::Blue, 2), Bot("Ivo", Team::Red, 3)}, true},
      {"three humans and a bot", 3, 4, {Bot("Zed", Team::Red, 3)}, true},
      {"one bot short", 2, 4, {Bot("Zed", Team::Blue, 2)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MatchHarness h(Options(c.humans, c.maxPlayers));
    ASSERT_TRUE(h.Start());
    AddBots(h, c.bots);
    // Long enough for the start check and the bot spawning, yet still within the three-second
    // countdown.
    h.Advance(1.5);
    for (int i = 0; i < h.size(); ++i) {
      GameController& gc = Gc(h, i);
      EXPECT_EQ(gc.isStart, c.starts) << "client " << i;
      // Counting the runs, beyond checking isStart, catches a countdown that is started twice on
      // one client.
      EXPECT_EQ(gc.countdownRuns(), c.starts ? 1 : 0) << "client " << i;
      EXPECT_EQ(h.With(i, [] { return RoomLink::RoomProperty("StartTime").has_value(); }), c.starts);
      EXPECT_EQ(Ball(h, i) != nullptr, c.starts) << "client " << i;
      // The master spawned each bot for everyone, with the record's name, team and spot.
      const int expectedCharacters = c.humans + (c.starts ? static_cast<int>(c.bots.size()) : 0);
      // Two humans and two bots give 4. In the short room the count stays at 2, because the one
      // listed bot is not spawned before the start.
      EXPECT_EQ(CharacterCount(h, i), expectedCharacters) << "client " << i;
      if (!c.starts) continue;
      std::map<std::string, PlayerID*> bots;
      h.With(i, [&] {
        for (PlayerID* id : App::Current()->scene().FindObjectsOfType<PlayerID>()) {
          // The AIController tells bots from humans. Keying by name means that two bots with the
          // same name would collapse into one entry and fail the size check below.
          if (id->GetComponent<AIController>()) bots[id->playerName] = id;
        }
        return 0;
      });
      ASSERT_EQ(bots.size(), c.bots.size()) << "client " << i;
      for (const AIParticipant& b : c.bots) {
        // A missing name makes operator[] insert a null pointer, which the next line catches.
        PlayerID* id = bots[b.nickName];
        ASSERT_NE(id, nullptr) << b.nickName << " on client " << i;
        EXPECT_EQ(id->team, b.team) << b.nickName;
        const Vec3 spot = gc.playerSpawnPoints[static_cast<size_t>(b.spawnIndex)].position;
        // Height is left out, so a bot that is still dropping or has settled on the ground passes;
        // only its place on the pitch counts.
        EXPECT_LT(
            Distance(Vec3(id->transform().position().x, 0, id->transform().position().z), Vec3(spot.x, 0, spot.z)),
            0.5f)
            << b.nickName << " on client " << i;
      }
    }
    if (!c.starts) {
      // Nothing changes however long it waits.
      h.Advance(3.0);
      for (int i = 0; i < h.size(); ++i) EXPECT_FALSE(Gc(h, i).isStart);
    }
  }
}

TEST(MatchStart, CountdownThreeTwoOneGoOnEveryClient) {
  MatchHarness h(Options(3));
  ASSERT_TRUE(h.Start());
  const int n = h.size();
  // App time at which each client first showed each text.
  std::vector<std::map<std::string, double>> shown(static_cast<size_t>(n));
  // Early starts are collected as flags during the run and checked once afterwards, so a fault is
  // reported once per client and not on every frame.
  std::vector<bool> clockRanEarly(static_cast<size_t>(n), false);
  std::vector<bool> controlEarly(static_cast<size_t>(n), false);
  std::vector<float> leftAtGo(static_cast<size_t>(n), -1.f);
  // 360 frames are six seconds at sixty frames a second, which leaves room for the start delay
  // around the 3.5 s from "3" to the cleared label.
  for (int f = 0; f < 6 * 60; ++f) {
    h.Step();
    for (int i = 0; i < n; ++i) {
      GameController& gc = Gc(h, i);
      const std::string text = gc.countDownText->text;
      auto& seen = shown[static_cast<size_t>(i)];
      const double now = h.player(i).app->time().time();
      // Keeps the first time for each text. An empty label counts only after "GO", because the
      // label may also be empty before the countdown, and that time would spoil the check of when
      // "GO" goes away.
      if (!seen.count(text) && !(text.empty() && !seen.count("GO"))) seen[text] = now;
      auto* pc = gc.localPlayer()->GetComponent<PlayerController>();
      // From "3" until "GO" the clock must be off and show the full five minutes, and the local
      // player must not be controllable.
      if (seen.count("3") && !seen.count("GO")) {
        if (gc.timer->enabled()) clockRanEarly[static_cast<size_t>(i)] = true;
        if (gc.timer->timerText->text != "05 : 00") clockRanEarly[static_cast<size_t>(i)] = true;
        if (pc->enabled()) controlEarly[static_cast<size_t>(i)] = true;
      }
      // The clock's first reading, on the frame after "GO" enabled it.
      if (seen.count("GO") && now > seen["GO"] && leftAtGo[static_cast<size_t>(i)] < 0.f) {
        EXPECT_TRUE(gc.timer->enabled()) << "client " << i;
        EXPECT_TRUE(pc->enabled()) << "client " << i;
        leftAtGo[static_cast<size_t>(i)] = gc.timer->timeLeft;
      }
    }
  }
  // A text change is seen only at a frame boundary, so intervals may be off by one frame; the tiny
  // extra absorbs rounding.
  const double frame = kDt + 1e-6;
  const double firstThree = shown[0].at("3");
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    auto& seen = shown[static_cast<size_t>(i)];
    // Must come before the lookups below, where operator[] would turn a missing text into a time
    // of 0.
    ASSERT_TRUE(seen.count("3") && seen.count("2") && seen.count("1") && seen.count("GO") && seen.count(""));
    EXPECT_NEAR(seen["3"], firstThree, 3 * frame);  // every client starts within a few frames
    EXPECT_NEAR(seen["2"] - seen["3"], 1.0, frame);
    EXPECT_NEAR(seen["1"] - seen["2"], 1.0, frame);
    EXPECT_NEAR(seen["GO"] - seen["1"], 1.0, frame);
    EXPECT_NEAR(seen[""] - seen["GO"], 0.5, frame);
    EXPECT_FALSE(clockRanEarly[static_cast<size_t>(i)]);
    EXPECT_FALSE(controlEarly[static_cast<size_t>(i)]);
    // The first countdown is part of the 300 s, counted from "StartTime".
    EXPECT_NEAR(leftAtGo[static_cast<size_t>(i)], 297.f - static_cast<float>(kDt), 0.1f);
    // The label follows the clock once it runs.
    Timer& clock = *Gc(h, i).timer;
    EXPECT_TRUE(clock.enabled());
    // The clock counts from the first "3", not from "GO": five seconds after "3" it must read
    // about 295.
    EXPECT_NEAR(clock.timeLeft, 300.f - static_cast<float>(h.player(i).app->time().time() - seen["3"]), 0.1f);
    EXPECT_EQ(clock.timerText->text, ClockLabel(clock.timeLeft));
  }
}

}  // namespace
}  // namespace zv::game
