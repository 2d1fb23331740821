/*
 * Tracks the stick's grab and knob offset: a press within the radius grabs it, moves count only
 * while held, and release recentres the knob.
 */
#include "platform/input/touch_joystick.h"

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

bool TouchJoystick::PointerDown(Vec2 p) {
  if (glm::length(p - centre_) > radius_) return false;
  held_ = true;
  PointerMove(p);
  return true;
}

void TouchJoystick::PointerMove(Vec2 p) {
  if (!held_) return;
  Vec2 d = p - centre_;
  float len = glm::length(d);
  // Scaling the whole vector keeps its direction: with radius 150, a drag of (300, 0) becomes
  // (150, 0).
  offset_ = len > radius_ ? d * (radius_ / len) : d;
}

void TouchJoystick::PointerUp() {
  held_ = false;
  offset_ = Vec2(0.f);
}

Vec2 TouchJoystick::axes() const {
  Vec2 a{offset_.x / radius_, -offset_.y / radius_};
  if (glm::length(a) < kDeadZone) return Vec2(0.f);
  return a;
}

}  // namespace zv
