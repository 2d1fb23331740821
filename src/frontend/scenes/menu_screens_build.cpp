#include "frontend/scenes/menu_screens_build.h"

#include "account/screens/user_login.h"
#include "frontend/menu_kit.h"
#include "frontend/scenes/menu_settings.h"
#include "frontend/settings_rows.h"
#include "platform/core/app.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "rooms/menu_screens.h"

namespace zv::game {

using namespace menu;

namespace {

// The button ends at x 1880, 40 from the right edge, and shares the heading's lines from y 40 to
// 130.
constexpr Vec2 kBackButtonTopLeft{1620.f, 40.f};
constexpr Vec2 kBackButtonSize{260.f, 90.f};

// The common base of the two full screens: an opaque background that covers what lies behind, and
// a bold heading. It is returned active, and the builder hides it when its content is done.
GameObject* Screen(Scene& s, GameObject& canvas, const std::string& name, const std::string& heading) {
  GameObject* screen = Stretched(s, name, &canvas, kBackground);
  Label(s, "Heading", screen, {100.f, 40.f}, {1000.f, 90.f}, heading, kTitleSize)->fontStyle = ui::font_style::kBold;
  return screen;
}

}  // namespace

void BuildProfileScreen(Scene& s, GameObject& canvas, MenuSettings& settings) {
  GameObject* screen = Screen(s, canvas, "ProfileScreen", "Profile");
  Button(s, "BackButton", screen, kBackButtonTopLeft, kBackButtonSize, "Back", kBlue)
      ->onClick.AddListener([&settings] { settings.CloseProfile(); });
  settings.usernameInputfield.Reset(Input(s, "UsernameInput", screen, {100.f, 170.f}, {600.f, 80.f}, "User name"));
  Button(s, "ChangeUsernameButton", screen, {730.f, 170.f}, {560.f, 80.f},
         "Change name (" + std::to_string(kUsernameChangeCost) + " diamonds)", kOrange)
      ->onClick.AddListener([&settings] { settings.ChangeUsername(); });
  Button(s, "CancelButton", screen, {1320.f, 170.f}, {240.f, 80.f}, "Cancel", kBlue)
      ->onClick.AddListener([&settings] { settings.CancelChangeUsername(); });
  settings.rankText.Reset(Label(s, "RankText", screen, {100.f, 290.f}, {300.f, 70.f}, "", kHeadingSize));
  settings.rankText->fontStyle = ui::font_style::kBold;
  settings.rankProgressSlider.Reset(Bar(s, "RankBar", screen, {420.f, 310.f}, {700.f, 34.f}, kOrange));
  settings.rankProgressText.Reset(Label(s, "RankProgress", screen, {1150.f, 290.f}, {400.f, 70.f}, "", kHeadingSize));

  const char* captions[10] = {"Matches played", "Matches won",   "Win rate",   "Goals",         "MVP",
                              "First goals",    "Fastest goals", "Hat-tricks", "Winning goals", "Overtime goals"};
  for (int i = 0; i < 10; ++i) {
    // Two columns that leave the right of the screen to the menu character.
    const Vec2 at{100.f + static_cast<float>(i / 5) * 730.f, 400.f + static_cast<float>(i % 5) * 110.f};
    GameObject* row = Panel(s, "Stat" + std::to_string(i), screen, at, {700.f, 90.f}, kCard);
    Label(s, "Caption", row, {30.f, 0.f}, {440.f, 90.f}, captions[i], kBodySize);
    settings.infoTexts[static_cast<size_t>(i)].Reset(
        Label(s, "Value", row, {470.f, 0.f}, {200.f, 90.f}, "", kHeadingSize, ui::TextAnchor::MiddleRight));
  }
  screen->SetActive(false);
  settings.profileScreen.Reset(screen);
}

void BuildSettingsScreen(Scene& s, GameObject& canvas, MenuSettings& settings) {
  GameObject* screen = Screen(s, canvas, "SettingsScreen", "Settings");
  Button(s, "BackButton", screen, kBackButtonTopLeft, kBackButtonSize, "Back", kBlue)
      ->onClick.AddListener([&settings] { settings.OpenSettings(false); });
  GameObject* device = Panel(s, "DeviceSettings", screen, {100.f, 170.f}, {800.f, 400.f}, kCard);
  BuildSettingsRows(s, device, {40.f, 30.f}, 720.f, {0.f, kSettingsRowHeight + 30.f}, settings);
  Button(s, "RateUsButton", screen, {100.f, 620.f}, {380.f, 90.f}, "Rate Us", kOrange)
      ->onClick.AddListener([&settings] { settings.RateUs(); });
  Button(s, "PrivacyButton", screen, {520.f, 620.f}, {380.f, 90.f}, "Privacy Policy", kBlue)
      ->onClick.AddListener([&settings] { settings.Privacy(); });
  Button(s, "QuickMessagesButton", screen, {100.f, 750.f}, {800.f, 90.f}, "Quick Messages", kBlue)
      ->onClick.AddListener([&settings] { settings.OpenQuickMessages(true); });

  GameObject* feedback = Panel(s, "Feedback", screen, {1000.f, 170.f}, {820.f, 700.f}, kCard);
  Label(s, "Heading", feedback, {40.f, 10.f}, {740.f, 70.f}, "Feedback", kHeadingSize)->fontStyle =
      ui::font_style::kBold;
  settings.emailInputfield.Reset(Input(s, "EmailInput", feedback, {40.f, 90.f}, {620.f, 70.f}, "Your e-mail"));
  settings.emailValidations = Marks(s, "Email", feedback, {680.f, 105.f});
  settings.emailWarningText.Reset(
      Label(s, "EmailWarning", feedback, {40.f, 162.f}, {740.f, 44.f}, "", kSmallSize, ui::TextAnchor::MiddleLeft, kWarning));
  settings.emailInputfield->onEndEdit.AddListener([&settings](const std::string&) { settings.CheckEmailAddress(); });
  ui::InputField* message = Input(s, "MessageInput", feedback, {40.f, 230.f}, {740.f, 300.f}, "Your message");
  message->multiLine = true;
  message->characterLimit = 1000;
  message->textComponent->wrap = true;
  message->textComponent->alignment = ui::TextAnchor::UpperLeft;
  settings.messageInputField.Reset(message);
  Button(s, "SendButton", feedback, {40.f, 570.f}, {340.f, 90.f}, "Send", kOrange)
      ->onClick.AddListener([&settings] { settings.SendFeedBack(); });
  screen->SetActive(false);
  settings.settingsScreen.Reset(screen);
}

void BuildQuickMessageEditor(Scene& s, GameObject& canvas, MenuSettings& settings) {
  GameObject* screen = Screen(s, canvas, "QuickMessagesScreen", "Quick Messages");
  Button(s, "BackButton", screen, kBackButtonTopLeft, kBackButtonSize, "Back", kBlue)
      ->onClick.AddListener([&settings] { settings.OpenQuickMessages(false); });
  Label(s, "Hint", screen, {100.f, 135.f}, {1720.f, 50.f},
        "Messages 1 to 4 go to your team, the others to everybody.", kSmallSize, ui::TextAnchor::MiddleLeft, kHint);
  constexpr Vec2 kRowSize{840.f, 96.f};
  constexpr int kRowsPerColumn = kQuickMessageCount / 2;
  MenuSettings* m = &settings;
  for (int i = 0; i < kQuickMessageCount; ++i) {
    const Vec2 at{100.f + static_cast<float>(i / kRowsPerColumn) * 880.f,
                  200.f + static_cast<float>(i % kRowsPerColumn) * (kRowSize.y + 12.f)};
    GameObject* row = Panel(s, "QuickMessage" + std::to_string(i), screen, at, kRowSize, kCard);
    Label(s, "Number", row, {16.f, 0.f}, {60.f, kRowSize.y}, std::to_string(i + 1), kBodySize, ui::TextAnchor::MiddleCenter,
          i < kTeamOnlyQuickMessages ? kOrange : kHint);
    settings.msgText[static_cast<size_t>(i)].Reset(
        Label(s, "Text", row, {90.f, 0.f}, {530.f, kRowSize.y}, "", kBodySize, ui::TextAnchor::MiddleLeft));
    ui::InputField* field = Input(s, "Input", row, {84.f, 13.f}, {540.f, 70.f}, "");
    field->characterLimit = kQuickMessageMaxLength;
    field->gameObject().SetActive(false);
    settings.msgTextInputField[static_cast<size_t>(i)].Reset(field);
    ui::Button* edit = Button(s, "Edit", row, {650.f, 13.f}, {170.f, 70.f}, "Edit", kOrange);
    settings.msgEditButtonText[static_cast<size_t>(i)].Reset(edit->gameObject().GetComponentInChildren<ui::Text>());
    field->submitButton.Reset(edit);  // Enter saves
    // One button: Edit opens the field, Save keeps what was typed.
    edit->onClick.AddListener([m, i, field] {
      if (field->gameObject().activeSelf()) {
        m->SaveMessage(i);
      } else {
        m->EditMessage(i);
      }
    });
  }
  screen->SetActive(false);
  settings.quickMessagesPanel.Reset(screen);
}

void BuildMenuOverlays(Scene& s, GameObject& canvas, MenuScreens& screens, UserLogin& login) {
  auto overlay = [&](const std::string& name, Ref<GameObject>& panel, Ref<ui::Text>& text) {
    GameObject* screen = Stretched(s, name, &canvas, kShade);
    text.Reset(Label(s, "Text", screen, {260.f, 390.f}, {1400.f, 300.f}, kLoadingText, kHeadingSize,
                     ui::TextAnchor::MiddleCenter));
    screen->SetActive(false);
    panel.Reset(screen);
    return screen;
  };
  overlay("WaitingScreen", screens.waitingScreen, screens.waitingScreenText);
  GameObject* second = overlay("WaitingScreen2", screens.waitingScreen2, screens.waitingScreen2Text);
  // A failure message stays until the player taps it away, once nothing runs behind it.
  second->AddComponent<ui::Button>()->onClick.AddListener([&screens, &login] {
    if (!login.busy()) screens.Wait(false);
  });

  GameObject* error = Stretched(s, "InternetErrorPanel", &canvas, kShade);
  GameObject* card = Panel(s, "Card", error, {410.f, 340.f}, {1100.f, 400.f}, kCard);
  Label(s, "Text", card, {40.f, 30.f}, {1020.f, 200.f}, "No internet connection.\nConnect and try again.",
        kHeadingSize, ui::TextAnchor::MiddleCenter, kWarning);
  Button(s, "RetryButton", card, {350.f, 260.f}, {400.f, 100.f}, "Retry", kBlue)
      ->onClick.AddListener([&screens] { screens.RetryInternet(); });
  error->SetActive(false);
  screens.internetErrorPanel.Reset(error);

  GameObject* quit = Stretched(s, "QuitPanel", &canvas, kShade);
  GameObject* box = Panel(s, "Card", quit, {560.f, 340.f}, {800.f, 400.f}, kCard);
  Label(s, "Text", box, {40.f, 40.f}, {720.f, 160.f}, "Quit Zorvanes?", kTitleSize, ui::TextAnchor::MiddleCenter);
  Button(s, "QuitButton", box, {60.f, 250.f}, {320.f, 100.f}, "Quit", kOrange)
      ->onClick.AddListener([&screens] { screens.QuitGame(); });
  ui::Button* stay = Button(s, "StayButton", box, {420.f, 250.f}, {320.f, 100.f}, "Stay", kBlue);
  stay->onClick.AddListener([&screens] { screens.AskToQuit(false); });
  stay->cancel = true;  // a second Esc stays
  quit->SetActive(false);
  screens.quitPanel.Reset(quit);
}

}  // namespace zv::game
