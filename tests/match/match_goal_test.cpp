// Goals across clients: who is credited, the scores, the award events and popups,
// hat-tricks, the spawn rotation after each goal, and the whole-ball rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "characters/ai_controller.h"
#include "characters/player_controller.h"
#include "match/field/ball_id.h"
#include "match/field/match_rules.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/goal_event.h"
#include "match_fixture.h"
#include "platform/render/image.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progression/player_data.h"
#include "progression/score_manager.h"
#include "rooms/room_link.h"

namespace zv::game {
namespace {

using namespace test;
using Payload = std::array<int, 4>;

// Steps until every client is in the goal pause.
bool WaitForGoal(MatchHarness& h, double timeout = 2.0) {
  return h.StepUntil(
      [&] {
        for (int i = 0; i < h.size(); ++i) {
          if (!Gc(h, i).isReset) return false;
        }
        return true;
      },
      timeout);
}

// Each popup of client i by its text: the picture it shows, if the client's art library
// has that picture and the popup's image draws it; "" when it would draw nothing.
std::map<std::string, std::string> PopupPictures(MatchHarness& h, int i) {
  return h.With(i, [&] {
    std::map<std::string, std::string> out;
    const TextureLibrary& art = App::Current()->Service<TextureLibrary>();
    GameObject* canvas = Gc(h, i).mainCanvas.get();
    for (int c = 0; canvas && c < canvas->transform().childCount(); ++c) {
      auto* ev = canvas->transform().GetChild(c)->gameObject().GetComponent<GoalEvent>();
      if (!ev || !ev->eventText) continue;
      const ui::Image* img = ev->eventImage.get();
      const bool drawn = img && img->enabled() && img->gameObject().activeSelf() && img->color.a > 0.f &&
                         art.Has(img->sprite.name);
      out[ev->eventText->text] = drawn ? img->sprite.name : "";
    }
    return out;
  });
}

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(MatchGoal, CreditScoresAndAwardsFollowTheScorerRules) {
  // Player 0 is blue (defends +z), player 1 red (defends -z).
  struct Case {
    const char* name;
    std::vector<int> touches;  // players whose touches reach the ball, in order
    Team into;                 // the team whose goalpost the ball enters
    float ballTimer;           // the ball's fastest-goal window clock
    int credited;              // player credited, or -1
    const char* popupOnAll;    // the popup every client shows when nobody is credited
    bool firstGoal, fastestGoal;
    int red, blue;  // the scores after the goal
  };
  const Case cases[] = {
      {"blue scores on red", {0}, Team::Red, 5.f, 0, nullptr, true, true, 0, 1},
      {"red scores on blue, not the first goal any more", {1}, Team::Blue, 0.5f, 1, nullptr, false, false, 1, 1},
      {"blue own goal, no red toucher", {0}, Team::Blue, 29.9f, -1, "Red\nScored..!!", false, true, 2, 1},
      {"blue own goal after a red touch credits red", {1, 0}, Team::Blue, 0.5f, 1, nullptr, false, false, 3, 1},
      {"red own goal, no blue toucher", {1}, Team::Red, 0.5f, -1, "Blue\nScored..!!", false, false, 3, 2},
  };
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ScoreEvents events(h);
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  std::array<int, 2> goals{0, 0}, points{0, 0}, firsts{0, 0}, fastests{0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.Clear();
    for (int p : c.touches) Touch(h, master, p);
    h.Step(3);  // the touches reach everyone
    Ball(h, master)->timer = c.ballTimer;
    PlaceBallInGoal(h, c.into, {0.f, 0.f, 3.f});
    ASSERT_TRUE(WaitForGoal(h));
    h.Advance(0.2);  // award events and properties arrive

    const int owner = c.touches.back();
    const int scorerView = c.credited < 0 ? -1 : ViewOf(h, c.credited);
    std::vector<Payload> expected;
    if (c.firstGoal) expected.push_back({ViewOf(h, owner), 500, 0, scorerView});
    if (c.fastestGoal) expected.push_back({ViewOf(h, owner), 500, 1, scorerView});
    if (c.credited >= 0) {
      goals[static_cast<size_t>(c.credited)] += 1;
      points[static_cast<size_t>(c.credited)] += 1000;
    }
    if (scorerView != -1) {  // receivers credit element 0 and skip events without a scorer
      for (const Payload& e : expected) {
        points[static_cast<size_t>(owner)] += 500;
        (e[2] == 0 ? firsts : fastests)[static_cast<size_t>(owner)] += 1;
      }
    }
    for (int i = 0; i < h.size(); ++i) {
      SCOPED_TRACE("client " + std::to_string(i));
      GameController& gc = Gc(h, i);
      EXPECT_EQ(RoomInt(h, i, "RedTeamScore"), c.red);
      EXPECT_EQ(RoomInt(h, i, "BlueTeamScore"), c.blue);
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(gc.redTeamScore[static_cast<size_t>(k)]->text, TwoDigits(c.red));
        EXPECT_EQ(gc.blueTeamScore[static_cast<size_t>(k)]->text, TwoDigits(c.blue));
      }
      EXPECT_EQ(events.at(i), expected);
      for (int p = 0; p < 2; ++p) {
        PlayerID* id = Character(h, i, p);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->goals, goals[static_cast<size_t>(p)]) << "player " << p;
        EXPECT_EQ(id->totalScore, points[static_cast<size_t>(p)]) << "player " << p;
        EXPECT_EQ(id->firstGoal, firsts[static_cast<size_t>(p)]) << "player " << p;
        EXPECT_EQ(id->fastestGoal, fastests[static_cast<size_t>(p)]) << "player " << p;
      }
      const std::vector<std::string> popups = PopupTexts(h, i);
      if (c.credited < 0) {
        EXPECT_EQ(popups, std::vector<std::string>{c.popupOnAll});
        GoalEvent* popup = gc.mainCanvas->transform().GetChild(0)->gameObject().GetComponent<GoalEvent>();
        EXPECT_EQ(popup->eventImage->sprite, gc.eventImages[6]);  // the goal picture, no portrait
        EXPECT_EQ(gc.winningGoalScorerRedTeam.get(), nullptr);
        EXPECT_EQ(gc.winningGoalScorerBlueTeam.get(), nullptr);
      } else {
        PlayerID* scorer = Character(h, i, c.credited);
        Ref<PlayerID>& winner = scorer->team == Team::Red ? gc.winningGoalScorerRedTeam : gc.winningGoalScorerBlueTeam;
        EXPECT_EQ(winner.get(), scorer);
        if (i == c.credited) {
          EXPECT_TRUE(Has(popups, "Goal\n+1000"));
          EXPECT_EQ(Has(popups, "First Goal\n+500"), c.firstGoal && i == owner);
          EXPECT_EQ(Has(popups, "Fastest Goal\n+500"), c.fastestGoal && i == owner);
        } else {
          EXPECT_EQ(popups, std::vector<std::string>{scorer->playerName + "\nScored..!!"});
          // Another player's goal shows that character's portrait.
          GoalEvent* popup = gc.mainCanvas->transform().GetChild(0)->gameObject().GetComponent<GoalEvent>();
          ASSERT_NE(popup, nullptr);
          const int skin = scorer->GetComponent<PlayerModification>()->skinIndex;
          const ui::Sprite portrait =
              h.With(i, [&] { return ScoreManager::Instance()->charSprites[static_cast<size_t>(skin)]; });
          EXPECT_FALSE(portrait.empty());
          EXPECT_EQ(popup->eventImage->sprite, portrait);
        }
      }
    }
    // Every popup grows into view in its turn, whoever it is for.
    std::map<std::pair<int, std::string>, float> grown;
    for (int frame = 0; frame < 240; ++frame) {
      for (int i = 0; i < h.size(); ++i) {
        GameObject* canvas = Gc(h, i).mainCanvas.get();
        for (int k = 0; k < canvas->transform().childCount(); ++k) {
          GameObject& popup = canvas->transform().GetChild(k)->gameObject();
          if (auto* ev = popup.GetComponent<GoalEvent>()) {
            float& most = grown[{i, ev->eventText->text}];
            most = std::max(most, popup.transform().localScale().x);
          }
        }
      }
      h.Step(1);
    }
    for (const auto& [popup, scale] : grown) {
      EXPECT_GT(scale, 0.9f) << "client " << popup.first << ": popup \"" << popup.second << "\" never grew";
    }
    ASSERT_TRUE(WaitForPlay(h));
  }
  // Both scorers were cleared by the uncredited goal and only red has scored since.
  for (int i = 0; i < h.size(); ++i) {
    EXPECT_EQ(Gc(h, i).winningGoalScorerBlueTeam.get(), nullptr);
    EXPECT_EQ(Gc(h, i).winningGoalScorerRedTeam.get(), nullptr);
  }
}

