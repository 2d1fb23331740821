// The real client, headless and in a window, walked through the front door by scripts
// against real zorvanes-web and zorvanes-realtime processes on loopback: first start,
// registration with a refer code, the login chain, the remembered login, log out, a
// wrong password, a backend ahead of this build, and a backend that comes up late.
#include "walkthrough/walkthrough_fixture.h"

namespace zv::game {
namespace {

using namespace walk;
using test::ReadFile;

// Needs Bobby registered beforehand, both for the taken username and for {REFER}, which the test
// replaces with his refer code. The password abc12 matches its confirmation but has 5 characters,
// so only the minimum of 6 can reject it. Register is clicked twice with a bad field, and both
// times the card must warn instead of submitting.
constexpr const char* kFirstStart = R"(
screenshot {SHOTS}video_scene.png
wait-active LoadingScreen
wait-text LoadingScreen/TipCaption Tip
screenshot {SHOTS}loading_tip.png
wait-active RegistrationPanel
expect-inactive MainScreen
type RegisterCard/UsernameInput Bobby
wait-text RegisterCard/UsernameWarning Username already exists.
type RegisterCard/UsernameInput Alice1
wait-text RegisterCard/UsernameWarning Username available.
expect-active RegisterCard/UsernameValid
type RegisterCard/PasswordInput abc12
type RegisterCard/ConfirmPasswordInput abc12
expect-text RegisterCard/PasswordWarning Password must be atlease 6 characters.
expect-active RegisterCard/PasswordInvalid
click RegisterCard/RegisterButton
expect-text RegisterCard/Warning Please fill out empty field or enter correct details.
screenshot {SHOTS}registration_warning.png
type RegisterCard/PasswordInput alicepw1
type RegisterCard/ConfirmPasswordInput alicepw1
expect-text RegisterCard/PasswordWarning Password is okay.
expect-text RegisterCard/ConfirmPasswordWarning Password is okay.
type RegisterCard/EmailInput alice@example
expect-text RegisterCard/EmailWarning E-Mail is not valid.
type RegisterCard/EmailInput alice@example.org
expect-text RegisterCard/EmailWarning E-Mail is okay.
type RegisterCard/RefercodeInput WRONG234
wait-text RegisterCard/RefercodeWarning Invalid Refercode.
click RegisterCard/RegisterButton
expect-text RegisterCard/Warning Refercode you entered is not valid.
type RegisterCard/RefercodeInput {REFER}
wait-text RegisterCard/RefercodeWarning Refercode is okay.
click RegisterCard/RegisterButton
wait-text WaitingScreen/Text Registered successfully.
wait-text WaitingScreen2/Text Logging In.
wait-text WaitingScreen2/Text Successfully loaded user data.
wait-text WaitingScreen2/Text Getting zorvanes data.
wait-text WaitingScreen2/Text All Set.
wait-active MainScreen
expect-inactive RegistrationPanel
expect-inactive WaitingScreen2
expect-text ProfileBar/UserName Alice1
expect-text ProfileBar/Rank 0
expect-text ProfileBar/XP 0
expect-text ProfileBar/Diamonds 0
wait-inactive WaitingScreen
)";

constexpr const char* kRestart = R"(
wait-active MainScreen
expect-text ProfileBar/UserName Alice1
expect-text ProfileBar/Rank 5
expect-text ProfileBar/XP 141500
expect-text ProfileBar/Diamonds 140
wait-inactive WaitingScreen
wait 0.5
screenshot {SHOTS}main_screen.png
click MainScreen/ProfileButton
wait-active ProfileScreen
expect-text ProfileScreen/RankText Rank 5
expect-text ProfileScreen/RankProgress 130 / 175
expect-text Stat0/Value 1
expect-text Stat2/Value 100%
expect-text Stat3/Value 130
wait 0.2
screenshot {SHOTS}profile_screen.png
click ProfileScreen/BackButton
click MainScreen/SettingsButton
wait-active SettingsScreen
expect-text SoundRow/Value On
expect-text QualityRow/Value Low
expect-text FPSRow/Value High
click SoundRow/Next
click FPSRow/Next
click QualityRow/Previous
expect-text SoundRow/Value Off
expect-text FPSRow/Value Low
expect-text QualityRow/Value High
wait 0.2
screenshot {SHOTS}settings_screen.png
click SettingsScreen/BackButton
click ProfileBar/LogOutButton
wait-active RegistrationPanel
expect-inactive MainScreen
)";

