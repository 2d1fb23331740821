#include "rooms/notification.h"

#include "platform/core/app.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"

namespace zv::game {

GameObject* ShowToast(App& app, const std::string& templateName, GameObject* canvas, const std::string& message) {
  Scene& scene = app.scene();
  GameObject* toast = app.HasTemplate(templateName) ? scene.Instantiate(templateName, vec3::zero, kIdentity, canvas)
                                                    : scene.CreateObject(templateName, canvas);
  if (!toast) return nullptr;
  // A toast only tells: a press on it goes to what lies beneath.
  auto* group = toast->GetComponent<ui::CanvasGroup>();
  if (!group) group = toast->AddComponent<ui::CanvasGroup>();
  group->blocksRaycasts = false;
  ui::Text* text = toast->GetComponentInChildren<ui::Text>(true);
  if (!text) text = toast->AddComponent<ui::Text>();
  text->text = message;
  scene.Destroy(toast, kNotificationSeconds);
  return toast;
}

void ShowNotification(const std::string& message) {
  App* app = App::Current();
  if (!app) return;
  ShowToast(*app, kNotificationTemplate, app->scene().Find(kRootCanvasName), message);
}

}  // namespace zv::game
