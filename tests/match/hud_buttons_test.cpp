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
#include "platform/input/input.h"
#include "platform/ui/text.h"
#include "rooms/lobby/chat_manager.h"
#include "weapons/weapon_carrier.h"
#include "weapons/weapon_level_manager.h"
#include "weapons/weapon_master.h"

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

int Launches(MatchHarness& h) { return static_cast<int>(h.player(0).app->Service<WeaponLaunchLog>().launches.size()); }

// Taps a key on player 0's keyboard, one frame down.
void Tap(MatchHarness& h, Key k) {
  Input& in = h.player(0).app->Service<Input>();
  in.KeyDown(k);
  h.Step(1);
  in.KeyUp(k);
  h.Step(1);
}

// A key is the slot's button pressed by hand: it launches an equipped weapon whose
// cooldown is over, and nothing else (keypad 5 once gave Speed to anyone, equipped or
// not, twenty times in forty frames). Each shown slot names its key.
TEST(HudButtons, ShortcutKeysLaunchOnlyEquippedWeaponsWhoseCooldownIsOverAndSlotsNameThem) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  App& app = *h.player(0).app;
  constexpr int kPowercharge = 14, kSpeed = 15;
  app.Service<WeaponProfile>().loadout = [] {
    WeaponLoadout l;
    l.selectedPerks = {kPowercharge, -1, -1, -1};
    l.availableSlots = {1, 1, 0, 0};
    l.weaponData = {WeaponData{"Powercharge", Weapons::Powercharge, 1}};
    return l;
  };
  h.With(0, [] {
    WeaponManager::instance()->SetUpHud();
    return 0;
  });
  for (int i = 0; i < 20; ++i) Tap(h, Key::Keypad5);
  EXPECT_EQ(Launches(h), 0) << "keypad 5 launched Speed, which is not equipped";
  EXPECT_EQ(h.With(0, [] { return WeaponManager::instance()->weapon; }), -1);

  Tap(h, Key::Keypad4);
  EXPECT_EQ(Launches(h), 1) << "keypad 4 launches the equipped Powercharge";
  for (int i = 0; i < 10; ++i) Tap(h, Key::Keypad4);
  EXPECT_EQ(Launches(h), 1) << "a key launched again while the button cools down";
  h.Advance(app.scene().FindObjectOfType<WeaponLevelManager>()->CoolDownOf(kPowercharge) + 0.2);
  Tap(h, Key::Keypad4);
  EXPECT_EQ(Launches(h), 2) << "the cooldown is over: the key launches again";

  auto capOf = [&](int w) -> std::string {
    ui::Button* b = h.With(0, [w] { return WeaponManager::instance()->weapons[static_cast<size_t>(w)].button.get(); });
    GameObject* key = nullptr;
    for (int i = 0; b && i < b->transform().childCount(); ++i) {
      if (b->transform().GetChild(i)->gameObject().name() == "Key") key = &b->transform().GetChild(i)->gameObject();
    }
    ui::Text* t = key ? key->GetComponentInChildren<ui::Text>(true) : nullptr;
    return key && key->activeInHierarchy() && t ? t->text : std::string("(none)");
  };
  EXPECT_EQ(capOf(kPowercharge), "Num 4");
  EXPECT_EQ(capOf(kSpeed), "(none)") << "a weapon that is not equipped shows no key";
  const struct {
    int weapon;
    const char* cap;
  } caps[] = {{0, "1"}, {2, "4"}, {3, "3"}, {9, "0"}, {20, "Num +"}, {21, "Num ."}};
  for (const auto& c : caps) {
    h.With(0, [&] {
      WeaponManager::instance()->weapons[static_cast<size_t>(c.weapon)].button->gameObject().SetActive(true);
      return 0;
    });
    EXPECT_EQ(capOf(c.weapon), c.cap) << "weapon " << c.weapon;
  }
}

// The pause panel lies over the weapon panel, the controls and the chat button: its Leave
// is drawn over them and takes the click where the player sees it.
TEST(HudButtons, PausePanelCoversTheWeaponPanelAndItsLeaveTakesTheClick) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  App& app = *h.player(0).app;
  GameController& gc = Gc(h, 0);
  h.With(0, [&] {
    gc.OpenPauseMenu();
    return 0;
  });
  h.Advance(0.2);
  ui::UiSystem& system = app.scene().System<ui::UiSystem>();
  std::vector<ui::UiElement> drawn = h.With(0, [&] { return system.CollectElements(); });
  GameObject* pausePanel = gc.pausePanel.get();
  GameObject* power = gc.powerHUD.get();
  ASSERT_TRUE(pausePanel && power);
  GameObject* chat = Named(app, "ChatButton");
  ASSERT_NE(chat, nullptr);
  int firstPause = -1, lastPower = -1, lastChat = -1;
  for (int i = 0; i < static_cast<int>(drawn.size()); ++i) {
    const Transform& t = drawn[static_cast<size_t>(i)].object->transform();
    if (firstPause < 0 && (t.IsChildOf(pausePanel->transform()) || &t == &pausePanel->transform())) firstPause = i;
    if (t.IsChildOf(power->transform())) lastPower = i;
    if (&t == &chat->transform() || t.IsChildOf(chat->transform())) lastChat = i;
  }
  ASSERT_GE(firstPause, 0);
  ASSERT_GE(lastPower, 0) << "the weapon panel shows buttons";
  ASSERT_GE(lastChat, 0) << "the chat button is shown";
  EXPECT_LT(lastPower, firstPause) << "a weapon button is drawn over the pause panel";
  EXPECT_LT(lastChat, firstPause) << "the chat button is drawn over the pause panel";

  GameObject* leave = nullptr;
  for (ui::Button* b : app.scene().FindObjectsOfType<ui::Button>()) {
    if (b->gameObject().name() == "Leave" && b->transform().IsChildOf(pausePanel->transform())) leave = &b->gameObject();
  }
  ASSERT_NE(leave, nullptr);
  const Vec2 at = system.CanvasToScreen(RectOf(*leave).center());
  GameObject* hit = h.With(0, [&] { return system.Raycast(at); });
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit == leave || hit->transform().IsChildOf(leave->transform())) << "the click lands on " << hit->name();
}

}  // namespace
}  // namespace zv::game
