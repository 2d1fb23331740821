// The main menu answers a person at the keyboard and mouse, driven through the window's
// own event path (SDL events into WindowInput): Tab and Shift+Tab move between fields,
// Ctrl+A selects, Enter submits, Esc asks before quitting, toasts let clicks through,
// Log Out leaves a clean card, and a refused action says why.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "account/screens/user_login.h"
#include "account/screens/user_register.h"
#include "app/client/window_input.h"
#include "app/common/ui_script.h"
#include "frontend/scenes/front_end_scenes.h"
#include "frontend/scenes/menu_settings.h"
#include "platform/core/app.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "progression/notification.h"
#include "progression/player_data.h"
#include "rooms/menu_screens.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

constexpr double kDt = 1.0 / 60.0;

class MenuAnswers : public ::testing::Test {
 protected:
  MenuAnswers() : app(test_support::QuietAppInFreshFolder()), scope(app), window(app) {
    RegisterFrontEnd(app);
    app.LoadSceneNow("MainMenu");
    app.Step(kDt);
    const Vec2 screen = Ui().screenSize();
    window.BeginFrame(static_cast<int>(screen.x), static_cast<int>(screen.y), 1.f, 1.f);
  }
  ui::UiSystem& Ui() { return app.scene().System<ui::UiSystem>(); }
  GameObject* Find(const std::string& path) { return client::UiScript::FindPath(app, path); }

  void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.keysym.sym = key;
    ev.key.keysym.mod = mod;
    window.Handle(ev);
    ev.type = SDL_KEYUP;
    window.Handle(ev);
    app.Step(kDt);
  }
  void Type(const char* text) {
    SDL_Event ev{};
    ev.type = SDL_TEXTINPUT;
    SDL_strlcpy(ev.text.text, text, sizeof ev.text.text);
    window.Handle(ev);
    app.Step(kDt);
  }
  void ClickAt(Vec2 p) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEBUTTONDOWN;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.x = static_cast<int>(p.x);
    ev.button.y = static_cast<int>(p.y);
    window.Handle(ev);
    ev.type = SDL_MOUSEBUTTONUP;
    window.Handle(ev);
    app.Step(kDt);
  }
  Vec2 Centre(GameObject* o) {
    Ui().UpdateLayout();
    return Ui().CanvasToScreen(o->GetComponent<ui::RectTransform>()->worldRect().center());
  }
  void Click(const std::string& path) {
    GameObject* o = Find(path);
    ASSERT_NE(o, nullptr) << path;
    ClickAt(Centre(o));
  }
  ui::InputField* Field(const std::string& path) { return Find(path)->GetComponent<ui::InputField>(); }
  ui::InputField* Focused() { return Ui().focusedField(); }
  void ShowMainScreen() {
    MenuScreens::Instance()->ShowMainScreen(true);
    app.Step(kDt);
  }
  // The texts of the toasts on screen now.
  std::vector<std::string> Toasts() {
    std::vector<std::string> out;
    GameObject* canvas = app.scene().Find(kRootCanvasName);
    const std::string name = app.Service<PlayerData>().notificationTemplate;
    for (int i = 0; i < canvas->transform().childCount(); ++i) {
      GameObject& c = canvas->transform().GetChild(i)->gameObject();
      if (c.name() == name) out.push_back(c.GetComponentInChildren<ui::Text>()->text);
    }
    return out;
  }

  App app;
  AppScope scope;
  client::WindowInput window;
};

TEST_F(MenuAnswers, TabMovesBetweenFieldsCtrlASelectsAndEnterLogsIn) {
  ui::InputField* user = Field("LoginCard/UsernameInput");
  ui::InputField* pass = Field("LoginCard/PasswordInput");
  Click("LoginCard/UsernameInput");
  ASSERT_EQ(Focused(), user);
  Type("Alice");
  Key(SDLK_TAB);
  EXPECT_EQ(Focused(), pass) << "Tab goes on to the password";
  Type("secret12");
  Key(SDLK_TAB, KMOD_LSHIFT);
  EXPECT_EQ(Focused(), user) << "Shift+Tab goes back";
  Key(SDLK_a, KMOD_LCTRL);
  EXPECT_TRUE(user->hasSelection());
  Type("Bobby1");
  EXPECT_EQ(user->text(), "Bobby1") << "typing replaces the selection";
  Key(SDLK_a, KMOD_LCTRL);
  Key(SDLK_BACKSPACE);
  EXPECT_EQ(user->text(), "") << "and Backspace clears it";
  Type("Bobby1");
  Key(SDLK_TAB);
  Key(SDLK_RETURN);
  EXPECT_EQ(Focused(), nullptr);
  EXPECT_TRUE(UserLogin::Instance()->busy()) << "Enter pressed Login";
  EXPECT_EQ(MenuScreens::Instance()->waitingScreen2Text->text, "Logging In.");
}

TEST_F(MenuAnswers, TabCyclesOnlyThroughTheFieldsInView) {
  // The registration card's five, the login card's three; hidden screens' fields never.
  Click("RegisterCard/UsernameInput");
  std::vector<ui::InputField*> seen;
  for (int i = 0; i < 9; ++i) {
    seen.push_back(Focused());
    Key(SDLK_TAB);
  }
  EXPECT_EQ(seen.front(), seen.back()) << "eight fields, then round again";
  for (ui::InputField* f : seen) {
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->gameObject().activeInHierarchy());
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), Field("LoginCard/EmailInput")), seen.end());
}