TEST(MatchGoal, EveryThirdGoalOfOneCharacterIsAHatTrick) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  const int scorer = 1;  // red, not the master: its own client shows its popups
  // Today's mission is the hat-trick mission, with room for more than two steps.
  for (int i = 0; i < h.size(); ++i) {
    h.With(i, [] {
      PlayerData& p = PlayerData::Instance();
      p.activeMissionID = 0;
      p.mission.missions[0].isActive = true;
      p.mission.missions[0].missionGoal.requiredAmount = 10;
    });
  }
  for (int goal = 1; goal <= 6; ++goal) {
    SCOPED_TRACE("goal " + std::to_string(goal));
    Touch(h, master, scorer);
    h.Step(3);
    Ball(h, master)->timer = 0.5f;  // outside the fastest-goal window
    PlaceBallInGoal(h, Team::Blue, {2.f, 0.f, 3.f});
    ASSERT_TRUE(WaitForGoal(h));
    h.Advance(0.2);
    const bool hatTrick = goal % 3 == 0;
    std::vector<std::string> own{"Goal\n+1000"};
    if (goal == 1) own.push_back("First Goal\n+500");
    if (hatTrick) own.push_back("Hattrick\n+1500");
    std::vector<std::string> seen = PopupTexts(h, scorer);
    // The award event may arrive before or after the goal itself; the hat-trick follows the goal.
    if (goal == 1 && seen.size() == 2 && seen[0] == "First Goal\n+500") std::swap(seen[0], seen[1]);
    EXPECT_EQ(seen, own);
    EXPECT_EQ(PopupTexts(h, 0), std::vector<std::string>{"Player2\nScored..!!"});
    // Every award popup shows a picture of its own, the goal's differing from the awards'.
    const auto pictures = PopupPictures(h, scorer);
    std::set<std::string> distinct;
    for (const auto& [text, picture] : pictures) {
      EXPECT_FALSE(picture.empty()) << "popup \"" << text << "\" shows no picture";
      distinct.insert(picture);
    }
    EXPECT_EQ(distinct.size(), pictures.size()) << "two kinds of popup share one picture";
    const auto others = PopupPictures(h, 0);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_FALSE(others.begin()->second.empty()) << "the other client's popup shows the scorer's portrait";
    for (int i = 0; i < h.size(); ++i) {
      PlayerID* id = Character(h, i, scorer);
      EXPECT_EQ(id->goals, goal) << "client " << i;
      EXPECT_EQ(id->hatTrick, goal / 3) << "client " << i;
    }
    // The daily mission for hat-tricks moves only for the scorer's own profile.
    auto hatTrickMissions = [&](int i) {
      return h.With(i, [] { return PlayerData::Instance().mission.missions[0].missionGoal.currentAmount; });
    };
    EXPECT_EQ(hatTrickMissions(scorer), goal / 3);
    EXPECT_EQ(hatTrickMissions(0), 0);
    ASSERT_TRUE(WaitForPlay(h));
  }
}

