#include "frontend/settings_manager.h"

#include "frontend/audio_manager.h"
#include "frontend/menu_kit.h"
#include "frontend/settings_rows.h"
#include "platform/core/app.h"

namespace zv::game {

namespace {
// One strip along the top of the pause panel, above the team lists and their scores.
constexpr Vec2 kStripTopLeft{40.f, 16.f};
constexpr Vec2 kStripSize{1840.f, 110.f};
constexpr float kRowWidth = 580.f;
constexpr float kRowGap = 30.f;
}  // namespace

SettingsManager* SettingsManager::Instance() { return SceneInstance<SettingsManager>(); }

void SettingsManager::BeforeChange() { app().Service<AudioManager>().Play("NextPrevious"); }

void BuildPauseSettings(Scene& s, GameObject& pausePanel) {
  // On an object of its own: the settings apply at scene start, while the panel is hidden.
  auto* settings = s.CreateObject("SettingsManager")->AddComponent<SettingsManager>();
  settings->pausePanel.Reset(&pausePanel);
  GameObject* strip = menu::Panel(s, "Settings", &pausePanel, kStripTopLeft, kStripSize, menu::kCard);
  BuildSettingsRows(s, strip, {10.f, (kStripSize.y - kSettingsRowHeight) / 2}, kRowWidth, {kRowWidth + kRowGap, 0.f},
                    *settings);
}

}  // namespace zv::game
