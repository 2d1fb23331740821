#include "platform/input/touch_joystick.h"

#include <cmath>

namespace zv {

void TouchJoystick::PlaceBottomLeft() {
  centre_ = {kMargin + radius_, kReferenceHeight - kMargin - radius_};
  onRight_ = false;
  PointerUp();
}

void TouchJoystick::PlaceBottomRight() {
  centre_ = {kReferenceWidth - kMargin - radius_, kReferenceHeight - kMargin - radius_};
  onRight_ = true;
  PointerUp();
}

void TouchJoystick::SetArea(Vec2 centre, float radius) {
  centre_ = centre;
  // a NaN radius would pass every comparison below as false
  radius_ = std::isfinite(radius) && radius > 0.f ? radius : 0.f;
}

void TouchJoystick::SetShown(bool shown) {
  if (shown_ && !shown) PointerUp();
  shown_ = shown;
}

bool TouchJoystick::PointerDown(Vec2 p) {
  if (!shown_ || !(radius_ > 0.f) || !(glm::length(p - centre_) <= radius_)) return false;
  held_ = true;
  PointerMove(p);
  return true;
}

void TouchJoystick::PointerMove(Vec2 p) {
  if (!held_ || !std::isfinite(p.x) || !std::isfinite(p.y)) return;
  Vec2 d = p - centre_;
  float len = glm::length(d);
  offset_ = len > radius_ ? d * (radius_ / len) : d;
}

void TouchJoystick::PointerUp() {
  held_ = false;
  offset_ = Vec2(0.f);
}

Vec2 TouchJoystick::axes() const {
  if (!shown_ || !held_ || !(radius_ > 0.f)) return Vec2(0.f);
  Vec2 a{offset_.x / radius_, -offset_.y / radius_};
  if (glm::length(a) < kDeadZone) return Vec2(0.f);
  return a;
}

}  // namespace zv
