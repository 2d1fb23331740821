// Where the client sends an address the game opens (the refer-code mail): a window hands
// it to the desktop's opener, a headless run only records it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "app/client/client.h"
#include "platform/core/app.h"
#include "platform/device/device.h"
#include "support/quiet_app.h"

namespace zv::client {
namespace {

constexpr const char* kMail = "mailto:?subject=&body=Hey%2C%20check%20out%20this%20game.";

// A stand-in for the desktop's opener that writes the address it was given to a file.
class UrlLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("zv_url_launch_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    opener_ = dir_ / "opener.sh";
    out_ = dir_ / "opened.txt";
    std::ofstream(opener_) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" << out_.string() << ".tmp\" && mv \""
                           << out_.string() << ".tmp\" \"" << out_.string() << "\"\n";
    std::filesystem::permissions(opener_, std::filesystem::perms::owner_all);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the client for one frame, in which the game opens `kMail`.
  OpenUrlResult OpenInOneFrame(bool headless) {
    App app(test_support::QuietApp());
    AppScope scope(app);
    app.Service<Device>().SetUrlOpener(opener_.string());
    ClientOptions o;
    o.headless = headless;
    o.frames = 1;
    o.audio = false;
    o.printSummary = false;
    Client client(app, o);
    OpenUrlResult result = OpenUrlResult::Refused;
    client.SetStep([&](double dt) {
      app.Step(dt);
      result = app.Service<Device>().OpenURL(kMail);
    });
    const RunResult r = client.Run();
    EXPECT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(app.Service<Device>().lastOpenedUrl(), kMail);
    return result;
  }
  std::string Opened(int waitMs) {
    for (int i = 0; i < waitMs / 20 && !std::filesystem::exists(out_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(out_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path dir_, opener_, out_;
};

TEST_F(UrlLaunch, HeadlessRecordsTheAddressAndLaunchesNothing) {
  EXPECT_EQ(OpenInOneFrame(true), OpenUrlResult::Recorded);
  // The opener would have written by now had it been started.
  EXPECT_EQ(Opened(500), "");
}

TEST_F(UrlLaunch, AWindowHandsTheAddressToTheDesktopOpener) {
  const char* d = std::getenv("DISPLAY");
  if (!d || !*d) GTEST_SKIP() << "no X display: scripts/test.sh starts Xvfb for this test";
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  EXPECT_EQ(OpenInOneFrame(false), OpenUrlResult::Launched);
  EXPECT_EQ(Opened(20000), std::string(kMail) + "\n");
}

}  // namespace
}  // namespace zv::client
