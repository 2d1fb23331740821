#include "characters/ai_controller.h"

#include "platform/physics/constant_force.h"

namespace zv::game {

void AIController::Enable() {
  SetEnabled(true);
  if (auto* f = constantForce.get()) f->SetEnabled(true);
}

void AIController::Disable() {
  SetEnabled(false);
  if (auto* f = constantForce.get()) f->SetEnabled(false);
}

void AIModification::Init(int aiIndex) { skinIndex = aiIndex < 0 ? 0 : aiIndex % 12; }

void AIController::Invert(float duration) {
  isInverted = true;
  CancelInvoke("EndInvert");
  Invoke("EndInvert", duration, [this] { isInverted = false; });
}

}  // namespace zv::game
