// The results panel each client builds at the end: rows, banner, MVP, the winning-goal
// rule that only the winners' clients apply, the podium, and the reward counter that
// counts up, hands the leave button back and uploads.
#include <gtest/gtest.h>

#include <functional>

#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match_fixture.h"
#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/render/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/page_view.h"
#include "platform/ui/text.h"
#include "progression/final_score_item.h"
#include "progression/score_manager.h"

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
