#pragma once
// Small helpers shared across the match code.
#include "platform/core/math.h"

namespace zv {
class Rigidbody;
class Transform;
namespace ui {
class Button;
}
}  // namespace zv

namespace zv::game {

struct Extention {
  // Stops a body: no velocity, no spin.
  static void Freeze(Rigidbody& body);
  static void PosRot(Transform& target, const Vec3& position, const Quat& rotation);
  // Not interactable, image tinted (255, 255, 255, 64).
  static void Disable(ui::Button& button);
  // Interactable, image white.
  static void Enable(ui::Button& button);
};

}  // namespace zv::game
