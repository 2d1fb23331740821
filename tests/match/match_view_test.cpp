// What a player sees of the match: the camera brings a ball behind them into view, and a
// goal popup shows its text beside the portrait, each whole.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "characters/ai_controller.h"
#include "match/field/ball_id.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/goal_event.h"
#include "match_fixture.h"
#include "platform/input/orbit_camera.h"
#include "platform/render/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace zv::game {
namespace {

using namespace test;

bool BallOnScreen(MatchHarness& h, int i) {
  return h.With(i, [&] {
    Camera* cam = MainCamera(App::Current()->scene());
    BallID* ball = Ball(h, i);
    if (!cam || !ball) return false;
    cam->SetTargetSize(1280, 720);
    const Vec3 v = cam->WorldToViewportPoint(ball->transform().position());
    return v.z > cam->nearClipPlane && v.x >= 0.f && v.x <= 1.f && v.y >= 0.f && v.y <= 1.f;
  });
}

TEST(MatchView, TheCameraTurnsABallBehindThePlayerIntoView) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  for (int i = 0; i < h.size(); ++i) {
    OrbitCamera* rig = h.With(i, [&] { return Gc(h, i).orbitCamera(); });
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->secondTarget.get(), &Ball(h, i)->gameObject()) << "client " << i << " frames its ball";
  }
  // Blue (player 0) faces -z at its spawn: the ball at rest in front of blue's own goal is
  // behind them, and off their screen.
  PlaceBallInGoal(h, Team::Blue, {0.f, 0.f, -20.f});
  h.Step(2);
  EXPECT_FALSE(BallOnScreen(h, 0)) << "the case starts with the ball out of view";
  h.Advance(1.5);
  EXPECT_TRUE(BallOnScreen(h, 0)) << "a second and a half later the camera shows it";
  EXPECT_TRUE(BallOnScreen(h, 1));
}

TEST(MatchView, TheGoalPopupsTextSitsBesideItsPortraitAndFits) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  Touch(h, Master(h), 0);
  h.Step(3);
  PlaceBallInGoal(h, Team::Red, {0.f, 0.f, 3.f});
  GameObject* canvas = Gc(h, 0).mainCanvas.get();
  ASSERT_NE(canvas, nullptr);
  // the popups take turns; the first to grow to its full size is looked at
  GoalEvent* shown = nullptr;
  ASSERT_TRUE(h.StepUntil(
      [&] {
        return h.With(0, [&] {
          for (int c = 0; c < canvas->transform().childCount(); ++c) {
            auto* ev = canvas->transform().GetChild(c)->gameObject().GetComponent<GoalEvent>();
            if (ev && ev->eventText && ev->eventImage && ev->transform().localScale().x > 0.999f) shown = ev;
          }
          return shown != nullptr;
        });
      },
      3.0));
  ui::Text& text = *shown->eventText;
  SCOPED_TRACE(text.text);
  const ui::Rect popup = shown->gameObject().GetComponent<ui::RectTransform>()->worldRect();
  const ui::Rect picture = shown->eventImage->gameObject().GetComponent<ui::RectTransform>()->worldRect();
  const ui::Rect words = text.gameObject().GetComponent<ui::RectTransform>()->worldRect();
  EXPECT_GT(picture.width, 100.f) << "the portrait is shown at full size";
  EXPECT_EQ(picture.Intersect(words).width * picture.Intersect(words).height, 0.f) << "no text over the portrait";
  EXPECT_GE(words.x, picture.xMax());
  EXPECT_EQ(popup.Intersect(words), words) << "the text stays inside its popup";
  EXPECT_EQ(popup.Intersect(picture), picture);
  EXPECT_LE(text.PreferredHeight(words.width), words.height) << "its lines fit";
  // a long name, on the popup's two lines
  const std::string was = text.text;
  text.text = "Maximilianne\nScored..!!";
  EXPECT_LE(text.PreferredHeight(words.width), words.height) << "two lines of a long name fit";
  text.text = was;
}

// Bots wear the look their list row's portrait shows, one look at a time, not the first
// look for every bot.
TEST(MatchView, EachBotShowsTheLookOfItsPortrait) {
  MatchHarness h(Options(2, 4));
  ASSERT_TRUE(h.Start());
  AIParticipant rook = Bot("Rook", Team::Red, 3), pawn = Bot("Pawn", Team::Blue, 4);
  rook.characterIndex = 7;
  pawn.characterIndex = 2;
  AddBots(h, {rook, pawn});
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  std::set<int> shown;
  h.With(master, [&] {
    for (AIController* bot : App::Current()->scene().FindObjectsOfType<AIController>()) {
      const int skin = bot->GetComponent<AIModification>()->skinIndex;
      int active = 0;
      // The looks hang under the bot's visible body, which turns to watch the ball.
      Transform* looks = bot->transform().Find("Body");
      if (!looks) {
        ADD_FAILURE() << "a bot without its body";
        continue;
      }
      for (int c = 0; c < looks->childCount(); ++c) {
        GameObject& child = looks->GetChild(c)->gameObject();
        if (child.name().rfind("Skin", 0) != 0 || !child.activeSelf()) continue;
        ++active;
        EXPECT_EQ(child.name(), "Skin" + std::to_string(skin)) << bot->GetComponent<PlayerID>()->playerName;
      }
      EXPECT_EQ(active, 1) << "one look at a time";
      shown.insert(skin);
    }
    return 0;
  });
  EXPECT_EQ(shown.size(), 2u) << "the two bots look different";
}

}  // namespace
}  // namespace zv::game
