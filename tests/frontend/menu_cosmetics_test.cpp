// The cosmetic behaviours as they are attached in the menu scenes, driven through the
// interface's own pointer routing as a player's finger would.
#include <gtest/gtest.h>

#include "frontend/scenes/menu_settings.h"

#include "account/screens/user_login.h"
#include "frontend/scenes/front_end_scenes.h"
#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/render/animation.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "rooms/menu_screens.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

// Plays the real main menu by finger: the fixture loads the scene, finds objects by name, turns
// their layout centres into screen points and feeds those to the UI system as presses and
// releases. Time passes only when a test steps or advances the app, after which it reads text,
// scale or pose back. The scene opens on the registration screen, so tests of main-screen objects
// must call ShowMainScreen first.
constexpr double kDt = 1.0 / 60.0;

class MenuCosmetics : public ::testing::Test {
 protected:
  // The step after loading gives the scene's components a first frame before a test touches them.
  MenuCosmetics() : app(test_support::QuietAppInFreshFolder()), scope(app) {
    RegisterFrontEnd(app);
    app.LoadSceneNow("MainMenu");
    app.Step(kDt);
  }
  ui::UiSystem& Ui() { return app.scene().System<ui::UiSystem>(); }
  Vec2 Centre(const std::string& name) { return Centre(app.scene().Find(name)); }
  // Layout is brought up to date first, so the rectangle reflects changes made since the last
  // frame. A missing object fails the test and yields the origin instead of dereferencing null.
  Vec2 Centre(GameObject* o) {
    EXPECT_NE(o, nullptr);
    if (!o) return Vec2(0.f);
    Ui().UpdateLayout();
    const ui::Rect r = o->GetComponent<ui::RectTransform>()->worldRect();
    return Ui().CanvasToScreen(r.center());
  }
  // Swaps the two panels directly, with no account registered, then runs a frame so that what has
  // just become active can react.
  void ShowMainScreen() {
    MenuScreens* screens = app.scene().FindObjectOfType<MenuScreens>();
    screens->registrationPanel->SetActive(false);
    screens->mainScreen->SetActive(true);
    app.Step(kDt);
  }
  App app;
  AppScope scope;
};

TEST_F(MenuCosmetics, ClickingThePasswordEyeShowsTheLoginPasswordUntilTheNextClick) {
  UserLogin* login = UserLogin::Instance();
  ui::InputField* field = login->passwordInputfield.get();
  field->SetText("secret12");
  Transform* eyeObject = app.scene().Find("LoginCard")->transform().Find("PasswordInputEye");
  ASSERT_NE(eyeObject, nullptr);
  const Vec2 eye = Centre(&eyeObject->gameObject());
  EXPECT_EQ(field->textComponent->text, "********");
  Ui().PointerDown(eye);
  Ui().PointerUp(eye);
  EXPECT_EQ(field->textComponent->text, "secret12");
  app.Advance(1.0, kDt);
  EXPECT_EQ(field->textComponent->text, "secret12") << "it stays in the clear";
  Ui().PointerDown(eye);
  Ui().PointerUp(eye);
  EXPECT_EQ(field->textComponent->text, "********");
  EXPECT_FALSE(field->isFocused()) << "the eye takes the press, not the field";
}

TEST_F(MenuCosmetics, TheRankHelpShowsItsHintOnAClickAndHidesItOnTheNext) {
  ShowMainScreen();
  Transform* hintNode = app.scene().Find("MainScreen")->transform().Find("RankHint");
  ASSERT_NE(hintNode, nullptr);
  GameObject* hint = &hintNode->gameObject();
  EXPECT_FALSE(hint->activeSelf());
  const Vec2 help = Centre("RankHelp");
  Ui().PointerDown(help);
  Ui().PointerUp(help);
  EXPECT_TRUE(hint->activeSelf());
  app.Advance(1.0, kDt);
  EXPECT_TRUE(hint->activeSelf());
  Ui().PointerDown(help);
  Ui().PointerUp(help);
  EXPECT_FALSE(hint->activeSelf());
}

TEST_F(MenuCosmetics, AHeldMenuButtonShrinksAboutItsCentre) {
  ShowMainScreen();
  GameObject* button = app.scene().Find("SettingsButton");
  ASSERT_NE(button, nullptr);
  const Vec2 before = Centre("SettingsButton");
  Ui().PointerDown(before);
  // Half a second is 30 frames, enough for the shrink to settle while the finger is still down.
  app.Advance(0.5, kDt);
  EXPECT_NEAR(button->transform().localScale().x, 0.9f, 1e-3f);
  EXPECT_NEAR(Centre("SettingsButton").x, before.x, 0.5f) << "it stays where it was";
  EXPECT_NEAR(Centre("SettingsButton").y, before.y, 0.5f);
  Ui().PointerUp(before);
  app.Advance(0.5, kDt);
  EXPECT_NEAR(button->transform().localScale().x, 1.f, 1e-3f);
}

TEST_F(MenuCosmetics, TheMenuCharacterShowsWithTheMainScreenAndHopsWhenTapped) {
  Transform* character = nullptr;
  for (Animation* a : app.scene().FindObjectsOfType<Animation>(true)) {
    Transform* p = a->transform().parent();
    if (p && p->gameObject().name() == "MenuCharacter") character = p;
  }
  ASSERT_NE(character, nullptr);
  GameObject* model = &character->gameObject();
  EXPECT_FALSE(model->activeSelf()) << "hidden behind the registration screen";

  app.Service<PreferencesStore>().SetInt("SelectedCharacterIndex", 2);
  ShowMainScreen();
  app.Step(kDt);
  EXPECT_TRUE(model->activeSelf());
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(character->Find("Skin" + std::to_string(k))->gameObject().activeSelf(), k == 2) << "the roster's choice only";
  }
  Transform* shown = character->Find("Skin2/Model");
  ASSERT_NE(shown, nullptr);
  const Vec2 at = Centre("CharacterTouchArea");
  Ui().PointerDown(at);
  app.Advance(0.05, kDt);
  Ui().PointerUp(at);
  app.Advance(0.3, kDt);
  const float moved = glm::length(shown->localPosition()) + (1.f - std::abs(glm::dot(shown->localRotation(), kIdentity))) +
                      glm::length(shown->localScale() - Vec3(1.f));
  EXPECT_GT(moved, 0.05f) << "mid-way through its fun clip";
  app.Advance(1.5, kDt);
  EXPECT_NEAR(shown->localPosition().y, 0.f, 1e-3f) << "and at rest again";

  // The profile screen shows it as well, moved beside the statistics, and gives it back.
  const Vec3 onMenu = model->transform().position();
  MenuSettings* settings = app.scene().FindObjectOfType<MenuSettings>();
  ASSERT_NE(settings, nullptr);
  settings->OpenProfile();
  app.Step(kDt);
  EXPECT_FALSE(app.scene().FindObjectOfType<MenuScreens>()->mainScreen->activeSelf());
  EXPECT_TRUE(model->activeSelf()) << "on the profile screen";
  EXPECT_GT(glm::length(model->transform().position() - onMenu), 1.f) << "beside the statistics";
  settings->CloseProfile();
  app.Step(kDt);
  EXPECT_TRUE(model->activeSelf());
  EXPECT_LT(glm::length(model->transform().position() - onMenu), 1e-3f) << "back on the menu";
}

}  // namespace
}  // namespace zv::game
