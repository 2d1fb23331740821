// The results panel each client builds at the end: rows, banner, MVP, the winning-goal
// rule that only the winners' clients apply, the podium, and the reward counter that
// counts up, hands the leave button back and uploads.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match_fixture.h"
#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/render/animation.h"
#include "platform/render/particle_system.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/page_view.h"
#include "platform/ui/text.h"
#include "progression/final_score_item.h"
#include "progression/player_data.h"
#include "progression/score_manager.h"
#include "account/web_config.h"
#include "support/recording_http_server.h"

namespace zv::game {
namespace {

using namespace test;

ScoreManager& Scores(MatchHarness& h, int i) { return *h.With(i, [] { return ScoreManager::Instance(); }); }

bool FastForward(MatchHarness& h, const std::function<bool()>& done, double seconds, double dt = 0.25) {
  for (double t = 0; t < seconds; t += dt) {
    if (done()) return true;
    h.StepFrame(dt);
  }
  return done();
}

// How far the shown character model is from its rest pose.
float OffRest(PlayerID& id) {
  for (int k = 0; k < 12; ++k) {
    Transform* model = id.transform().Find("Skin" + std::to_string(k) + "/Model");
    if (!model || !model->gameObject().activeInHierarchy()) continue;
    return glm::length(model->localPosition()) + glm::length(model->localScale() - Vec3(1.f)) +
           (1.f - std::abs(glm::dot(model->localRotation(), Quat{1.f, 0.f, 0.f, 0.f})));
  }
  return -1.f;
}

int ShownScore(ScoreManager& sm, const std::string& name) {
  auto it = sm.finalScoreItems.find(name);
  if (it == sm.finalScoreItems.end() || !it->second) return -1;
  return std::stoi(it->second->scoreText->text);
}

TEST(ResultsPanel, EachClientDecidesAndShowsTheEndAndCountsItsRewards) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  // Player 0 (blue) scores the only goal: blue wins 1-0.
  Touch(h, Master(h), 0);
  h.Step(3);
  PlaceBallInGoal(h, Team::Red, {0.f, 0.f, 3.f});
  ASSERT_TRUE(h.StepUntil([&] { return Gc(h, 0).isReset && Gc(h, 1).isReset; }, 2.0));
  ASSERT_TRUE(FastForward(h, [&] { return Gc(h, 0).isMatchComplete && Gc(h, 1).isMatchComplete; }, 330.0));
  h.Advance(0.2);