// The three-second wait gives an unwanted automatic login time to show itself. After the wrong
// password only the password is typed again, as the username stays in its field. The settings
// chosen in kRestart must survive both the log out and the new login.
constexpr const char* kAfterLogOut = R"(
wait-active RegistrationPanel
wait 3
expect-inactive WaitingScreen2
expect-inactive MainScreen
type LoginCard/UsernameInput Alice1
type LoginCard/PasswordInput wrongpw1
click LoginCard/LoginButton
wait-text LoginCard/Warning Username or Password incorrect.
expect-inactive WaitingScreen2
expect-active RegistrationPanel
type LoginCard/PasswordInput alicepw1
wait 0.2
screenshot {SHOTS}login_panel.png
click LoginCard/LoginButton
wait-active MainScreen
expect-text ProfileBar/Rank 5
wait-inactive WaitingScreen
click MainScreen/SettingsButton
wait-active SettingsScreen
expect-text SoundRow/Value Off
expect-text FPSRow/Value Low
expect-text QualityRow/Value High
)";

// Pressing Update must not let the player past: three seconds later the pop-up is still there and
// loading has not resumed.
constexpr const char* kBehind = R"(
wait-active UpdatePopUp
expect-inactive UnreachablePanel
wait 0.2
screenshot {SHOTS}update_popup.png
click UpdatePopUp/UpdateButton
wait 3
expect-active UpdatePopUp
expect-inactive LoadingScreen
)";

// Works in step with the test: down_shown says the message is on screen, and server_up says the
// backend is listening, so Retry is pressed exactly once and must succeed. In a raw string the \n
// stays as two characters, and the script receives it that way.
constexpr const char* kDown = R"(
wait-active UnreachablePanel
expect-text UnreachablePanel/Text Cannot reach the game server.\nCheck your connection and try again.
expect-inactive LoadingScreen
wait 0.2
screenshot {SHOTS}server_down.png
signal {TMP}/down_shown
wait-file {TMP}/server_up
click UnreachablePanel/RetryButton
wait-active RegistrationPanel
)";

