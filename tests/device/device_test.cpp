/*
 * Covers which addresses may be opened, what happens to them, and the device state an app can read
 * and set. An address first passes the openable check, then is either just recorded or handed to
 * an external opener program, depending on the settings. The launch tests replace that opener with
 * a small script that writes down its arguments, so they can see what really arrived. The
 * remaining tests cover the clipboard, value limits and how quitting relates to the owning app.
 */
#include "platform/device/device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace zv {
namespace {

// Turns off console output only; the tests still search the log through Contains.
LogSettings QuietLog() {
  LogSettings s;
  s.console = false;
  return s;
}

struct UrlCase {
  const char* url;
  bool openable;
};

// GoogleTest finds this by argument-dependent lookup and prints the address for a case in place of
// the raw bytes of the struct.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.url; }

class OpenableUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(OpenableUrlTest, HttpAndHttpsWithAHostAndMailtoOfUriCharacters) {
  EXPECT_EQ(IsOpenableUrl(GetParam().url), GetParam().openable) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, OpenableUrlTest,
    ::testing::Values(UrlCase{"https://play.example.test/store?id=zorvanes", true},
                      UrlCase{"http://127.0.0.1:8080/privacy", true},
                      UrlCase{"HTTPS://Example.test", true},
                      UrlCase{"https://[::1]:8443/x", true},
                      UrlCase{"https://user@example.test/", true},
                      UrlCase{"file:///etc/passwd", false},
                      UrlCase{"javascript:alert(1)", false},
                      UrlCase{"ftp://example.test/", false},
                      UrlCase{"mailto:a@example.test", true},
                      UrlCase{"MAILTO:a@example.test", true},
                      UrlCase{"mailto:?subject=&body=Hey%2C%20check%20out%0A", true},
                      UrlCase{"mailto:", false},
                      UrlCase{"mailto:a@example.test?body=a b", false},
                      UrlCase{"mailto:a@example.test\n--flag", false},
                      UrlCase{"mailto:\"a\"@example.test", false},
                      UrlCase{"mailto:<a@example.test>", false},
                      UrlCase{"mailto:a@example.test|id", false},
                      UrlCase{"mailto:`id`@example.test", false},
                      UrlCase{"mailto:a@example.test?body=%zz", false},
                      UrlCase{"mailto:a@example.test?body=%4", false},
                      UrlCase{"mailto:a@ex\xC3\xA4mple.test", false},
                      UrlCase{"mailto:a\\b@example.test", false},
                      UrlCase{"--help", false},
                      UrlCase{"https://", false},
                      UrlCase{"https:///path", false},
                      UrlCase{"https://:443/", false},
                      UrlCase{"https://[::1/", false},
                      UrlCase{"https://example.test/a b", false},
                      UrlCase{"https://example.test/\n--flag", false},
                      UrlCase{"https://exa\tmple.test/", false},
                      UrlCase{"https://ex\xC3\xA4mple.test/", false},
                      UrlCase{"", false},
                      UrlCase{" https://example.test/", false}));

TEST(Device, RecordsButDoesNotLaunchByDefault) {
  Log log(QuietLog());
  Device device(log);
  EXPECT_EQ(device.OpenURL("https://example.test/rate"), OpenUrlResult::Recorded);
  EXPECT_EQ(device.lastOpenedUrl(), "https://example.test/rate");
  // A refusal must leave the last opened address as it was, which the next line checks.
  EXPECT_EQ(device.OpenURL("file:///etc/passwd"), OpenUrlResult::Refused);
  EXPECT_EQ(device.lastOpenedUrl(), "https://example.test/rate");
  EXPECT_TRUE(log.Contains("refused"));
}

class UrlLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's directory.
    // Removing it first clears what an earlier process with the same id may have left.
    dir_ = std::filesystem::path(::testing::TempDir()) / ("zv_device_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    opener_ = dir_ / "opener";
    out_ = dir_ / "args.txt";
    // The script writes its argument count and first argument to a .part file and then renames it,
    // so the waiting test cannot read a half-written result. The temporary stream closes at the
    // end of this statement, which matters because Linux refuses to execute a file still open for
    // writing.
    std::ofstream(opener_) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out_.string() << ".part\"\nmv \""
                           << out_.string() << ".part\" \"" << out_.string() << "\"\n";
    ::chmod(opener_.c_str(), 0700);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The opener runs detached; wait a bounded time for what it wrote.
  std::string WaitForOutput() {
    // Waits at most 500 times 10 ms, about 5 seconds. If nothing appears, the stream fails to open
    // and the result is an empty string, so the caller's comparison fails instead of hanging.
    for (int i = 0; i < 500 && !std::filesystem::exists(out_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(out_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::filesystem::path dir_, opener_, out_;
};

TEST_F(UrlLaunchTest, AddressReachesTheOpenerAsOneArgumentWithoutAShell) {
  Log log(QuietLog());
  DeviceSettings settings;
  settings.launchUrls = true;
  settings.urlOpener = opener_.string();
  Device device(log, settings);
  // A shell would split this at the semicolon, expand ${IFS} to white space and run touch,
  // creating the file. Passed directly, it stays one argument: the script reports a count of 1 and
  // the text unchanged.
  const std::string url = "https://example.test/a?x=1;touch${IFS}" + (dir_ / "pwned").string() + "&y=$(id)`id`";

  EXPECT_EQ(device.OpenURL(url), OpenUrlResult::Launched);
  EXPECT_EQ(WaitForOutput(), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
}

TEST_F(UrlLaunchTest, MailAddressReachesTheOpenerAsOneArgumentWithoutAShell) {
  Log log(QuietLog());
  DeviceSettings settings;
  settings.launchUrls = true;
  settings.urlOpener = opener_.string();
  Device device(log, settings);
  // The space is written as %20 because a raw one would be refused before the launch, and the test
  // would then prove nothing about argument passing.
  const std::string url = "mailto:?subject=&body=$(touch%20" + (dir_ / "pwned").string() + ");id&x='y'";
  ASSERT_TRUE(IsOpenableUrl(url)) << url;
  EXPECT_EQ(device.OpenURL(url), OpenUrlResult::Launched);
  EXPECT_EQ(WaitForOutput(), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
  EXPECT_EQ(device.OpenURL("mailto:a@example.test?body=a b"), OpenUrlResult::Refused);
  EXPECT_EQ(device.lastOpenedUrl(), url);
}

TEST_F(UrlLaunchTest, RefusedAddressNeverReachesTheOpener) {
  Log log(QuietLog());
  DeviceSettings settings;
  settings.launchUrls = true;
  settings.urlOpener = opener_.string();
  Device device(log, settings);
  EXPECT_EQ(device.OpenURL("file:///etc/passwd"), OpenUrlResult::Refused);
  // The absence of a launch has no moment to wait for, so an accepted address follows and gives
  // the test an output to wait for and compare.
  EXPECT_EQ(device.OpenURL("https://example.test/ok"), OpenUrlResult::Launched);
  EXPECT_EQ(WaitForOutput(), "1\nhttps://example.test/ok\n");
}

TEST_F(UrlLaunchTest, MissingOpenerIsReportedAsAFailure) {
  Log log(QuietLog());
  DeviceSettings settings;
  settings.launchUrls = true;
  settings.urlOpener = (dir_ / "no-such-opener").string();
  Device device(log, settings);
  // The opener runs detached, yet a failure to start it must still come back to the caller as a
  // result and not just appear in the log.
  EXPECT_EQ(device.OpenURL("https://example.test/"), OpenUrlResult::LaunchFailed);
  EXPECT_TRUE(log.Contains("could not run"));
}

TEST(Device, ClipboardKeepsTheTextAndHandsItToTheWindowsWriter) {
  Log log(QuietLog());
  Device device(log);
  device.SetClipboardText("refer code AB23CD45");
  EXPECT_EQ(device.clipboardText(), "refer code AB23CD45");  // headless: kept here only

  std::vector<std::string> written;
  // A new writer is not given the text already kept: only "second" arrives, not the earlier
  // referral text.
  device.SetClipboardWriter([&written](const std::string& t) {
    written.push_back(t);
    return true;
  });
  device.SetClipboardText("second");
  EXPECT_EQ(written, std::vector<std::string>{"second"});
  EXPECT_FALSE(log.Contains("clipboard"));

  // A writer that returns false costs only the system copy. The device still keeps the text and
  // logs the failure.
  device.SetClipboardWriter([](const std::string&) { return false; });
  device.SetClipboardText("third");
  EXPECT_EQ(device.clipboardText(), "third");
  EXPECT_TRUE(log.Contains("the clipboard did not take the text"));
}

TEST(Device, StateDefaultsAndLimits) {
  Log log(QuietLog());
  Device device(log);
  EXPECT_FALSE(device.IsAndroid());
  EXPECT_EQ(device.platformName(), "Desktop");
  EXPECT_TRUE(device.IsReachable());
  EXPECT_EQ(device.sleepTimeout(), Device::kSystemSleepSetting);

  device.SetReachability(NetworkReachability::NotReachable);
  EXPECT_FALSE(device.IsReachable());
  device.SetReachability(NetworkReachability::ViaCarrierDataNetwork);
  EXPECT_TRUE(device.IsReachable());

  // Levels are clamped to 0 through 2, so -3 becomes 0 and 7 becomes 2. The first element names
  // the pair type that the bare braces after it take.
  for (auto [asked, kept] : {std::pair{-3, 0}, {0, 0}, {1, 1}, {2, 2}, {7, 2}}) {
    device.SetQualityLevel(asked);
    EXPECT_EQ(device.qualityLevel(), kept) << asked;
  }

  device.SetScreenSize(1280, 720);
  // A size with a zero or negative side is dropped as a whole: neither the height 500 here nor the
  // width 800 below is taken over.
  device.SetScreenSize(0, 500);
  device.SetScreenSize(800, -1);
  EXPECT_EQ(device.screenWidth(), 1280);
  EXPECT_EQ(device.screenHeight(), 720);

  device.SetTargetFrameRate(45);
  EXPECT_EQ(device.targetFrameRate(), 45);
  device.SetSleepTimeout(Device::kNeverSleep);
  EXPECT_EQ(device.sleepTimeout(), Device::kNeverSleep);

  EXPECT_FALSE(device.quitRequested());
  device.Quit();
  EXPECT_TRUE(device.quitRequested());
}

TEST(Device, CanPretendToBeAndroid) {
  Log log(QuietLog());
  DeviceSettings settings;
  settings.pretendAndroid = true;
  Device device(log, settings);
  EXPECT_TRUE(device.IsAndroid());
  EXPECT_EQ(device.platformName(), "Android");
}

TEST(Device, AsAnAppServiceQuitEndsThatAppOnly) {
  AppOptions options;
  options.log = QuietLog();
  App first(options);
  App second(options);
  // Each app has its own device service, so the request shows on the first app and its device
  // while the second app keeps running.
  first.Service<Device>().Quit();
  EXPECT_TRUE(first.quitRequested());
  EXPECT_TRUE(first.Service<Device>().quitRequested());
  EXPECT_FALSE(second.quitRequested());
  EXPECT_FALSE(second.Service<Device>().quitRequested());
}

}  // namespace
}  // namespace zv
