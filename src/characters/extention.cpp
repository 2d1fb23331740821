#include "characters/extention.h"

#include "platform/core/transform.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

namespace zv::game {

void Extention::Freeze(Rigidbody& body) {
  body.SetVelocity(vec3::zero);
  body.SetAngularVelocity(vec3::zero);
}

void Extention::PosRot(Transform& target, const Vec3& position, const Quat& rotation) {
  target.SetPositionAndRotation(position, rotation);
}

namespace {
void Tint(ui::Button& button, const Color& c) {
  if (auto* image = button.GetComponent<ui::Image>()) image->color = c;
}
}  // namespace

void Extention::Disable(ui::Button& button) {
  button.SetInteractable(false);
  Tint(button, Color::Bytes(255, 255, 255, 64));
}

void Extention::Enable(ui::Button& button) {
  button.SetInteractable(true);
  Tint(button, Color::White());
}

}  // namespace zv::game
