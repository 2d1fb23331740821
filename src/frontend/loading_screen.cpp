#include "frontend/loading_screen.h"

#include "content/art/art.h"
#include "frontend/cosmetics/timed_effects.h"
#include "frontend/level_manager.h"
#include "frontend/menu_kit.h"
#include "platform/core/scene.h"
#include "platform/ui/image.h"

namespace zv::game {

using namespace menu;

namespace {
// The loading spinner's frames: a full turn in about two thirds of a second.
constexpr float kSpinnerFrameSeconds = 0.08f;
constexpr Vec2 kSpinnerSize{96.f, 96.f};
}  // namespace

LevelManager* BuildLoadingScreen(Scene& s, GameObject& canvas) {
  GameObject* screen = Stretched(s, "LoadingScreen", &canvas, kBackground);
  Label(s, "Title", screen, {0.f, 360.f}, {1920.f, 120.f}, "Loading...", kTitleSize, ui::TextAnchor::MiddleCenter);
  Label(s, "TipCaption", screen, {260.f, 620.f}, {1400.f, 60.f}, "Tip", kHeadingSize, ui::TextAnchor::MiddleCenter,
        kOrange)
      ->fontStyle = ui::font_style::kBold;
  ui::Text* tip = Label(s, "TipText", screen, {260.f, 690.f}, {1400.f, 200.f}, "", kHeadingSize,
                        ui::TextAnchor::UpperCenter);
  auto* spinner = Panel(s, "Spinner", screen, {(1920.f - kSpinnerSize.x) / 2, 500.f}, kSpinnerSize, ui::Color::White())
                      ->GetComponent<ui::Image>();
  auto* loop = spinner->gameObject().AddComponent<ImageLoop>();
  loop->image.Reset(spinner);
  loop->delay = kSpinnerFrameSeconds;
  for (int i = 0; i < art::kSpinnerFrames; ++i) loop->sprites.push_back({"spinner/" + std::to_string(i), kSpinnerSize});
  spinner->sprite = loop->sprites.front();
  auto* lm = s.CreateObject("LevelManager")->AddComponent<LevelManager>();
  lm->loadingScreen.Reset(screen);
  lm->tipText.Reset(tip);
  screen->SetActive(false);
  return lm;
}

}  // namespace zv::game