TEST(MatchGoal, SpawnIndicesRotateAfterEveryGoal) {
  // Two humans and a red bot; the master starts them near the ends of the rotation.
  MatchHarness h(Options(2, 3));
  ASSERT_TRUE(h.Start());
  AddBots(h, {Bot("Rook", Team::Red, 9)});
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  h.With(master, [&] {
    RoomLink::SetPlayerProperties(h.player(0).net->localActor(), {{"SpawnIndex", 6}});
    RoomLink::SetPlayerProperties(h.player(1).net->localActor(), {{"SpawnIndex", 7}});
    return 0;
  });
  h.Step(3);
  PlayerID* bot = h.With(master, [] {
    for (PlayerID* id : App::Current()->scene().FindObjectsOfType<PlayerID>()) {
      if (id->GetComponent<AIController>()) return id;
    }
    return static_cast<PlayerID*>(nullptr);
  });
  ASSERT_NE(bot, nullptr);
  ASSERT_EQ(bot->spawnIndex, 9);
  struct After {
    int blue, red, bot;
  };
  const After rotation[] = {{8, 9, 1}, {0, 1, 3}, {2, 3, 5}};
  for (const After& next : rotation) {
    SCOPED_TRACE("blue " + std::to_string(next.blue) + ", red " + std::to_string(next.red));
    Touch(h, master, 0);
    h.Step(3);
    PlaceBallInGoal(h, Team::Red, {0.f, 0.f, 3.f});
    ASSERT_TRUE(WaitForGoal(h));
    h.Advance(1.0);
    for (int i = 0; i < h.size(); ++i) {
      EXPECT_EQ(PlayerSpawnIndex(h, i, 0), next.blue) << "client " << i;
      EXPECT_EQ(PlayerSpawnIndex(h, i, 1), next.red) << "client " << i;
    }
    EXPECT_EQ(bot->spawnIndex, next.bot);
    // Everyone is put back on the new spot when the pause ends.
    ASSERT_TRUE(
        h.StepUntil([&] { return Gc(h, 0).countDownText->text == "3" && Gc(h, 1).countDownText->text == "3"; }, 6.0));
    h.Step(2);
    auto flat = [](const Vec3& v) { return Vec3(v.x, 0.f, v.z); };
    for (int p = 0; p < 2; ++p) {
      GameController& gc = Gc(h, p);
      EXPECT_EQ(gc.spawnIndex, p == 0 ? next.blue : next.red);
      const Vec3 spot = gc.playerSpawnPoints[static_cast<size_t>(gc.spawnIndex)].position;
      EXPECT_LT(Distance(flat(gc.localPlayer()->transform().position()), flat(spot)), 0.3f) << "player " << p;
    }
    const Vec3 botSpot = Gc(h, master).playerSpawnPoints[static_cast<size_t>(next.bot)].position;
    EXPECT_LT(Distance(flat(bot->transform().position()), flat(botSpot)), 0.3f);
    ASSERT_TRUE(WaitForPlay(h));
  }
}

