#include "progression/notification.h"

#include "platform/core/app.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progression/player_data.h"

namespace zv::game {

namespace {
// A strip near the top of the canvas, wide enough for the longest toast on one line and
// low enough to find room between rows of buttons.
constexpr Vec2 kToastSize{1000.f, 90.f};
constexpr Vec2 kToastPosition{0.f, 150.f};
constexpr float kToastFontSize = 40.f;
}  // namespace

// An existing template under the profile's name is kept, so a custom look registered earlier wins
// and repeated calls change nothing.
void RegisterNotificationTemplate(App& app) {
  const std::string name = app.Service<PlayerData>().notificationTemplate;
  if (app.HasTemplate(name)) return;
  app.RegisterTemplate(name, [](GameObject& root) {
    root.AddComponent<ui::RectTransform>()->Place({0.5f, 0.f}, kToastPosition, kToastSize);
    root.AddComponent<ui::Image>()->color = ui::Color::Bytes(16, 22, 44, 235);
    GameObject* textObj = root.scene().CreateObject("Text", &root);
    textObj->AddComponent<ui::RectTransform>()->StretchToParent(12.f);
    auto* text = textObj->AddComponent<ui::Text>();
    text->fontSize = kToastFontSize;
    text->alignment = ui::TextAnchor::MiddleCenter;
  });
}

GameObject* ShowNotification(App& app, const std::string& message) {
  RegisterNotificationTemplate(app);
  // Looked up anew for each message, because the canvas belongs to the current scene. Without one
  // the caller gets null and must not use the result unchecked.
  GameObject* canvas = app.scene().Find(kRootCanvasName);
  if (!canvas) {
    app.log().Info("Notification without a canvas: " + message);
    return nullptr;
  }
  return ShowToast(app, app.Service<PlayerData>().notificationTemplate, canvas, message);
}

}  // namespace zv::game