  const std::string winner = h.player(0).name, loser = h.player(1).name;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    ScoreManager& sm = Scores(h, i);
    EXPECT_TRUE(sm.finalScorePanel->activeSelf());
    EXPECT_EQ(sm.totalScoreBlue->text, "01");
    EXPECT_EQ(sm.totalScoreRed->text, "00");
    EXPECT_TRUE(sm.blueTeamWinsText->activeSelf());
    EXPECT_FALSE(sm.orangeTeamWinsText->activeSelf());
    ASSERT_EQ(sm.finalScoreItems.size(), 2u);
    FinalScoreItem* top = sm.finalScoreItems[winner].get();
    FinalScoreItem* bottom = sm.finalScoreItems[loser].get();
    EXPECT_TRUE(top->mvpIcon->activeSelf()) << "the only winner is the MVP";
    EXPECT_FALSE(bottom->mvpIcon->activeSelf());
    EXPECT_EQ(&top->transform().parent()->gameObject(), sm.blueTeamList.get());
    EXPECT_EQ(&bottom->transform().parent()->gameObject(), sm.redTeamList.get());
    EXPECT_EQ(top->goalsText->text, "1");
    // Nobody befriends himself.
    EXPECT_NE(top->addFriendButton->gameObject().activeSelf(), i == 0);
    EXPECT_NE(bottom->addFriendButton->gameObject().activeSelf(), i == 1);
    // The podium: the loser is hidden, the winner stands.
    EXPECT_FALSE(Character(h, i, 1)->gameObject().activeSelf());
    EXPECT_TRUE(Character(h, i, 0)->gameObject().activeSelf());
    // The closing shot: the winner celebrates, one final animation after another.
    Animation* anim = Character(h, i, 0)->GetComponent<Animation>();
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->currentState(), nullptr);
    EXPECT_EQ(anim->currentState()->name().rfind("FinalAnim", 0), 0u) << anim->currentState()->name();
    EXPECT_TRUE(anim->currentState()->enabled);
    EXPECT_GT(OffRest(*Character(h, i, 0)), 0.01f) << "its model is moving";
    EXPECT_FALSE(sm.counterDone());
  }
  // The winner's client credits the winning goal, the loser's does not.
  EXPECT_TRUE(Gc(h, 0).isMatchWin);
  EXPECT_FALSE(Gc(h, 1).isMatchWin);
  EXPECT_EQ(ShownScore(Scores(h, 0), winner), ShownScore(Scores(h, 1), winner) + 1000);
  EXPECT_EQ(Character(h, 0, 0)->winningGoal, 1);
  EXPECT_EQ(Character(h, 1, 0)->winningGoal, 0);
  // The leave button waits for the counter.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(Gc(h, i).leaveGameButton->GetComponent<ui::Button>()->interactable());

  ASSERT_TRUE(FastForward(h, [&] { return Scores(h, 0).counterDone() && Scores(h, 1).counterDone(); }, 60.0, 1.0 / 30));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    ScoreManager& sm = Scores(h, i);
    const Rewards& w = sm.rewards();
    EXPECT_EQ(sm.totalScoreText->text, std::to_string(w.total)) << "the total counted all the way up";
    EXPECT_EQ(sm.xpText->text, std::to_string(sm.profile.xp + w.xpGain));
    EXPECT_EQ(sm.rewardRows[7][1]->text, "3000") << "the match was completed";
    EXPECT_EQ(sm.finalScoreHorizontalScrollSnap->CurrentPage(), 1) << "the tables are shown after the counting";
    EXPECT_TRUE(Gc(h, i).leaveGameButton->GetComponent<ui::Button>()->interactable());
    // No backend in this test: the upload's failure is logged, the panel goes on.
    EXPECT_TRUE(h.player(i).app->log().Contains("ScoreManager_UpdateScore Error"));
  }
  // Winner: goal, first goal, MVP, match complete and win; the loser only completed it.
  EXPECT_EQ(Scores(h, 0).rewards().rows[0].points, 1000);
  EXPECT_EQ(Scores(h, 0).rewards().rows[6].points, 2000);
  EXPECT_EQ(Scores(h, 0).rewards().rows[8].points, 2000);
  EXPECT_EQ(Scores(h, 1).rewards().total, 3000);
}

// Ends the match on client 0 at once, as a quit does: its results panel and counter run.
void QuitOnFirst(MatchHarness& h) {
  h.With(0, [&] {
    GameController& gc = *GameController::Instance();
    gc.isQuit = true;
    gc.GameOver();
    return 0;
  });
}

