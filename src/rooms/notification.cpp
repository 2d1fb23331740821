#include "rooms/notification.h"

#include <vector>

#include "platform/core/app.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/text.h"

namespace zv::game {

namespace {

// A toast looks for a free strip this many canvas units at a time, from the top down.
constexpr float kToastPlaceStep = 10.f;

bool Under(const GameObject& root, const GameObject* obj) {
  for (const Transform* t = obj ? &obj->transform() : nullptr; t; t = t->parent()) {
    if (&t->gameObject() == &root) return true;
  }
  return false;
}

// Moves the toast, when it covers a button in view, to the highest strip of the canvas
// where it covers none, so that what it says never hides what can be pressed (or, with no
// strip free, to where it hides the least).
void PlaceClearOfButtons(Scene& scene, GameObject& toast) {
  auto* rt = toast.GetComponent<ui::RectTransform>();
  if (!rt) return;
  ui::UiSystem& ui = scene.System<ui::UiSystem>();
  ui.UpdateLayout();
  std::vector<ui::Rect> buttons;
  for (const ui::UiElement& e : ui.CollectElements()) {
    if (e.alpha <= 0.f || Under(toast, e.object) || !e.object->GetComponent<ui::Button>()) continue;
    // a button under another screen is out of reach anyway (its own clear row may catch
    // the ray: that row is no cover)
    GameObject* hit = ui.Raycast(ui.CanvasToScreen(e.rect.center()));
    if (hit && !Under(*e.object, hit) && !Under(*hit, e.object)) continue;
    buttons.push_back(e.rect);
  }
  const ui::Rect own = rt->worldRect();
  // how much of the buttons a toast at `r` would hide
  auto covered = [&](const ui::Rect& r) {
    float area = 0.f;
    for (const ui::Rect& b : buttons) {
      const ui::Rect i = b.Intersect(r);
      area += i.width * i.height;
    }
    return area;
  };
  if (covered(own) == 0.f) return;
  const Vec2 canvas = ui.canvasSize();
  float bestTop = own.y, least = covered(own);
  for (float top = 0.f; top + own.height <= canvas.y && least > 0.f; top += kToastPlaceStep) {
    const float c = covered({own.x, top, own.width, own.height});
    if (c < least) {
      least = c;
      bestTop = top;
    }
  }
  rt->Place({0.5f, 0.f}, {own.center().x - canvas.x * 0.5f, bestTop}, own.size());
}

}  // namespace

GameObject* ShowToast(App& app, const std::string& templateName, GameObject* canvas, const std::string& message) {
  Scene& scene = app.scene();
  GameObject* toast = app.HasTemplate(templateName) ? scene.Instantiate(templateName, vec3::zero, kIdentity, canvas)
                                                    : scene.CreateObject(templateName, canvas);
  if (!toast) return nullptr;
  // A toast only tells: a press on it goes to what lies beneath.
  auto* group = toast->GetComponent<ui::CanvasGroup>();
  if (!group) group = toast->AddComponent<ui::CanvasGroup>();
  group->blocksRaycasts = false;
  PlaceClearOfButtons(scene, *toast);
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
