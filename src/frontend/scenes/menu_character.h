#pragma once
#include "platform/core/scene.h"

namespace zv::game {

// The menu character under the main screen's navigation: every character's look with
// the roster's choice shown, a camera for it, and the control that spins it and sets it
// off when tapped. It shows only while `mainScreen` does.
void BuildMenuCharacter(Scene& scene, GameObject& mainScreen);
// The menu character also stands at `position` while `screen` shows (the room lobby).
void ShowMenuCharacterOn(Scene& scene, GameObject& screen, Vec3 position);

}  // namespace zv::game
