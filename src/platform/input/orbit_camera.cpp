/*
 * Turns look drags and a second target into yaw and tilt, then places the camera behind a smoothed
 * focus point. LateUpdate applies the drag first; Place then moves the focus, lets Lean adjust the
 * yaw and writes the transform. sinceLook_ links the two ways of turning: Look and SetAngles zero
 * it, and Lean waits until it has grown to leanHoldAfterLook.
 */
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
  // a placed view (spawn, reset, teleport) holds a moment before the lean, as a drag does
  sinceLook_ = 0.f;
}

void OrbitCamera::Look(Vec2 pixels) {
  float sign = invertLook ? -1.f : 1.f;
  yaw += pixels.x * lookSpeed * sign;
  tilt = std::clamp(tilt + pixels.y * lookSpeed * sign, minTilt, maxTilt);
  yaw = std::fmod(yaw, 360.f);
  sinceLook_ = 0.f;
}

namespace {
// How far past its dead zone an angle is, signed; 0 inside.
float Beyond(float angle, float zone) {
  if (angle > zone) return angle - zone;
  if (angle < -zone) return angle + zone;
  return 0.f;
}
}  // namespace

void OrbitCamera::Lean(float dt) {
  sinceLook_ += dt;
  GameObject* second = secondTarget.get();
  if (!second || !second->activeInHierarchy() || !placed_ || dt <= 0.f || sinceLook_ < leanHoldAfterLook) return;
  const Vec3 to = second->transform().position() - focus_;
  const float ground = std::sqrt(to.x * to.x + to.z * to.z);
  if (ground < leanMinDistance) return;
  // yaw 0 looks along +z, 90 along +x
  const float bearing = glm::degrees(std::atan2(to.x, to.z));
  // remainder picks the shorter way round: bearing 170 with yaw -170 gives -20, not 340.
  const float off = std::remainder(bearing - yaw, 360.f);
  // The exponential makes the turn nearly independent of frame rate. With the defaults and dt =
  // 1/60, k is about 0.08, so a target 40 degrees off turns the yaw by (40 - 22) * 0.08, about 1.4
  // degrees.
  const float k = 1.f - std::exp(-leanSharpness * dt);
  const float maxStep = leanMaxRate * dt;
  yaw = std::remainder(yaw + std::clamp(Beyond(off, leanDeadZone) * k, -maxStep, maxStep), 360.f);
}

Vec3 OrbitCamera::DesiredPosition() const {
  Quat r = Euler(tilt, yaw, 0.f);
  return focus_ + r * Vec3{0.f, 0.f, -distance};
}

void OrbitCamera::Snap() {
  // With placed_ cleared, Place puts the focus on the target without easing.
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
  Lean(dt);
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
