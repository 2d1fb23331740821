// The match HUD's buttons as a player presses them: each shrinks about its own centre
// while held and comes back on release; the chat button opens the quick-chat panel and
// Esc closes it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frontend/cosmetics/pointer_feedback.h"
#include "match/game_controller.h"
#include "match_fixture.h"
#include "platform/core/app.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "rooms/lobby/chat_manager.h"

namespace zv::game {
namespace {

using namespace test;

// Looks through hidden buttons too and returns the first exact name match, or null when no button
// has that name, so callers must check the result.
GameObject* Named(App& app, const std::string& name) {
  for (ui::Button* b : app.scene().FindObjectsOfType<ui::Button>(true)) {
    if (b->gameObject().name() == name) return &b->gameObject();
  }
  return nullptr;
}

// The object must have a RectTransform. The rectangle is a copy, so one taken before a press can
// be compared with one taken during it.
ui::Rect RectOf(GameObject& o) { return o.GetComponent<ui::RectTransform>()->worldRect(); }

TEST(HudButtons, EveryButtonShrinksAboutItsCentreWhileHeldAndChatOpensOnClickAndClosesOnEsc) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  App& app = *h.player(0).app;
  int buttons = 0;
  for (ui::Button* b : app.scene().FindObjectsOfType<ui::Button>(true)) {
    ++buttons;
    EXPECT_NE(b->GetComponent<ButtonScale>(), nullptr) << b->gameObject().name() << " does not answer a press";
  }
  EXPECT_GT(buttons, 20) << "the pause, chat, quick messages, pause menu and results buttons";

  // The weapon buttons shown sit on the panel's slots, as drawn.
  int placed = 0;
  // Unlike the count above, this search leaves out inactive buttons. The slots below are searched
  // with inactive ones included.
  for (ui::Button* b : app.scene().FindObjectsOfType<ui::Button>()) {
    if (b->gameObject().name().rfind("Weapon", 0) != 0) continue;
    const ui::Rect r = RectOf(b->gameObject());
    bool onSlot = false;
    for (ui::RectTransform* slot : app.scene().FindObjectsOfType<ui::RectTransform>(true)) {
      if (slot->gameObject().name().rfind("Slot", 0) != 0) continue;
      const ui::Rect at = slot->worldRect();
      // Any one slot will do, if the centres agree within half a unit on both axes.
      onSlot = onSlot || (std::abs(at.center().x - r.center().x) < 0.5f && std::abs(at.center().y - r.center().y) < 0.5f);
    }
    EXPECT_TRUE(onSlot) << b->gameObject().name() << " is off its slot";
    ++placed;
  }
  // Without this count the loop would pass when no weapon button is shown at all.
  EXPECT_GT(placed, 0) << "the loadout shows weapon buttons";

  GameObject* chat = Named(app, "ChatButton");
  GameObject* pause = Named(app, "PauseButton");
  ASSERT_TRUE(chat && pause);
  ChatManager* manager = h.With(0, [] { return App::Current()->scene().FindObjectOfType<ChatManager>(); });
  ASSERT_NE(manager, nullptr);
  // The panel must start shut, or finding it open after the click would prove nothing.
  ASSERT_FALSE(manager->chatPanel->activeSelf());

  // Pressed where the player sees it: the rectangle's centre.
  const ui::Rect before = RectOf(*chat);
  EXPECT_GT(before.x, 1600.f) << "on the right of the 1920-wide canvas";
  EXPECT_LT(before.x + before.width, 1920.f) << "wholly on screen";
  ui::UiSystem& system = app.scene().System<ui::UiSystem>();
  // Press and release use the same point. Since the button shrinks about its centre, that point
  // stays inside it while held, so the release still counts as a click.
  h.With(0, [&] { system.PointerDown(before.center()); return 0; });
  h.Advance(0.5);
  const ui::Rect held = RectOf(*chat);
  // A button 100 wide would be 90 while held, give or take 1.
  EXPECT_NEAR(held.width, before.width * 0.9f, 1.f) << "shrunk while held";
  EXPECT_NEAR(held.center().x, before.center().x, 0.5f) << "about its centre";
  EXPECT_NEAR(held.center().y, before.center().y, 0.5f);
  EXPECT_FLOAT_EQ(RectOf(*pause).width, 100.f) << "only the held button shrinks";
  h.With(0, [&] { system.PointerUp(before.center()); return 0; });
  h.Advance(0.5);
  EXPECT_NEAR(RectOf(*chat).width, before.width, 0.5f) << "back to its size on release";
  EXPECT_TRUE(manager->chatPanel->activeSelf()) << "the click opened the quick-chat panel";
  // Esc backs out of the panel, not into the pause menu.
  h.With(0, [&] { system.KeyDown(ui::UiKey::Escape); return 0; });
  // Two things must hold after the one key press: the chat panel is shut and the pause panel has
  // not opened in its place.
  h.Advance(0.1);
  EXPECT_FALSE(manager->chatPanel->activeSelf()) << "Esc leaves the chat panel open";
  EXPECT_FALSE(Gc(h, 0).pausePanel->activeSelf()) << "Esc in the chat panel paused the match";
}

}  // namespace
}  // namespace zv::game