// The friend list is asked for with the player's own id as the match scene starts, so a
// friend's row shows no add-friend button at the end.
TEST(ResultsPanel, TheFriendListIsAskedForWithThePlayersIdAndHidesTheFriendsButtons) {
  constexpr int kUserID = 4711;
  test_support::RecordingHttpServer web([](const std::string& target) -> std::string {
    if (target.find("GetFriends.php") == std::string::npos) return "Invalid Input";
    if (target.find("UserID=" + std::to_string(kUserID)) == std::string::npos) return "Please provide UserID";
    return R"([{"UserID":"12","Username":"Player2","Goals":"3"}])";
  });
  ASSERT_FALSE(web.url().empty());
  HarnessOptions o = Options(2);
  o.onAppCreated = [&](App& app, int index) {
    app.Service<WebConfig>().baseUrl = web.url();
    if (index == 0) PlayerData::Instance().userID = kUserID;
  };
  MatchHarness h(o);
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  ScoreManager& sm = Scores(h, 0);
  // The reply comes from another thread: waited for in wall time, however fast the match runs.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sm.friends.empty() && std::chrono::steady_clock::now() < giveUp) {
    h.Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_FALSE(sm.friends.empty()) << "no friends read";
  EXPECT_EQ(sm.friends, std::vector<std::string>{"Player2"});
  bool asked = false;
  for (const std::string& t : web.targets()) asked = asked || t.find("UserID=" + std::to_string(kUserID)) != std::string::npos;
  EXPECT_TRUE(asked);

  QuitOnFirst(h);
  h.Advance(0.5);
  ASSERT_EQ(sm.finalScoreItems.count("Player2"), 1u);
  EXPECT_FALSE(sm.finalScoreItems["Player2"]->addFriendButton->gameObject().activeSelf()) << "a friend's row offers friendship";
}

// The reward counter under the figures' display caps (999 diamonds, 1000000 experience):
// a balance above a cap counts on from where it is, one below it stops on the cap, and
// no figure ever falls.
TEST(ResultsPanel, TheCounterNeverFallsAndStopsOnACapItReaches) {
  struct Case {
    const char* name;
    int xp, diamonds;
  };
  const Case cases[] = {
      {"balances above both caps", 1200000, 1500},
      {"balances just below both caps", kXpFigureCap - 10, kDiamondFigureCap - 1},
      {"balances far below", 5000, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HarnessOptions o = Options(2);
    o.onAppCreated = [&](App&, int index) {
      if (index != 0) return;
      PlayerData::Instance().xp = c.xp;
      PlayerData::Instance().diamonds = c.diamonds;
    };
    MatchHarness h(o);
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(WaitForPlay(h));
    // A goal for the local player, so there are diamonds to count.
    Touch(h, Master(h), 0);
    h.Step(3);
    PlaceBallInGoal(h, Team::Red, {0.f, 0.f, 3.f});
    ASSERT_TRUE(h.StepUntil([&] { return Gc(h, 0).isReset; }, 2.0));
    QuitOnFirst(h);
    ScoreManager& sm = Scores(h, 0);
    int lowXp = c.xp, lowDiamonds = c.diamonds, highDiamonds = 0;
    bool started = false;
    ASSERT_TRUE(FastForward(h, [&] {
      const int xp = std::stoi(sm.xpText->text.empty() ? "0" : sm.xpText->text);
      const int d = std::stoi(sm.diamondText->text.empty() ? "0" : sm.diamondText->text);
      started = started || xp == c.xp;
      if (started) {
        lowXp = std::min(lowXp, xp);
        lowDiamonds = std::min(lowDiamonds, d);
        highDiamonds = std::max(highDiamonds, d);
      }
      return sm.counterDone();
    }, 60.0, kDt));
    ASSERT_TRUE(started);
    const Rewards& w = sm.rewards();
    ASSERT_GT(w.diamonds, 0);
    EXPECT_EQ(lowXp, c.xp) << "the experience figure fell";
    EXPECT_EQ(lowDiamonds, c.diamonds) << "the diamonds figure fell";
    auto expected = [](int start, int gain, int cap) { return start <= cap && start + gain >= cap ? cap : start + gain; };
    EXPECT_EQ(std::stoi(sm.xpText->text), expected(c.xp, w.xpGain + w.xpBonus, kXpFigureCap));
    EXPECT_EQ(std::stoi(sm.diamondText->text), expected(c.diamonds, w.diamonds + w.diamondsBonus, kDiamondFigureCap));
    EXPECT_LE(highDiamonds, std::max(c.diamonds + w.diamonds + w.diamondsBonus, kDiamondFigureCap));
  }
}

// The perk badges of a player who plays with both reward perks: each shows in its perk's
// level, its background and both auras in that level's colours.
TEST(ResultsPanel, ThePerkBadgesShowTheirPerksLevels) {
  HarnessOptions o = Options(2);
  o.onAppCreated = [](App&, int index) {
    if (index != 0) return;
    CharacterData c;
    c.index = 0;  // the character selected by default
    c.selectedPerks = {22, -1, 23, -1};
    c.weaponData = {{"DoubleXP", Weapons::DoubleXP, 2}, {"DoubleDiamonds", Weapons::DoubleDiamonds, 3}};
    PlayerData::Instance().characterData = {c};
  };
  MatchHarness h(o);
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  QuitOnFirst(h);
  ScoreManager& sm = Scores(h, 0);
  ASSERT_TRUE(FastForward(h, [&] { return sm.counterDone(); }, 60.0, kDt));
  struct Case {
    const char* name;
    GameObject* badge;
    const std::array<Ref<ParticleSystem>, 2>& auras;
    int level;
  };
  const Case cases[] = {{"DoubleXP", sm.doubleXP.get(), sm.doubleXPAura, 2},
                        {"DoubleDiamonds", sm.doubleDiamond.get(), sm.doubleDiamondAura, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.badge, nullptr);
    EXPECT_TRUE(c.badge->activeSelf());
    auto* bg = c.badge->transform().GetChild(1)->gameObject().GetComponent<ui::Image>();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->sprite.name, "perk/bg" + std::to_string(c.level));
    for (const auto& aura : c.auras) {
      ASSERT_TRUE(aura);
      EXPECT_EQ(aura->main.startColor, sm.weaponLevelColors[static_cast<size_t>(c.level)]);
      EXPECT_TRUE(aura->isPlaying());
    }
  }
  EXPECT_NE(sm.weaponLevelColors[2], sm.weaponLevelColors[3]);
}

}  // namespace
}  // namespace zv::game

