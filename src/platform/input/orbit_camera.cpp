#include "platform/input/orbit_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"

namespace zv {

void OrbitCamera::SetAngles(float newYaw, float newTilt) {
  yaw = newYaw;
  tilt = std::clamp(newTilt, minTilt, maxTilt);
}

void OrbitCamera::Look(Vec2 pixels) {
  float sign = invertLook ? -1.f : 1.f;
  yaw += pixels.x * lookSpeed * sign;
  tilt = std::clamp(tilt + pixels.y * lookSpeed * sign, minTilt, maxTilt);
  yaw = std::fmod(yaw, 360.f);
}

Vec3 OrbitCamera::DesiredPosition() const {
  Quat r = Euler(tilt, yaw, 0.f);
  return focus_ + r * Vec3{0.f, 0.f, -distance};
}

void OrbitCamera::Snap() {
  placed_ = false;
  Place(0.f);
}

void OrbitCamera::Place(float dt) {
  GameObject* t = target.get();
  if (t) {
    Vec3 want = t->transform().position() + Vec3{0.f, height, 0.f};
    if (!placed_ || followSharpness <= 0.f || dt <= 0.f) {
      focus_ = want;
    } else {
      float k = 1.f - std::exp(-followSharpness * dt);
      focus_ += (want - focus_) * k;
    }
    placed_ = true;
  }
  Quat r = Euler(tilt, yaw, 0.f);
  transform().SetPositionAndRotation(DesiredPosition(), r);
}

void OrbitCamera::LateUpdate() {
  if (readLookInput) {
    if (auto* in = app().FindService<Input>()) {
      Vec2 d = in->lookDelta();
      if (d.x != 0.f || d.y != 0.f) Look(d);
    }
  }
  Place(app().time().deltaTime());
}

}  // namespace zv
