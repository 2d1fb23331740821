#pragma once
// One "< value >" row per device setting, wired to a settings panel.
#include "platform/core/scene.h"

namespace zv::game {

class SettingsPanel;

inline constexpr float kSettingsRowHeight = 90.f;
// Three rows `width` wide from `topLeft` under `parent`, each `step` from the one before.
void BuildSettingsRows(Scene& s, GameObject* parent, Vec2 topLeft, float width, Vec2 step, SettingsPanel& panel);

}  // namespace zv::game
