#include "rooms/notification.h"

#include "platform/core/app.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/ui/text.h"

namespace zv::game {

void ShowNotification(const std::string& message) {
  App* app = App::Current();
  if (!app) return;
  Scene& scene = app->scene();
  GameObject* canvas = scene.Find("Canvas");
  GameObject* toast = app->HasTemplate(kNotificationTemplate)
                          ? scene.Instantiate(kNotificationTemplate, vec3::zero, kIdentity, canvas)
                          : scene.CreateObject(kNotificationTemplate, canvas);
  if (!toast) return;
  ui::Text* text = toast->GetComponentInChildren<ui::Text>(true);
  if (!text) text = toast->AddComponent<ui::Text>();
  text->text = message;
  scene.Destroy(toast, kNotificationSeconds);
}

}  // namespace zv::game
