#pragma once
// The notification toast: a "Notification" row under the root canvas named "Canvas",
// removed after five seconds.
#include <string>

namespace zv::game {

inline constexpr double kNotificationSeconds = 5.0;
inline constexpr const char* kNotificationTemplate = "Notification";
void ShowNotification(const std::string& message);

}  // namespace zv::game
