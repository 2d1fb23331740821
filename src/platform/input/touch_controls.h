#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace zv {

// Asks the client to draw its own on-screen stick and jump / dodge buttons for this
// scene (scenes whose interface draws its own controls leave it out). Positions are on
// the 1920 x 1080 reference canvas, y down.
class TouchControls : public Component {
 public:
  static constexpr float kButtonRadius = 95.f;

  bool showJoystick = true;
  bool showButtons = true;
  Vec2 jumpCentre{1920.f - 150.f, 1080.f - 170.f};
  Vec2 dodgeCentre{1920.f - 360.f, 1080.f - 120.f};
  float buttonRadius = kButtonRadius;

  // "Fire1", "Fire2" or nullptr for a press at `p`.
  const char* ButtonAt(Vec2 p) const {
    if (!showButtons) return nullptr;
    if (glm::length(p - jumpCentre) <= buttonRadius) return "Fire1";
    if (glm::length(p - dodgeCentre) <= buttonRadius) return "Fire2";
    return nullptr;
  }
};

}  // namespace zv