TEST_F(MenuAnswers, EscOnTheMainScreenAsksBeforeQuitting) {
  ShowMainScreen();
  GameObject* ask = MenuScreens::Instance()->quitPanel.get();
  ASSERT_NE(ask, nullptr);
  Key(SDLK_ESCAPE);
  EXPECT_TRUE(ask->activeSelf()) << "Esc asks";
  EXPECT_FALSE(app.quitRequested());
  Key(SDLK_ESCAPE);
  EXPECT_FALSE(ask->activeSelf()) << "a second Esc stays";
  EXPECT_FALSE(app.quitRequested());
  Key(SDLK_ESCAPE);
  Click("QuitPanel/Card/QuitButton");
  EXPECT_TRUE(app.quitRequested());
}

TEST_F(MenuAnswers, AToastLetsAClickThroughToTheButtonUnderIt) {
  ShowMainScreen();
  GameObject* toast = ShowNotification(app, "Mission Completed");
  ASSERT_NE(toast, nullptr);
  // lay it right over Log Out, the way a toast can lie over any button
  GameObject* logOut = Find("ProfileBar/LogOutButton");
  Ui().UpdateLayout();
  auto* rt = toast->GetComponent<ui::RectTransform>();
  rt->anchoredPosition += Centre(logOut) / Ui().scaleFactor() - rt->worldRect().center();
  ASSERT_TRUE(rt->worldRect().Contains(logOut->GetComponent<ui::RectTransform>()->worldRect().center()));
  ClickAt(Centre(logOut));
  EXPECT_TRUE(MenuScreens::Instance()->registrationPanel->activeSelf()) << "Log Out took the click";
}

TEST_F(MenuAnswers, AToastStandsClearOfTheButtonsInView) {
  ShowMainScreen();
  for (const char* screen : {"main screen", "Characters"}) {
    SCOPED_TRACE(screen);
    if (std::string(screen) == "Characters") Click("MainScreen/CharactersButton");
    GameObject* toast = ShowNotification(app, "Level 2 needs 10500 XP; you have 0.");
    ASSERT_NE(toast, nullptr);
    app.Step(kDt);
    Ui().UpdateLayout();
    const ui::Rect at = toast->GetComponent<ui::RectTransform>()->worldRect();
    int buttons = 0;
    for (const ui::UiElement& e : Ui().CollectElements()) {
      if (!e.object->GetComponent<ui::Button>() || e.alpha <= 0.f) continue;
      GameObject* hit = Ui().Raycast(Ui().CanvasToScreen(e.rect.center()));
      auto under = [](const GameObject* root, const GameObject* o) {
        for (const Transform* t = o ? &o->transform() : nullptr; t; t = t->parent()) {
          if (&t->gameObject() == root) return true;
        }
        return false;
      };
      if (hit && !under(e.object, hit) && !under(hit, e.object)) continue;  // under another screen
      ++buttons;
      const ui::Rect both = at.Intersect(e.rect);
      EXPECT_FALSE(both.width > 0.f && both.height > 0.f) << e.object->name() << " under the toast";
    }
    EXPECT_GT(buttons, 3);
    app.scene().Destroy(toast);
    app.Step(kDt);
  }
}

TEST_F(MenuAnswers, LogOutLeavesCleanCardsWithoutTheLastSessionsMessages) {
  UserLogin& login = *UserLogin::Instance();
  UserRegister& reg = *UserRegister::Instance();
  login.usernameInputfield->SetText("Alice1");
  login.CheckUsername();
  login.warningMessageText->text = "Login Successful.";
  reg.warningMessageText->text = "Registered Successfully.";
  reg.email.input->SetText("alice@example.org");
  reg.CheckEmailAddress();
  ASSERT_TRUE(login.usernameValidations[0]->activeSelf()) << "the green mark, as after a login";
  ASSERT_TRUE(reg.email.validations[0]->activeSelf());
  Click("LoginCard/PasswordInputEye");
  ShowMainScreen();
  Click("ProfileBar/LogOutButton");
  ASSERT_TRUE(MenuScreens::Instance()->registrationPanel->activeSelf());
  EXPECT_EQ(login.warningMessageText->text, "");
  EXPECT_EQ(reg.warningMessageText->text, "");
  EXPECT_EQ(login.usernameInputfield->text(), "");
  EXPECT_EQ(reg.email.input->text(), "");
  for (const ValidationMarks* marks : {&login.usernameValidations, &login.passwordValidations, &reg.email.validations,
                                       &reg.username.validations}) {
    for (const Ref<GameObject>& m : *marks) EXPECT_FALSE(m->activeSelf()) << "no mark beside an empty field";
  }
  login.passwordInputfield->SetText("abc");
  EXPECT_EQ(login.passwordInputfield->textComponent->text, "***") << "the password is masked again";
}

TEST_F(MenuAnswers, ARefusedNameChangeOrPageSaysWhy) {
  ShowMainScreen();
  PlayerData& p = app.Service<PlayerData>();
  p.userName = "Alice1";
  p.diamonds = 0;
  MenuSettings& settings = *MenuSettings::Instance();
  settings.OpenProfile();
  app.Step(kDt);
  settings.usernameInputfield->SetText("Alicia");
  Click("ProfileScreen/ChangeUsernameButton");
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"A new name costs 15 diamonds; you have 0."}));
  EXPECT_EQ(p.userName, "Alice1");
  app.Advance(6.0, kDt);
  settings.CloseProfile();
  settings.OpenSettings(true);
  settings.rateUsUrlAndroid = settings.rateUsUrlIos = "not a page";
  app.Step(kDt);
  Click("SettingsScreen/RateUsButton");
  ASSERT_EQ(Toasts().size(), 1u);
  EXPECT_EQ(Toasts()[0], "Nothing here can open the rating page: not a page");
}

}  // namespace
}  // namespace zv::game
