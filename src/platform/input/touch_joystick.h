#pragma once
#include "platform/core/math.h"

namespace zv {

// The on-screen stick: a round area in the interface's 1920 x 1080 reference canvas
// (y down). A press inside the area grabs it; dragging moves the knob up to the radius;
// the axes are the knob's offset over the radius (y up is positive). A hidden stick
// takes no press and reads (0, 0); so does one with no area.
class TouchJoystick {
 public:
  // Bottom-left placement of the stick on the reference canvas.
  static constexpr float kDefaultRadius = 150.f;
  static constexpr float kMargin = 90.f;
  static constexpr float kReferenceWidth = 1920.f;
  static constexpr float kReferenceHeight = 1080.f;
  // Offsets smaller than this part of the radius read as zero, so a resting thumb does not drift.
  static constexpr float kDeadZone = 0.08f;

  TouchJoystick() { PlaceBottomLeft(); }

  void PlaceBottomLeft();
  void PlaceBottomRight();
  bool onRight() const { return onRight_; }
  void SetArea(Vec2 centre, float radius);
  Vec2 centre() const { return centre_; }
  float radius() const { return radius_; }
  // Hiding lets go of a held stick; a press where it was then turns the camera.
  void SetShown(bool shown);
  bool shown() const { return shown_; }

  // Pointer in reference-canvas coordinates; returns true when the stick took the press.
  bool PointerDown(Vec2 p);
  void PointerMove(Vec2 p);
  void PointerUp();
  bool held() const { return held_; }

  Vec2 axes() const;
  // Knob centre in reference-canvas coordinates.
  Vec2 knob() const { return centre_ + offset_; }

 private:
  Vec2 centre_{0.f};
  float radius_ = kDefaultRadius;
  Vec2 offset_{0.f};
  bool held_ = false;
  bool onRight_ = false;
  bool shown_ = true;
};

}  // namespace zv
