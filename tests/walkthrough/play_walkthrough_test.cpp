// A person's first minute, in a window: the real client against real zorvanes-web and
// zorvanes-realtime, every click and key sent through the X server (xdotool, XTEST) as
// a hand would. Log in, "Play", Duo, Ready; in the match W and the arrows run the
// character and the camera follows, a mouse drag turns the camera, Space jumps, Shift
// dodges, the first slot's key fires its weapon (the slot greys while it cools down);
// Esc opens the pause panel and its Leave returns to the main menu, whose region
// buttons still show their names. The client's script only watches, each move within
// a few seconds of the key, and takes the pictures (build/screenshots/play_*.png).
#include "walkthrough/walkthrough_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace zv::game {
namespace {

using namespace walk;
using test::ReadFile;

constexpr int kHandWaitMs = 60000;
// How long a key is held: long enough to run a few metres.
constexpr const char* kHoldSeconds = "1.5";

// The client: waits, looks, pictures; the test's hand does every press.
constexpr const char* kWatch = R"(
wait-active RegistrationPanel
wait 0.3
screenshot {SHOTS}01_front_door.png
locate LoginCard/UsernameInput {TMP}/at_user
locate LoginCard/PasswordInput {TMP}/at_pass
locate LoginCard/LoginButton {TMP}/at_login
wait-active MainScreen
wait-inactive WaitingScreen
wait-inactive WaitingScreen2
expect-text RegionRow/eu/Label Europe
screenshot {SHOTS}02_main_menu.png
locate MainScreen/MatchMakingButton {TMP}/at_play
wait-active MatchMakingPanel
locate MatchMakingPanel/Duo {TMP}/at_duo
wait-active PlayerListScreen
locate PlayerListScreen/Ready {TMP}/at_ready
wait-active PlayerListScreen/NotReady
wait-count PlayerListScreen/PlayerList 4
screenshot {SHOTS}03_lobby.png
wait-active LockScreen 60
wait 0.5
screenshot {SHOTS}03_lobby_countdown.png
wait-active GameController
wait-text HUD/CountDown GO
wait-text HUD/CountDown
wait 0.5
screenshot {SHOTS}04_match_start.png
mark start
signal {TMP}/ready_w
wait-moved start character 3 within 5
wait-moved start camera 3 within 6
wait-file {TMP}/done_w
screenshot {SHOTS}05_after_w.png
mark arrows
signal {TMP}/ready_arrows
wait-moved arrows character 2 within 5
wait-file {TMP}/done_arrows
screenshot {SHOTS}06_after_arrows.png
mark look
signal {TMP}/ready_look
wait-turned look 20 within 5
wait-file {TMP}/done_look
screenshot {SHOTS}07_after_mouse_drag.png
wait 1
mark jump
signal {TMP}/ready_jump
wait-risen jump 0.5 within 3
screenshot {SHOTS}08_jumping.png
wait-file {TMP}/done_jump
wait 1.5
mark dodge
signal {TMP}/ready_dodge
wait-moved dodge character 1 within 3
wait-file {TMP}/done_dodge
screenshot {SHOTS}09_after_dodge.png
slot-key 0 {TMP}/slot_key
screenshot {SHOTS}10_slots_with_keys.png
wait-slot-cooling 0
signal {TMP}/fired
screenshot {SHOTS}11_first_slot_fired.png
wait-active PausePanel
wait 0.3
screenshot {SHOTS}12_pause_over_hud.png
locate PausePanel/Leave {TMP}/at_leave
wait-active MainScreen
wait-inactive WaitingScreen
wait-inactive WaitingScreen2
wait 0.5
expect-text RegionRow/eu/Label Europe
expect-text RegionRow/us/Label America
expect-text RegionRow/asia/Label Asia
locate RegionRow/us {TMP}/at_us
screenshot {SHOTS}13_back_in_menu.png
)";

// xdotool names of the keys the slots name.
std::string XKeyOf(const std::string& cap) {
  if (cap.size() == 1) return cap;
  if (cap.rfind("Num ", 0) == 0 && cap.size() == 5) {
    const char k = cap[4];
    if (k == '+') return "KP_Add";
    if (k == '.') return "KP_Decimal";
    return std::string("KP_") + k;
  }
  return {};
}

// Pixels of the picture at `path` within `half` of (cx, cy) that are near the colour.
int PixelsNear(const std::string& path, int cx, int cy, int half, int r, int g, int b) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
  if (!px) return -1;
  int count = 0;
  for (int y = std::max(0, cy - half); y < std::min(h, cy + half); ++y) {
    for (int x = std::max(0, cx - half); x < std::min(w, cx + half); ++x) {
      const unsigned char* c = px + (static_cast<size_t>(y) * w + x) * 3;
      count += std::abs(c[0] - r) < 40 && std::abs(c[1] - g) < 40 && std::abs(c[2] - b) < 40;
    }
  }
  stbi_image_free(px);
  return count;
}

// An X server of this test's own: the hand's keys and clicks go to the window under the
// pointer, and on a display shared with other window tests that may be theirs.
class PrivateDisplay {
 public:
  bool Start(const std::string& logPath) {
    for (int n = 140; n < 200; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      if (std::filesystem::exists(lock) || std::filesystem::exists(socket)) continue;
      const std::string name = ":" + std::to_string(n);
      if (!server_.Start({"/usr/bin/Xvfb", name, "-screen", "0", "1280x720x24", "-nolisten", "tcp"}, logPath)) return false;
      for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!std::filesystem::exists(socket)) return false;
      name_ = name;
      return true;
    }
    return false;
  }
  const std::string& name() const { return name_; }

 private:
  Child server_;
  std::string name_;
};

