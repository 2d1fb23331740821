#pragma once
// Build settings of the web backend and the outbound pages, and the backend address the
// running app uses (the launcher points it at the local zorvanes-web it started).
#include <string>
#include <string_view>

#include "platform/core/app.h"

namespace zv::game {

// The local launcher's zorvanes-web; a release build points this at its HTTPS host.
inline constexpr std::string_view kWebServicesBaseUrl = "http://127.0.0.1:8470";

// This build's version number, compared with the backend's "CurrentVersion.php".
inline constexpr double kAppVersion = 4.0;
inline constexpr std::string_view kAppVersionText = "4.0";
inline constexpr std::string_view kUpdateAndroidUrl = "https://play.zorvanes.example/store/android";
inline constexpr std::string_view kUpdateIosUrl = "https://play.zorvanes.example/store/ios";
inline constexpr std::string_view kRateUsUrlAndroid = "https://play.zorvanes.example/rate/android";
inline constexpr std::string_view kRateUsUrlIos = "https://play.zorvanes.example/rate/ios";
inline constexpr std::string_view kPrivacyPolicyUrlAndroid = "https://play.zorvanes.example/privacy";
inline constexpr std::string_view kPrivacyPolicyUrlIos = "https://play.zorvanes.example/privacy";

class WebConfig : public AppService {
 public:
  explicit WebConfig(App&) {}
  std::string baseUrl{kWebServicesBaseUrl};
};

}  // namespace zv::game