namespace zv::game {
namespace {

// "+" on a bot's row asks no backend and says why; the waiting screen then reads as before.
TEST(ResultsPanel, AFriendRequestToABotSaysWhyItCannotBe) {
  MatchHarness h(Options(2, 4));
  ASSERT_TRUE(h.Start());
  AddBots(h, {Bot("Zed", Team::Blue, 2), Bot("Ivo", Team::Red, 3)});
  ASSERT_TRUE(WaitForPlay(h));
  Gc(h, 0).isQuit = true;
  h.With(0, [&] { Gc(h, 0).GameOver(); });
  ScoreManager& sm = Scores(h, 0);
  Transform* chat = h.With(0, [] { return App::Current()->scene().Find("HUD")->transform().Find("ChatButton"); });
  ASSERT_NE(chat, nullptr);
  EXPECT_FALSE(chat->gameObject().activeSelf()) << "the chat button gives way to the results";
  ASSERT_TRUE(sm.finalScoreItems.count("Zed"));
  FinalScoreItem* bot = sm.finalScoreItems["Zed"].get();
  ASSERT_NE(bot, nullptr);
  EXPECT_TRUE(bot->isBot);
  EXPECT_FALSE(sm.finalScoreItems["Player2"]->isBot);
  GameObject* waiting = sm.waitingScreen.get();
  ui::Text* said = waiting->GetComponentInChildren<ui::Text>(true);
  const std::string before = said->text;
  h.With(0, [&] { bot->AddFriend(); });
  h.Step(2);
  EXPECT_TRUE(waiting->activeSelf());
  EXPECT_EQ(said->text, "Zed is a bot: bots take no friend requests.");
  EXPECT_TRUE(bot->addFriendButton->interactable()) << "nothing was sent";
  h.Advance(2.5);
  EXPECT_FALSE(waiting->activeSelf());
  EXPECT_EQ(said->text, before);
  EXPECT_FALSE(h.player(0).app->log().Contains("FinalScoreItem_AddFriend")) << "no request went out";
}

}  // namespace
}  // namespace zv::game
