#pragma once
// A menu app aimed at a real zorvanes-web whose scene has the root canvas that toasts go
// under, and the texts of the toasts on screen.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progression/player_data.h"
#include "rooms/notification.h"
#include "support/web_app.h"

namespace zv::test_support {

// The app with the scene "Menu" loaded and stepped once: a root canvas, then `build` on it.
inline std::unique_ptr<App> MenuApp(const std::string& dataDir, const std::string& baseUrl,
                                    std::function<void(Scene&, GameObject& canvas)> build,
                                    const std::string& profile = "default") {
  AppOptions o = QuietApp(profile);
  o.dataDir = dataDir;
  auto app = std::make_unique<App>(o);
  AppScope scope(*app);
  AimAt(*app, baseUrl);
  app->RegisterScene("Menu", [build = std::move(build)](Scene& s) {
    GameObject* canvas = s.CreateObject(game::kRootCanvasName);
    canvas->AddComponent<ui::Canvas>();
    canvas->AddComponent<ui::RectTransform>()->StretchToParent();
    build(s, *canvas);
  });
  app->LoadSceneNow("Menu");
  app->Step(1.0 / 60.0);
  return app;
}

inline std::vector<std::string> Toasts(App& app) {
  AppScope scope(app);
  std::vector<std::string> out;
  for (ui::Text* t : app.scene().FindObjectsOfType<ui::Text>()) {
    if (t->gameObject().transform().parent() &&
        t->gameObject().transform().parent()->gameObject().name() == game::PlayerData::Instance().notificationTemplate) {
      out.push_back(t->text);
    }
  }
  return out;
}

}  // namespace zv::test_support