TEST_P(Walkthrough, FrontDoor) {
  // An existing account whose refer code the new player types.
  ASSERT_EQ(Http(Url(UrlType::RegisterUser, {{"Username", "Bobby"}, {"Password", "bobpass1"},
                                             {"Email", "bobby@example.org"}, {"ReferCode", ""}})),
            "Registered Successfully");
  const std::string bobId = Http(Url(UrlType::LoginUser, {{"Username", "Bobby"}, {"Password", "bobpass1"}}));
  auto rows = WebServices::ReadRows(Http(Url(UrlType::UserDetails, {{"UserID", bobId}})));
  ASSERT_TRUE(rows && !rows->empty());
  const std::string refer = (*rows)[0].Get("ReferCode");

  // First start: version check, registration with the refer code, login chain, main screen.
  ASSERT_EQ(RunClient("alice", Replace(kFirstStart, "{REFER}", refer)), 0) << output_;
  EXPECT_NE(output_.find("Server Returns : 4"), std::string::npos) << output_;
  EXPECT_EQ(Http(Url(UrlType::MyReferrals, {{"ReferCode", refer}})), "No Referrals Yet") << "Alice has not played yet";
  const std::string prefs = ReadFile(Profile("alice") + "/preferences.json");
  EXPECT_NE(prefs.find("\"Username\": \"Alice1\""), std::string::npos) << prefs;
  EXPECT_NE(ReadFile(Profile("alice") + "/credentials.json").find("\"Password\""), std::string::npos);

  // The account plays a match elsewhere: 130 goals give rank 5.
  const std::string aliceId = Http(Url(UrlType::LoginUser, {{"Username", "Alice1"}, {"Password", "alicepw1"}}));
  web::MatchFigures match;
  match.wins = match.mvp = match.firstGoal = match.winningGoal = 1;
  match.goals = 130;
  match.hattrick = 2;
  ASSERT_EQ(PlayRecorded(aliceId, "Alice1", match), "Data Updated Successfully");
  EXPECT_EQ(Http(Url(UrlType::MyReferrals, {{"ReferCode", refer}})), R"([{"Username":"Alice1"}])") << "now she has";

  // Restart: the remembered login goes straight to the main screen; settings; log out.
  ASSERT_EQ(RunClient("alice", kRestart), 0) << output_;
  const std::string after = ReadFile(Profile("alice") + "/preferences.json");
  EXPECT_EQ(after.find("Username"), std::string::npos) << after;
  EXPECT_NE(after.find("\"Sound\": 0"), std::string::npos) << after;
  EXPECT_NE(after.find("\"FPS\": 30"), std::string::npos) << after;
  EXPECT_NE(after.find("\"Quality\": 2"), std::string::npos) << after;
  EXPECT_EQ(ReadFile(Profile("alice") + "/credentials.json").find("\"Password\""), std::string::npos);

  // Nothing remembered: the panel stays; a wrong password, then the right one; settings kept.
  ASSERT_EQ(RunClient("alice", kAfterLogOut), 0) << output_;

  for (const char* secret : {"alicepw1", "wrongpw1"}) {
    EXPECT_EQ(allOutput_.find(secret), std::string::npos) << "in the client's log: " << secret;
    for (const char* file : {"/preferences.json", "/credentials.json"}) {
      EXPECT_EQ(ReadFile(Profile("alice") + file).find(secret), std::string::npos) << file;
    }
  }

  // A backend ahead of this build: the update pop-up, and its button opens the store page.
  test::ServerProcess ahead;
  ASSERT_TRUE(ahead.Start({"--db", "sqlite:" + tmp_.path() + "/ahead.db", "--pwhash-cost", "min", "--version-ios", "4.1"},
                          tmp_.path() + "/ahead.log"));
  ASSERT_EQ(RunClient("late", kBehind, ahead.url()), 0) << output_;
  EXPECT_NE(output_.find("OpenURL https://play.zorvanes.example/store/ios"), std::string::npos) << output_;

  // No backend yet: the message; once it listens, Retry goes on to the menu.
  const int port = FreePort();
  const std::string address = "http://127.0.0.1:" + std::to_string(port);
  Child client;
  const std::string out = tmp_.path() + "/down.out";
  const std::string display = HaveDisplay() ? std::getenv("DISPLAY") : "";
  Environment();
  ASSERT_TRUE(client.Start(ClientArgs("down", address, kDown), out));
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  ASSERT_TRUE(WaitForFile(tmp_.path() + "/down_shown", "ready", kClientTimeoutSeconds * 1000)) << ReadFile(out);
  Child lateWeb;
  const std::string lateOut = tmp_.path() + "/late-web.out";
  ASSERT_TRUE(lateWeb.Start({ZV_WEB_SERVER_EXE, "--listen", "127.0.0.1:" + std::to_string(port), "--db",
                             "sqlite:" + tmp_.path() + "/late.db", "--pwhash-cost", "min"},
                            lateOut));
  ASSERT_TRUE(WaitForFile(lateOut, "listening on", kStartWaitMs)) << ReadFile(lateOut);
  std::ofstream(tmp_.path() + "/server_up") << "up\n";
  EXPECT_EQ(client.Wait(kClientTimeoutSeconds), 0) << ReadFile(out);
}

// Each value runs the whole sequence again on a new fixture, false as Headless and true as
// Windowed.
INSTANTIATE_TEST_SUITE_P(Client, Walkthrough, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Windowed" : "Headless"; });

}  // namespace
}  // namespace zv::game
