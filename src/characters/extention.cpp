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
// A white tint leaves a picture as drawn; here the image's own colour is its picture, so
// only the opacity carries the dimming and the button keeps its colour.
constexpr float kDisabledAlpha = 64.f / 255.f;
void Dim(ui::Button& button, float alpha) {
  if (auto* image = button.GetComponent<ui::Image>()) image->color.a = alpha;
}
}  // namespace

void Extention::Disable(ui::Button& button) {
  button.SetInteractable(false);
  Dim(button, kDisabledAlpha);
}

void Extention::Enable(ui::Button& button) {
  button.SetInteractable(true);
  Dim(button, 1.f);
}

}  // namespace zv::game
