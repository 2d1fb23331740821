// The main menu: registration and login, the main screen with its navigation, the
// profile and settings screens, the way into rooms, and the shared overlays.
#include "account/screens/friends.h"
#include "account/screens/friends_build.h"
#include "account/screens/login_handoff.h"
#include "account/screens/user_login.h"
#include "account/screens/user_register.h"
#include "frontend/cosmetics/pointer_feedback.h"
#include "frontend/scenes/front_end_scenes.h"
#include "frontend/loading_screen.h"
#include "frontend/level_manager.h"
#include "frontend/menu_kit.h"
#include "frontend/scenes/menu_character.h"
#include "frontend/scenes/menu_rooms_build.h"
#include "frontend/scenes/menu_screens_build.h"
#include "frontend/scenes/menu_settings.h"
#include "platform/core/app.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "progression/screens/daily_mission_manager.h"
#include "progression/screens/leaderboard_manager.h"
#include "progression/screens/mission_leaderboard_build.h"
#include "progression/screens/character_selection.h"
#include "progression/screens/roster_screens.h"
#include "rooms/lobby/connection_manager.h"
#include "rooms/menu_screens.h"

namespace zv::game {

using namespace menu;

namespace {

// Where the menu character stands while the profile shows (as in the room lobby).
constexpr Vec3 kProfileCharacterAt{6.2f, -0.3f, 0.f};
// Two cards stand side by side: registration from x 100 to 920 and login from 1000 to 1820, both
// from y 160 to 1040 on the 1080-line canvas.
constexpr Vec2 kCardSize{820.f, 880.f};
constexpr float kFieldWidth = 620.f;
constexpr float kFieldHeight = 70.f;
constexpr float kFieldBlock = 130.f;  // field, warning line and gap
// From x 40 a button ends at 380, which leaves room for the card's general warning text at 400.
constexpr Vec2 kActionSize{340.f, 90.f};

constexpr float kEyeSize = 56.f;

struct FieldParts {
  ui::InputField* input;
  ui::Text* warning;
  ValidationMarks marks;
};

// Makes one entry row and returns raw pointers to its parts. The caller must store them in the
// screen's component, since nothing here connects the field to a check. The marks start at x 680,
// 20 past the field's right edge at 660.
FieldParts FieldBlock(Scene& s, GameObject* card, const std::string& name, float y, const std::string& placeholder) {
  FieldParts f;
  f.input = Input(s, name + "Input", card, {40.f, y}, {kFieldWidth, kFieldHeight}, placeholder);
  f.marks = Marks(s, name, card, {kFieldWidth + 60.f, y + 15.f});
  f.warning = Label(s, name + "Warning", card, {40.f, y + kFieldHeight + 2.f}, {kCardSize.x - 80.f, 44.f}, "",
                    kSmallSize, ui::TextAnchor::MiddleLeft, kWarning);
  return f;
}

// Held, it shows the password typed into `field` in the clear.
void PasswordEye(Scene& s, GameObject* card, ui::InputField* field, float y) {
  // Puts the eye inside the field's right end: x = 40 + 620 - 56 - 8 = 596, so it stops 8 short of
  // the edge at 660. Vertically (70 - 56) / 2 leaves 7 above and below.
  const Vec2 at{40.f + kFieldWidth - kEyeSize - 8.f, y + (kFieldHeight - kEyeSize) / 2};
  // A child of the card, not of the field, so it must be built after the field to lie on top of
  // it. It needs the same y as the field's block.
  GameObject* eye = Panel(s, field->gameObject().name() + "Eye", card, at, {kEyeSize, kEyeSize}, ui::Color::White());
  eye->GetComponent<ui::Image>()->sprite = {"icon/eye", {64.f, 64.f}};
  eye->AddComponent<PasswordToggle>()->inputField.Reset(field);
}

// Screen cannot be deduced from a nested type, so callers name it, as in Bind<UserRegister>. It
// fits screens that group their widgets in a Field struct.
template <class Screen>
void Bind(typename Screen::Field& field, const FieldParts& parts) {
  field.input.Reset(parts.input);
  field.warning.Reset(parts.warning);
  field.validations = parts.marks;
}

void BuildRegisterCard(Scene& s, GameObject* panel, UserRegister& reg) {
  GameObject* card = Panel(s, "RegisterCard", panel, {100.f, 160.f}, kCardSize, kCard);
  Label(s, "Heading", card, {40.f, 10.f}, {700.f, 70.f}, "Create an account", kHeadingSize)->fontStyle =
      ui::font_style::kBold;
  const char* names[] = {"Username", "Password", "ConfirmPassword", "Email", "Refercode"};
  const char* hints[] = {"User name", "Password (6 to 10)", "Confirm password", "E-Mail", "Refer code (optional)"};
  UserRegister::Field* fields[] = {&reg.username, &reg.password, &reg.confirmPassword, &reg.email, &reg.refercode};
  for (int i = 0; i < 5; ++i) {
    const float y = 90.f + kFieldBlock * static_cast<float>(i);
    FieldParts parts = FieldBlock(s, card, names[i], y, hints[i]);
    Bind<UserRegister>(*fields[i], parts);
    if (fields[i] == &reg.password || fields[i] == &reg.confirmPassword) PasswordEye(s, card, parts.input, y);
  }
  reg.username.input->onEndEdit.AddListener([&reg](const std::string&) { reg.CheckUsername(); });
  reg.password.input->onEndEdit.AddListener([&reg](const std::string&) { reg.CheckPassword(); });
  // The password's own check also looks at the confirmation, so it runs again here.
  reg.confirmPassword.input->onEndEdit.AddListener([&reg](const std::string&) {
    reg.CheckConfirmPassword();
    reg.CheckPassword();
  });
  reg.email.input->onEndEdit.AddListener([&reg](const std::string&) { reg.CheckEmailAddress(); });
  reg.refercode.input->onEndEdit.AddListener([&reg](const std::string&) { reg.CheckRefercode(); });
  ui::Button* registerButton = Button(s, "RegisterButton", card, {40.f, 760.f}, kActionSize, "Register", kOrange);
  registerButton->onClick.AddListener([&reg] { reg.Register(); });
  // Enter in the last field registers (the name's check has had its time by then).
  reg.refercode.input->submitButton.Reset(registerButton);
  reg.warningMessageText.Reset(Label(s, "Warning", card, {400.f, 740.f}, {380.f, 130.f}, "", kSmallSize,
                                     ui::TextAnchor::MiddleLeft, kWarning));
}

void BuildLoginCard(Scene& s, GameObject* panel, UserLogin& login) {
  GameObject* card = Panel(s, "LoginCard", panel, {1000.f, 160.f}, kCardSize, kCard);
  Label(s, "Heading", card, {40.f, 10.f}, {700.f, 70.f}, "Log in", kHeadingSize)->fontStyle = ui::font_style::kBold;
  FieldParts user = FieldBlock(s, card, "Username", 90.f, "User name");
  FieldParts pass = FieldBlock(s, card, "Password", 90.f + kFieldBlock, "Password");
  PasswordEye(s, card, pass.input, 90.f + kFieldBlock);
  login.usernameInputfield.Reset(user.input);
  login.usernameWarningText.Reset(user.warning);
  login.usernameValidations = user.marks;
  login.passwordInputfield.Reset(pass.input);
  login.passwordWarningText.Reset(pass.warning);
  login.passwordValidations = pass.marks;
  user.input->onEndEdit.AddListener([&login](const std::string&) { login.CheckUsername(); });
  pass.input->onEndEdit.AddListener([&login](const std::string&) { login.CheckPassword(); });
  ui::Button* loginButton = Button(s, "LoginButton", card, {40.f, 360.f}, kActionSize, "Login", kBlue);
  loginButton->onClick.AddListener([&login] {
    login.CheckUsername();
    login.CheckPassword();
    login.Login();
  });
  user.input->submitButton.Reset(loginButton);
  pass.input->submitButton.Reset(loginButton);
  login.warningMessageText.Reset(Label(s, "Warning", card, {400.f, 340.f}, {380.f, 130.f}, "", kSmallSize,
                                       ui::TextAnchor::MiddleLeft, kWarning));

  Label(s, "RecoverHeading", card, {40.f, 500.f}, {740.f, 60.f}, "Forgot your password?", kBodySize)->fontStyle =
      ui::font_style::kBold;
  FieldParts mail = FieldBlock(s, card, "Email", 570.f, "Your account's e-mail");
  login.emailInputfield.Reset(mail.input);
  login.emailWarningText.Reset(mail.warning);
  login.emailValidations = mail.marks;
  mail.input->onEndEdit.AddListener([&login](const std::string&) { login.CheckEmailAddress(); });
  ui::Button* recover = Button(s, "RecoverButton", card, {40.f, 760.f}, kActionSize, "Recover", kBlue);
  recover->onClick.AddListener([&login] { login.ForgotPassword(); });
  mail.input->submitButton.Reset(recover);
}

// Bundles the managers that the navigation buttons open. It holds references, so the components
// must already exist, and the braces at the call list them in this order.
struct MenuPanels {
  ConnectionManager& connection;
  DailyMissionManager& missions;
  LeaderboardManager& leaderboard;
  Friends& friends;
};

GameObject* BuildMainScreen(Scene& s, GameObject* canvas, UserLogin& login, MenuSettings& settings, MenuPanels panels) {
  GameObject* screen = Node(s, "MainScreen", canvas, {0.f, 0.f}, {1920.f, 1080.f});
  screen->GetComponent<ui::RectTransform>()->StretchToParent();
  GameObject* bar = Panel(s, "ProfileBar", screen, {0.f, 0.f}, {1920.f, 170.f}, kCard);
  ui::Text* name = Label(s, "UserName", bar, {40.f, 15.f}, {900.f, 70.f}, "", kTitleSize);
  name->fontStyle = ui::font_style::kBold;
  login.userNameText.Reset(name);
  Label(s, "RankCaption", bar, {40.f, 95.f}, {130.f, 55.f}, "Rank", kBodySize, ui::TextAnchor::MiddleLeft, kOrange);
  login.playerRankText.Reset(Label(s, "Rank", bar, {170.f, 95.f}, {110.f, 55.f}, "0", kHeadingSize));
  login.playerRankSlider.Reset(Bar(s, "RankBar", bar, {290.f, 108.f}, {480.f, 30.f}, kOrange));
  GameObject* rankHint = Panel(s, "RankHint", screen, {290.f, 180.f}, {660.f, 64.f}, kCard);
  Label(s, "Text", rankHint, {20.f, 0.f}, {620.f, 64.f}, "Your rank rises with every goal you score.", kSmallSize,
        ui::TextAnchor::MiddleLeft);
  rankHint->SetActive(false);
  Button(s, "RankHelp", bar, {790.f, 100.f}, {46.f, 46.f}, "?", kBlue, kSmallSize)
      ->gameObject().AddComponent<GameobjectToggle>()->gameObject.Reset(rankHint);
  Label(s, "XPCaption", bar, {1100.f, 20.f}, {140.f, 60.f}, "XP", kBodySize, ui::TextAnchor::MiddleRight, kBlue);
  ui::Text* xp = Label(s, "XP", bar, {1260.f, 20.f}, {240.f, 60.f}, "0", kHeadingSize);
  Label(s, "DiamondsCaption", bar, {1100.f, 90.f}, {140.f, 60.f}, "Diamonds", kBodySize, ui::TextAnchor::MiddleRight,
        kBlue);
  ui::Text* diamonds = Label(s, "Diamonds", bar, {1260.f, 90.f}, {240.f, 60.f}, "0", kHeadingSize);
  login.xpTexts.emplace_back(xp);
  login.diamondTexts.emplace_back(diamonds);
  Button(s, "LogOutButton", bar, {1490.f, 45.f}, {160.f, 80.f}, "Log Out", kOrange)
      ->onClick.AddListener([&login] { login.LogOut(); });
  // The back key on the main screen asks before the app ends.
  ui::Button* quit = Button(s, "QuitButton", bar, {1670.f, 45.f}, {150.f, 80.f}, "Quit", kBlue);
  quit->onClick.AddListener([] {
    if (MenuScreens* screens = MenuScreens::Instance()) screens->AskToQuit(true);
  });
  quit->cancel = true;

  // The navigation; the roster screens take over their buttons when they are built.
  struct Nav {
    const char* name;
    const char* text;
  };
  const Nav nav[] = {{"MatchMakingButton", "Play"},      {"CustomButton", "Custom Room"},
                     {"CharactersButton", "Characters"},  {"PerksButton", "Perks"},
                     {"MissionsButton", "Daily Missions"}, {"LeaderboardButton", "Leaderboard"},
                     {"FriendsButton", "Friends"},       {"ProfileButton", "Profile"},
                     {"SettingsButton", "Settings"}};
  constexpr Vec2 kNavSize{500.f, 130.f};
  constexpr float kNavLeft = (1920.f - 3 * kNavSize.x - 2 * 60.f) / 2;
  ui::Button* buttons[9] = {};
  for (int i = 0; i < 9; ++i) {
    const Vec2 at{kNavLeft + static_cast<float>(i % 3) * (kNavSize.x + 60.f), 300.f + static_cast<float>(i / 3) * 200.f};
    buttons[i] = Button(s, nav[i].name, screen, at, kNavSize, nav[i].text, i < 2 ? kOrange : kBlue, kHeadingSize);
  }
  buttons[0]->onClick.AddListener([c = &panels.connection] { c->MatchMaking(true); });
  buttons[1]->onClick.AddListener([c = &panels.connection] { c->Custom(true); });
  buttons[4]->onClick.AddListener([m = &panels.missions] { m->OpenDailyMissionPanel(); });
  buttons[5]->onClick.AddListener([b = &panels.leaderboard] { b->OpenLeaderboard(); });
  buttons[6]->onClick.AddListener([f = &panels.friends] { f->OpenFriendsScreen(); });
  buttons[7]->onClick.AddListener([&settings] { settings.OpenProfile(); });
  buttons[8]->onClick.AddListener([&settings] { settings.OpenSettings(true); });
  return screen;
}

}  // namespace

void BuildMainMenuScene(Scene& s) {
  GameObject* canvas = BuildRootCanvas(s);
  // The menu camera clears to the background's colour, so the menu character shows.
  Stretched(s, "Background", canvas, ui::Color::Clear());
  GameObject* managers = s.CreateObject("MenuManagers");
  auto* screens = managers->AddComponent<MenuScreens>();
  auto* login = managers->AddComponent<UserLogin>();
  auto* reg = managers->AddComponent<UserRegister>();
  auto* settings = managers->AddComponent<MenuSettings>();
  auto* missions = managers->AddComponent<DailyMissionManager>();
  auto* leaderboard = managers->AddComponent<LeaderboardManager>();
  auto* friends = managers->AddComponent<Friends>();
  auto* connection = managers->AddComponent<ConnectionManager>();
  connection->fromProfile = true;
  missions->onBalancesChanged = [login] { login->ShowProfile(); };
  // Looked up when the login calls, so a handoff kept past this scene finds no stale panel.
  s.app().Service<LoginHandoff>().getTodayMission = [] {
    if (DailyMissionManager* m = DailyMissionManager::Instance()) m->GetTodayMission();
  };

  GameObject* registration = Node(s, "RegistrationPanel", canvas, {0.f, 0.f}, {1920.f, 1080.f});
  registration->GetComponent<ui::RectTransform>()->StretchToParent();
  Label(s, "Title", registration, {0.f, 30.f}, {1920.f, 110.f}, "ZORVANES", 96.f, ui::TextAnchor::MiddleCenter, kBlue)
      ->fontStyle = ui::font_style::kBold;
  BuildRegisterCard(s, registration, *reg);
  BuildLoginCard(s, registration, *login);
  screens->registrationPanel.Reset(registration);

  GameObject* main =
      BuildMainScreen(s, canvas, *login, *settings, {*connection, *missions, *leaderboard, *friends});
  main->SetActive(false);
  screens->mainScreen.Reset(main);
  BuildMenuCharacter(s, *main);

  BuildProfileScreen(s, *canvas, *settings);
  // The profile shows the player's character too, right of its statistics.
  ShowMenuCharacterOn(s, *settings->profileScreen, kProfileCharacterAt);
  BuildSettingsScreen(s, *canvas, *settings);
  BuildQuickMessageEditor(s, *canvas, *settings);
  BuildDailyMissionScreen(s, *canvas, *missions);
  BuildLeaderboardScreen(s, *canvas, *leaderboard);
  BuildFriendsScreen(s, *canvas, *friends);
  Ref<CharacterSelection> roster(BuildRosterScreens(s, {canvas, main, login->xpTexts, login->diamondTexts}));
  s.app().Service<LoginHandoff>().applyRosterDefaults = [roster] {
    if (CharacterSelection* r = roster.get()) r->SetDefaults();
  };
  // Over the friends screen, whose join of a locked room asks in the lobby's prompt.
  BuildRoomsMenu(s, *canvas, *main, *connection);
  BuildMenuOverlays(s, *canvas, *screens, *login);
  ShareMenuScreens(*screens, *connection);
  BuildLoadingScreen(s, *canvas);
}

}  // namespace zv::game
