#pragma once
// The notification toast: a copy of the profile's notification template under the root
// canvas named "Canvas", showing one message for kNotificationSeconds.
#include <string>

#include "rooms/notification.h"

namespace zv {
class App;
class GameObject;
}  // namespace zv

namespace zv::game {

inline constexpr const char* kMissionCompletedText = "Mission Completed";

// The toast made, or nothing when the scene has no "Canvas" (the message is then logged).
GameObject* ShowNotification(App& app, const std::string& message);
// Registers the default look of the toast template once per app.
void RegisterNotificationTemplate(App& app);

}  // namespace zv::game
