#pragma once
// What the game asks of the device: platform identity, reachability, opening an address in the
// system browser, quitting, frame-rate target, quality level, screen size and sleep time-out.
// Plain state that the window front end fills in and honours; headless runs and tests read it.
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/app.h"
#include "platform/log/log.h"

namespace zv {

enum class NetworkReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

struct DeviceSettings {
  bool pretendAndroid = false;  // tests of the Android-only paths on a desktop
  bool launchUrls = false;      // the windowed client switches it on; headless runs only record
  std::string urlOpener = "xdg-open";
  // A desktop is taken to be online; the local servers are reached over loopback.
  NetworkReachability reachability = NetworkReachability::ViaLocalAreaNetwork;
  int screenWidth = 1920;  // the reference canvas until a window reports its size
  int screenHeight = 1080;
  int targetFrameRate = 60;
  int qualityLevel = 2;  // highest of the three levels: desktops have the power
};

// Absolute http and https addresses with a host, and mailto: addresses made only of URI
// characters; never spaces or control characters.
bool IsOpenableUrl(std::string_view url);

enum class OpenUrlResult { Launched, Recorded, Refused, LaunchFailed };

class Device : public AppService {
 public:
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSleepSetting = -2;
  static constexpr int kQualityLevelCount = 3;

  explicit Device(App& app);  // as the app's service: Quit ends the app's loop
  explicit Device(Log& log, DeviceSettings settings = {});

  bool IsAndroid() const { return settings_.pretendAndroid; }
  std::string_view platformName() const { return IsAndroid() ? "Android" : "Desktop"; }

  NetworkReachability reachability() const { return settings_.reachability; }
  void SetReachability(NetworkReachability r) { settings_.reachability = r; }
  bool IsReachable() const { return settings_.reachability != NetworkReachability::NotReachable; }

  // Refuses anything but an openable address; records it, and when launching is on, hands it to
  // the opener program as one argument (no shell in between).
  OpenUrlResult OpenURL(std::string_view url);
  const std::string& lastOpenedUrl() const { return lastOpenedUrl_; }
  void SetUrlLaunching(bool on) { settings_.launchUrls = on; }
  void SetUrlOpener(std::string program) { settings_.urlOpener = std::move(program); }

  // The system clipboard: the window front end sets the writer; without one (headless) the
  // text is only kept here.
  void SetClipboardText(std::string text);
  const std::string& clipboardText() const { return clipboard_; }
  void SetClipboardWriter(std::function<bool(const std::string&)> writer) { clipboardWriter_ = std::move(writer); }

  void Quit();
  bool quitRequested() const;

  int targetFrameRate() const { return settings_.targetFrameRate; }
  void SetTargetFrameRate(int fps) { settings_.targetFrameRate = fps; }

  int qualityLevel() const { return settings_.qualityLevel; }
  void SetQualityLevel(int level);  // clamped to 0 .. kQualityLevelCount - 1

  int screenWidth() const { return settings_.screenWidth; }
  int screenHeight() const { return settings_.screenHeight; }
  void SetScreenSize(int width, int height);  // ignored unless both are positive

  int sleepTimeout() const { return sleepTimeout_; }
  void SetSleepTimeout(int value) { sleepTimeout_ = value; }

 private:
  bool Launch(const std::string& url);

  App* app_ = nullptr;
  LogChannel log_;
  DeviceSettings settings_;
  std::string lastOpenedUrl_;
  std::string clipboard_;
  std::function<bool(const std::string&)> clipboardWriter_;
  bool quitRequested_ = false;
  int sleepTimeout_ = kSystemSleepSetting;
};

}  // namespace zv
