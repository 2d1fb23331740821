#include "frontend/scenes/front_end_scenes.h"

#include "account/web_config.h"
#include "content/art/art.h"
#include "frontend/cosmetics/timed_effects.h"
#include "frontend/level_manager.h"
#include "frontend/loading_screen.h"
#include "frontend/menu_kit.h"
#include "frontend/scenes/video_scene.h"
#include "platform/core/app.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "progression/notification.h"

namespace zv::game {

using namespace menu;

namespace {
constexpr Vec2 kCardSize{1100.f, 420.f};
constexpr Vec2 kCardTopLeft{(1920.f - kCardSize.x) / 2, 560.f};
// The subtitle and version come in a moment after the title, not with it.
constexpr float kSubtitleDelay = 0.6f;
}  // namespace

// The HasScene checks let a second call leave scenes that are already registered alone. The
// notification template has no such check here and is passed on at each call.
void RegisterFrontEnd(App& app) {
  RegisterNotificationTemplate(app);
  if (!app.HasScene(kVideoSceneName)) app.RegisterScene(kVideoSceneName, BuildVideoScene);
  if (!app.HasScene(kMainMenuSceneName)) app.RegisterScene(kMainMenuSceneName, BuildMainMenuScene);
}

GameObject* BuildRootCanvas(Scene& s) {
  GameObject* canvas = s.CreateObject(kRootCanvasName);
  canvas->AddComponent<ui::Canvas>();
  canvas->AddComponent<ui::RectTransform>()->StretchToParent();
  return canvas;
}

void BuildVideoScene(Scene& s) {
  GameObject* canvas = BuildRootCanvas(s);
  Stretched(s, "Background", canvas, kBackground);
  ui::Text* title = Label(s, "Title", canvas, {0.f, 220.f}, {1920.f, 200.f}, "ZORVANES", 150.f,
                          ui::TextAnchor::MiddleCenter, kBlue);
  title->fontStyle = ui::font_style::kBold;
  ui::Text* subtitle = Label(s, "Subtitle", canvas, {0.f, 420.f}, {1920.f, 70.f}, "Team arena ball game", kHeadingSize,
                             ui::TextAnchor::MiddleCenter, kOrange);
  // Created before the two cards because their button listeners capture this pointer.
  auto* video = s.CreateObject("VideoScene")->AddComponent<VideoScene>();
  video->statusText.Reset(
      Label(s, "Status", canvas, {0.f, 600.f}, {1920.f, 70.f}, kCheckingVersionText, kBodySize, ui::TextAnchor::MiddleCenter));
  ui::Text* version = Label(s, "Version", canvas, {1500.f, 1000.f}, {380.f, 50.f}, "Version " + std::string(kAppVersionText),
                            kSmallSize, ui::TextAnchor::MiddleRight, kHint);
  auto* reveal = s.CreateObject("RevealSubtitle")->AddComponent<StartDelayed>();
  reveal->startDelay = kSubtitleDelay;
  // Both texts start hidden and go on the delayed object's list. That object stays active itself,
  // apart from the texts it is to reveal.
  for (ui::Text* t : {subtitle, version}) {
    t->gameObject().SetActive(false);
    reveal->gameObjects.emplace_back(&t->gameObject());
  }

  GameObject* update = Panel(s, "UpdatePopUp", canvas, kCardTopLeft, kCardSize, kCard);
  Label(s, "Text", update, {40.f, 30.f}, {kCardSize.x - 80.f, 200.f},
        "A new version of Zorvanes is available.\nUpdate the game to keep playing.", kHeadingSize,
        ui::TextAnchor::MiddleCenter);
  Button(s, "UpdateButton", update, {(kCardSize.x - 400.f) / 2, 270.f}, {400.f, 100.f}, "Update", kOrange)
      ->onClick.AddListener([video] { video->UpdateVersion(); });
  update->SetActive(false);
  video->updatePopUp.Reset(update);

  // Takes the same rectangle as the update card, so the two are meant to be shown one at a time.
  GameObject* down = Panel(s, "UnreachablePanel", canvas, kCardTopLeft, kCardSize, kCard);
  Label(s, "Text", down, {40.f, 30.f}, {kCardSize.x - 80.f, 200.f}, kServerUnreachableText, kHeadingSize,
        ui::TextAnchor::MiddleCenter, kWarning);
  Button(s, "RetryButton", down, {(kCardSize.x - 400.f) / 2, 270.f}, {400.f, 100.f}, "Retry", kBlue)
      ->onClick.AddListener([video] { video->Retry(); });
  down->SetActive(false);
  video->unreachablePanel.Reset(down);

  BuildLoadingScreen(s, *canvas);
}

}  // namespace zv::game
