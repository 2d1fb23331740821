// The match HUD's controls as each player sees them: pictures where the touch controls
// take their presses, the held look, and the blue set for a blue player only.
#include <gtest/gtest.h>

#include "content/art/art.h"
#include "frontend/ui_manager.h"
#include "match/game_controller.h"
#include "match_fixture.h"
#include "platform/core/app.h"
#include "platform/input/input.h"
#include "platform/input/touch_controls.h"
#include "platform/render/image.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace zv::game {
namespace {

using namespace test;

// Searches the scene of client i alone, by Image component. The true argument brings in inactive
// objects too, which the test below needs because the held copies stay inactive until a press. The
// first match wins, and a name that no Image carries gives null, so callers assert before using
// the result.
GameObject* Named(MatchHarness& h, int i, const std::string& name) {
  for (ui::Image* img : h.player(i).app->scene().FindObjectsOfType<ui::Image>(true)) {
    if (img->gameObject().name() == name) return &img->gameObject();
  }
  return nullptr;
}

TEST(MatchHudSkin, BluePlayerSeesTheBlueControlsAndRedTheDefault) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  TextureLibrary pictures(*h.player(0).app);
  art::RegisterPictures(pictures);
  // The two arrays run in parallel: objects[k] must show pictureOf[k], so entries are added or
  // moved in pairs. A button and its "CD" copy share one picture, since the held look comes from a
  // tint and not from separate art.
  const char* objects[] = {"JumpButton", "JumpButtonCD", "DodgeButton", "DodgeButtonCD", "JoystickBG", "JoystickKnob", "PauseButton"};
  const char* pictureOf[] = {"hud/jump", "hud/jump", "hud/dodge", "hud/dodge", "hud/joystick_bg", "hud/joystick_knob", "hud/pause"};
  for (int i = 0; i < 2; ++i) {
    const bool blue = Gc(h, i).team == "blue";
    EXPECT_EQ(blue, i == 0) << "the harness puts player 0 on blue";
    for (size_t k = 0; k < std::size(objects); ++k) {
      GameObject* o = Named(h, i, objects[k]);
      ASSERT_NE(o, nullptr) << objects[k];
      const ui::Sprite& s = o->GetComponent<ui::Image>()->sprite;
      // For k = 2, the blue client must show "hud/dodge_blue" and the red one plain "hud/dodge".
      EXPECT_EQ(s.name, std::string(pictureOf[k]) + (blue ? "_blue" : "")) << "client " << i << " " << objects[k];
      // Stops here on an unknown name, because the next line uses the result of Find without a
      // null check.
      ASSERT_TRUE(pictures.Has(s.name)) << s.name << " is drawn";
      EXPECT_EQ(s.size.x, static_cast<float>(pictures.Find(s.name)->width()));
    }
  }
  // The two sets really look different: the jump face is orange for red, cyan for blue.
  const Image* red = pictures.Find("hud/jump");
  const Image* blueJump = pictures.Find("hud/jump_blue");
  const int c = red->width() / 2;
  // Reads both pictures at the same spot, a sixth of the width in from the edge: for a width of
  // 96, c is 48 and the spot is (16, 48). The spot is worked out from the red picture, so the
  // comparison relies on both having the same size.
  const Color r = red->Get(c / 3, c), b = blueJump->Get(c / 3, c);
  // Channels are compared within one pixel, so the shades can be retuned as long as the dominant
  // colour stays.
  EXPECT_GT(r.r, r.b);
  EXPECT_GT(b.b, b.r);
}

TEST(MatchHudSkin, ControlPicturesSitOnTheTouchControlsAndDarkenWhileHeld) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  App& app = *h.player(0).app;
  TouchControls* tc = app.scene().FindObjectOfType<TouchControls>();
  ASSERT_NE(tc, nullptr);
  GameObject* jump = Named(h, 0, "JumpButton");
  GameObject* held = Named(h, 0, "JumpButtonCD");
  ASSERT_TRUE(jump && held);
  h.Advance(0.1);
  const ui::Rect r = jump->GetComponent<ui::RectTransform>()->worldRect();
  EXPECT_NEAR(r.center().x, tc->jumpCentre.x, 0.5f);
  EXPECT_NEAR(r.center().y, tc->jumpCentre.y, 0.5f);
  EXPECT_GE(r.width, 2 * tc->buttonRadius) << "covers the press area";
  EXPECT_FALSE(jump->GetComponent<ui::Image>()->raycastTarget) << "the press still reaches the touch control";
  EXPECT_TRUE(jump->activeInHierarchy());
  EXPECT_FALSE(held->activeInHierarchy());
  app.Service<Input>().SetVirtualButton("Fire1", true);
  h.Advance(0.1);
  EXPECT_TRUE(held->activeInHierarchy()) << "the darker copy shows while the jump is held";
  EXPECT_LT(held->GetComponent<ui::Image>()->color.r, 1.f);
  app.Service<Input>().SetVirtualButton("Fire1", false);
  h.Advance(0.1);
  EXPECT_FALSE(held->activeInHierarchy());

  GameObject* knob = Named(h, 0, "JoystickKnob");
  ASSERT_NE(knob, nullptr);
  TouchJoystick& stick = app.Service<Input>().joystick();
  stick.SetShown(false);
  h.Advance(0.1);
  EXPECT_FALSE(knob->activeInHierarchy()) << "no stick, no stick pictures";
  stick.SetShown(true);
  h.Advance(0.1);
  EXPECT_TRUE(knob->activeInHierarchy());
  const ui::Rect k = knob->GetComponent<ui::RectTransform>()->worldRect();
  EXPECT_NEAR(k.center().x, stick.knob().x, 0.5f) << "the knob picture is where the knob is";
  EXPECT_NEAR(k.center().y, stick.knob().y, 0.5f);
}

}  // namespace
}  // namespace zv::game