class Play : public Walkthrough {
 protected:
  // Runs xdotool on the test's own display; true when it succeeded.
  bool Hand(const std::string& args) const {
    const std::string cmd = "DISPLAY=" + display_.name() + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }
  std::string Tmp(const std::string& name) const { return tmp_.path() + "/" + name; }
  // Waits for the client's note `name` (its first line), or fails with what it printed.
  std::string Await(const std::string& name) {
    const bool came = WaitForFile(Tmp(name), "\n", kHandWaitMs);
    EXPECT_TRUE(came) << "the client never wrote " << name << "\n" << ReadFile(clientOut_);
    std::string s = ReadFile(Tmp(name));
    return s.substr(0, s.find('\n'));
  }
  void Done(const std::string& name) { std::ofstream(Tmp(name)) << "done\n"; }
  // Clicks the widget the client located under `name`.
  bool ClickAt(const std::string& name) {
    std::istringstream at(Await(name));
    float x = -1.f, y = -1.f;
    at >> x >> y;
    if (x < 0.f || y < 0.f) return false;
    return Hand("mousemove --sync " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)) +
                " click 1");
  }
  // Down for a few frames: the body reads held buttons at its physics steps.
  static std::string Tapped(const std::string& key) { return "keydown " + key + " sleep 0.2 keyup " + key; }
  static std::string Held(const std::string& keys) {
    return "keydown " + keys + " sleep " + kHoldSeconds + " keyup " + keys;
  }

  std::string clientOut_;
  PrivateDisplay display_;
  const std::string shared_ = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
};

TEST_P(Play, APersonLogsInPlaysDuoMovesJumpsDodgesFiresAndLeaves) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool not installed";
  const std::string user = "Walker1", pass = "walkpw11";
  ASSERT_EQ(Http(Url(UrlType::RegisterUser,
                     {{"Username", user}, {"Password", pass}, {"Email", user + "@example.org"}, {"ReferCode", ""}})),
            "Registered Successfully");

  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb not installed";
  ASSERT_TRUE(display_.Start(Tmp("xvfb.log"))) << ReadFile(Tmp("xvfb.log"));
  Child client;
  clientOut_ = Tmp("client.out");
  Environment();
  setenv("DISPLAY", display_.name().c_str(), 1);
  const std::string script = Replace(kWatch, "{SHOTS}", std::string(ZV_SCREENSHOT_DIR) + "/play_");
  const bool started = client.Start(ClientArgs(user, web_.url(), script), clientOut_);
  setenv("DISPLAY", shared_.c_str(), 1);
  ASSERT_TRUE(started);

  // The front door: type into the fields as a person does.
  ASSERT_TRUE(ClickAt("at_user"));
  ASSERT_TRUE(Hand("type --delay 30 " + user));
  ASSERT_TRUE(ClickAt("at_pass"));
  ASSERT_TRUE(Hand("type --delay 30 " + pass));
  ASSERT_TRUE(ClickAt("at_login"));
  ASSERT_TRUE(ClickAt("at_play"));
  ASSERT_TRUE(ClickAt("at_duo"));
  ASSERT_TRUE(ClickAt("at_ready"));

  // In the match, one move at a time, each when the client has marked where it stands.
  // The pointer rests on the pitch, away from the interface.
  std::string drag = "mousemove --sync 500 300 mousedown 1";
  for (int x = 520; x <= 900; x += 20) drag += " mousemove --sync " + std::to_string(x) + " 300";
  drag += " mouseup 1";
  const struct {
    const char* move;
    std::string hand;
  } moves[] = {
      {"w", "mousemove --sync 640 300 " + Held("w")},
      {"arrows", Held("Up Left")},
      {"look", drag},
      {"jump", Tapped("space")},
      {"dodge", Tapped("Shift_L")},
  };
  for (const auto& m : moves) {
    Await(std::string("ready_") + m.move);
    ASSERT_TRUE(Hand(m.hand)) << m.move;
    Done(std::string("done_") + m.move);
  }
  const std::string cap = Await("slot_key");
  const std::string key = XKeyOf(cap);
  ASSERT_FALSE(key.empty()) << "the first slot names \"" << cap << "\"";
  // The first slot's weapon may want the ball in view (Dash does): run at it, the camera
  // turns towards the ball, and press the key until the slot cools down.
  ASSERT_TRUE(Hand("keydown w"));
  for (int i = 0; i < 40 && !std::filesystem::exists(Tmp("fired")); ++i) {
    ASSERT_TRUE(Hand(Tapped(key) + " sleep 0.3"));
  }
  ASSERT_TRUE(Hand("keyup w"));
  Await("fired");
  ASSERT_TRUE(Hand(Tapped("Escape")));
  ASSERT_TRUE(ClickAt("at_leave"));

  EXPECT_EQ(client.Wait(kClientTimeoutSeconds), 0) << ReadFile(clientOut_);
  // The region buttons back in the menu still show their names (they went blank, white
  // on white): the unchosen "America" in its orange letters.
  std::istringstream us(Await("at_us"));
  float x = 0.f, y = 0.f;
  us >> x >> y;
  EXPECT_GT(PixelsNear(std::string(ZV_SCREENSHOT_DIR) + "/play_13_back_in_menu.png", static_cast<int>(x),
                       static_cast<int>(y), 25, 215, 96, 11),
            20)
      << "no label on the America button after the match";
}

INSTANTIATE_TEST_SUITE_P(Client, Play, ::testing::Values(true), [](const auto&) { return "Windowed"; });

}  // namespace
}  // namespace zv::game
