#include "platform/input/input.h"

#include <algorithm>

namespace zv {

// Records an edge only when the state changes, so key repeat adds no presses. A press and release
// between two latches leaves both edges set, and a quick tap is not lost.
void Input::SetHeld(size_t i, bool on) {
  if (on && !held_[i]) pressedSince_[i] = true;
  if (!on && held_[i]) releasedSince_[i] = true;
  held_[i] = on;
}

void Input::KeyDown(Key k) { SetHeld(Index(k), true); }
void Input::KeyUp(Key k) { SetHeld(Index(k), false); }

void Input::SetVirtualButton(const std::string& name, bool held) {
  if (name == "Fire1") SetHeld(kVirtualFire1, held);
  if (name == "Fire2") SetHeld(kVirtualFire2, held);
}

void Input::SetWindowSize(int w, int h) {
  // The lower bound of 1 keeps the scale above zero for an empty window.
  float sx = static_cast<float>(std::max(w, 1)) / TouchJoystick::kReferenceWidth;
  float sy = static_cast<float>(std::max(h, 1)) / TouchJoystick::kReferenceHeight;
  SetCanvasMapping({sx, sy}, Vec2(0.f));
}

void Input::PointerDown(Vec2 px) {
  pointer_ = px;
  if (!pointerHeld_) pointerPressedSince_ = true;
  pointerHeld_ = true;
  // A press belongs to one user: the interface first, then the joystick, and otherwise it becomes
  // a look drag.
  bool onStick = !pointerOverUi_ && joystick_.PointerDown(ToCanvas(px));
  dragIsLook_ = !pointerOverUi_ && !onStick;
}

void Input::PointerMove(Vec2 px) {
  // Taken before pointer_ is overwritten; moves without a press still update the position.
  Vec2 d = px - pointer_;
  pointer_ = px;
  if (!pointerHeld_) return;
  if (joystick_.held()) joystick_.PointerMove(ToCanvas(px));
  if (dragIsLook_) lookSince_ += d;
}

void Input::PointerUp() {
  if (pointerHeld_) pointerReleasedSince_ = true;
  pointerHeld_ = false;
  dragIsLook_ = false;
  joystick_.PointerUp();
}

void Input::ReleaseAll() {
  // Goes through SetHeld, so the next Latch reports a release for every slot that was held.
  for (size_t i = 0; i < kSlots; ++i) SetHeld(i, false);
  PointerUp();
}

void Input::Latch() {
  down_ = pressedSince_;
  up_ = releasedSince_;
  pressedSince_.fill(false);
  releasedSince_.fill(false);
  pointerDownFrame_ = pointerPressedSince_;
  pointerUpFrame_ = pointerReleasedSince_;
  pointerPressedSince_ = pointerReleasedSince_ = false;
  // Covers all pointer movement since the last latch, while lookDelta_ has only the look drags.
  pointerDelta_ = pointer_ - pointerAtLatch_;
  pointerAtLatch_ = pointer_;
  lookDelta_ = lookSince_;
  lookSince_ = Vec2(0.f);
  scroll_ = scrollSince_;
  scrollSince_ = 0.f;
  text_ = std::move(textSince_);
  // A moved-from string has an unspecified value, so it is cleared explicitly.
  textSince_.clear();
  // A button is down once for the whole of its sources: a second source joining an
  // already held button is no new press.
  for (int b = 0; b < 2; ++b) {
    const std::string& name = b == 0 ? kFire1 : kFire2;
    bool now = GetButton(name);
    bool anyDown = SourceEdge(name, down_), anyUp = SourceEdge(name, up_);
    // Pressing the dodge key while virtual Fire2 is held gives anyDown, but buttonHeldBefore_
    // suppresses it. Releasing one of the two gives no up edge, since now is still true.
    buttonDown_[b] = anyDown && !buttonHeldBefore_[b];
    buttonUp_[b] = anyUp && !now;
    buttonHeldBefore_[b] = now;
  }
}

bool Input::SourceEdge(const std::string& name, const std::array<bool, kSlots>& edges) const {
  if (name == kFire1) return edges[kVirtualFire1] || edges[Index(kJumpKey)];
  // Any name other than kFire1 is treated as the second button; Latch passes only these two.
  return edges[kVirtualFire2] || edges[Index(kDodgeKey)] || edges[Index(kDodgeKeyAlt)];
}

bool Input::anyKeyDown() const {
  return std::any_of(down_.begin(), down_.end(), [](bool b) { return b; });
}

float Input::GetAxis(const std::string& name) const {
  auto key = [this](Key k) { return held_[Index(k)] ? 1.f : 0.f; };
  // The stick adds to the keys; a stick that cannot say where it is adds nothing.
  const Vec2 stick = joystick_.axes();
  if (name == "Horizontal") {
    float v = std::max(key(Key::D), key(Key::RightArrow)) - std::max(key(Key::A), key(Key::LeftArrow));
    return std::clamp(v + FiniteOr(stick.x, 0.f), -1.f, 1.f);
  }
  if (name == "Vertical") {
    float v = std::max(key(Key::W), key(Key::UpArrow)) - std::max(key(Key::S), key(Key::DownArrow));
    return std::clamp(v + FiniteOr(stick.y, 0.f), -1.f, 1.f);
  }
  if (name == "Fire1" || name == "Fire2") return GetButton(name) ? 1.f : 0.f;
  return 0.f;
}

bool Input::GetButton(const std::string& name) const {
  if (name == "Fire1") return held_[kVirtualFire1] || held_[Index(kJumpKey)];
  if (name == "Fire2") return held_[kVirtualFire2] || held_[Index(kDodgeKey)] || held_[Index(kDodgeKeyAlt)];
  return false;
}

bool Input::GetButtonDown(const std::string& name) const {
  if (name == kFire1) return buttonDown_[0];
  if (name == kFire2) return buttonDown_[1];
  return false;
}

bool Input::GetButtonUp(const std::string& name) const {
  if (name == kFire1) return buttonUp_[0];
  if (name == kFire2) return buttonUp_[1];
  return false;
}

InputState Input::ReadState() const {
  InputState s;
  s.horizontal = GetAxis("Horizontal");
  s.vertical = GetAxis("Vertical");
  s.jump = GetButton("Fire1");
  s.dodge = GetButton("Fire2");
  return s;
}

}  // namespace zv
