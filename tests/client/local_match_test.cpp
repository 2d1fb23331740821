// The client's local match: the window's player runs on the devices, the opponent on
// its script, both apps stepped by the frame times the window measures.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/client/controls_overlay.h"
#include "app/client/local_match.h"
#include "match/game_controller.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "support/test_server_key.h"

namespace {

using zv::client::LocalMatch;

// Long enough for the countdown to hand control to the players.
constexpr double kPastCountdown = 6.0;
constexpr double kDt = 1.0 / 60.0;

zv::Vec3 CharacterPos(LocalMatch& m, int i) {
  zv::game::GameController* gc = m.harness().controller(i);
  zv::GameObject* me = gc ? gc->localPlayer() : nullptr;
  return me ? me->transform().position() : zv::Vec3(NAN);
}

float FlatDistance(zv::Vec3 a, zv::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

void Play(LocalMatch& m, double seconds) {
  for (double t = 0; t < seconds; t += kDt) m.Step(kDt);
}

class LocalMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_TRUE(match.Start(err)) << err;
    Play(match, kPastCountdown);
  }
  LocalMatch match{zv::client::LocalMatchOptions{}};
};

TEST_F(LocalMatchTest, WindowPlayerFollowsTheKeyboardAndTheOpponentItsScript) {
  // the desktop window hides the on-screen stick, as the client does each frame
  zv::client::ControlsOverlay desktop;
  desktop.Apply(match.app());
  ASSERT_FALSE(match.app().Service<zv::Input>().joystick().shown());
  const zv::Vec3 me0 = CharacterPos(match, 0), them0 = CharacterPos(match, 1);
  Play(match, 2.0);
  EXPECT_LT(FlatDistance(CharacterPos(match, 0), me0), 0.3f) << "no key held: the window's player stands";
  EXPECT_GT(FlatDistance(CharacterPos(match, 1), them0), 3.f) << "the scripted opponent runs";

  zv::Input& keys = match.app().Service<zv::Input>();
  const zv::Vec3 before = CharacterPos(match, 0);
  keys.KeyDown(zv::Key::W);
  Play(match, 1.5);
  keys.KeyUp(zv::Key::W);
  EXPECT_GT(FlatDistance(CharacterPos(match, 0), before), 3.f) << "W runs the window's player";
}

TEST_F(LocalMatchTest, AppsAdvanceByTheMeasuredFrameTimes) {
  const std::array<double, 4> frames = {0.004, 0.033, 0.1, 0.016};
  const double t0 = match.app().time().unscaledTime();
  const double o0 = match.harness().player(1).app->time().unscaledTime();
  double sum = 0;
  for (double dt : frames) {
    match.Step(dt);
    sum += dt;
  }
  EXPECT_NEAR(match.app().time().unscaledTime() - t0, sum, 1e-6);
  EXPECT_NEAR(match.harness().player(1).app->time().unscaledTime() - o0, sum, 1e-6) << "the opponent keeps step";
}

// Runs a command and returns its exit status and standard output.
std::pair<int, std::string> Capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, out};
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(ClientHeadlessMatch, PlaysAndSaysWhatHappened) {
  // 20 s of the local match that --start local-match goes straight to.
  auto [rc, out] = Capture(std::string("env -u DISPLAY \"") + ZV_CLIENT_EXE + "\" --start local-match --headless --no-audio --frames 1200");
  ASSERT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("\"scene\":\"GameScene\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"frames\":1200"), std::string::npos) << out;
  EXPECT_NE(out.find("\"score\":{\"red\":"), std::string::npos) << out;
  const size_t clock = out.find("\"clock\":\"");
  ASSERT_NE(clock, std::string::npos) << out;
  const std::string shown = out.substr(clock + 9, 7);
  EXPECT_NE(shown, "05 : 00") << "the clock runs once the countdown is over";
  EXPECT_EQ(shown.substr(0, 4), "04 :") << out;
}

#ifdef ZV_REALTIME_EXE
// The same client against a room server process on loopback.
TEST(ClientHeadlessMatch, PlaysOverARealRoomServer) {
  const std::string out = "/tmp/zv-client-rt-" + std::to_string(getpid());
  const std::string start = std::string("\"") + ZV_REALTIME_EXE + "\" --listen 127.0.0.1:0 --run-for 60 --server-key-file " +
                            zv::test_support::TestServerKeyFile() + " > " + out +
                            " 2>/dev/null & echo $!";
  auto [src, pidText] = Capture(start);
  ASSERT_EQ(src, 0);
  const int pid = std::atoi(pidText.c_str());
  ASSERT_GT(pid, 0);
  int port = 0;
  for (int i = 0; i < 50 && port == 0; ++i) {
    usleep(100000);
    if (FILE* f = fopen(out.c_str(), "r")) {
      if (fscanf(f, "listening 127.0.0.1:%d", &port) != 1) port = 0;
      fclose(f);
    }
  }
  if (port == 0) {
    kill(pid, SIGTERM);
    FAIL() << "the room server did not start";
  }
  // 3 s of game over the network, paced by the wall clock; then a relaunch at once, whose
  // room must not collide with the first one's, which the server still keeps.
  for (int launch = 1; launch <= 2; ++launch) {
    SCOPED_TRACE("launch " + std::to_string(launch));
    auto [rc, summary] = Capture(std::string("env -u DISPLAY \"") + ZV_CLIENT_EXE +
                                 "\" --start local-match --headless --no-audio --frames 180 --realtime 127.0.0.1:" + std::to_string(port) +
                                 " --room-ticket " + zv::test_support::TestTicket("Player1") + " --room-ticket " +
                                 zv::test_support::TestTicket("Player2"));
    EXPECT_EQ(rc, 0) << summary;
    EXPECT_NE(summary.find("\"players\":[{\"name\":\"Player"), std::string::npos) << summary;
    EXPECT_NE(summary.find("{\"name\":\"Player2\""), std::string::npos) << "both players in the match: " << summary;
  }
  kill(pid, SIGTERM);
  std::remove(out.c_str());
}
#endif

}  // namespace
