#pragma once
// The notification toast: a copy of a template under the root canvas named "Canvas",
// showing one message, removed after five seconds.
#include <string>

namespace zv {
class App;
class GameObject;
}  // namespace zv

namespace zv::game {

inline constexpr double kNotificationSeconds = 5.0;
inline constexpr const char* kNotificationTemplate = "Notification";
inline constexpr const char* kRootCanvasName = "Canvas";

// The toast from `templateName` (a bare object when the app has no such template) under
// `canvas`, or null when it could not be made.
GameObject* ShowToast(App& app, const std::string& templateName, GameObject* canvas, const std::string& message);
// The app being stepped, the default template, the scene's root canvas.
void ShowNotification(const std::string& message);

}  // namespace zv::game