TEST(MatchGoal, OnlyAWholeBallInsideScores) {
  struct Case {
    const char* name;
    float depth;  // ball centre behind the goal mouth
    bool scores;
  };
  const float r = 1.2f;
  const Case cases[] = {
      {"half out of the mouth", 0.f, false},
      {"a sliver still out", r - 0.1f, false},
      {"just wholly in", r + 0.2f, true},
  };
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  int blue = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Touch(h, master, 0);
    h.Step(3);
    PlaceBallInGoal(h, Team::Red, {0.f, 0.f, c.depth});
    h.Advance(1.0);
    if (c.scores) ++blue;
    for (int i = 0; i < h.size(); ++i) {
      EXPECT_EQ(RoomInt(h, i, "BlueTeamScore"), blue) << "client " << i;
      EXPECT_EQ(Gc(h, i).isReset, c.scores) << "client " << i;
    }
    if (c.scores) {
      ASSERT_TRUE(WaitForPlay(h));
    } else {
      // Still there and still at rest where it was put.
      ASSERT_NE(Ball(h, master), nullptr);
      EXPECT_NEAR(std::abs(Ball(h, master)->transform().position().z), 94.f + c.depth, 0.2f);
    }
  }
}


TEST(MatchGoal, ALongFrameCountsOneGoalAndLeavesOneBall) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  Touch(h, master, 0);
  h.Step(3);
  PlaceBallInGoal(h, Team::Red, {0.f, 0.f, 3.f});
  // A hitch: the longest frame there is, many physics steps with the ball in the goal.
  h.StepFrame(1.0 / 3.0);
  h.Advance(0.5);
  for (int i = 0; i < h.size(); ++i) EXPECT_EQ(RoomInt(h, i, "BlueTeamScore"), 1) << "client " << i;
  ASSERT_TRUE(WaitForPlay(h));
  for (int i = 0; i < h.size(); ++i) {
    const int balls = h.With(i, [] { return static_cast<int>(App::Current()->scene().FindObjectsOfType<BallID>(true).size()); });
    EXPECT_EQ(balls, 1) << "client " << i << " has balls left over from the goal";
  }
}

}  // namespace
}  // namespace zv::game
