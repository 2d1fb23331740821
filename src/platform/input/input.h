#pragma once
// The player's devices as the game reads them, one per app. The client (or a test)
// feeds raw events between frames; at the start of each frame they are latched, so
// "went down this frame" holds for exactly one frame. Pointer positions are window
// pixels from the top left.
#include <array>
#include <map>
#include <string>

#include "platform/core/app.h"
#include "platform/input/input_state.h"
#include "platform/input/key.h"
#include "platform/input/touch_joystick.h"

namespace zv {

class Input : public AppService {
 public:
  // Keyboard keys behind the virtual buttons; the on-screen buttons feed them too.
  static constexpr Key kJumpKey = Key::Space;
  static constexpr Key kDodgeKey = Key::LeftShift;
  static constexpr Key kDodgeKeyAlt = Key::E;

  explicit Input(App&) {}

  // --- fed by the client or a test, between frames ---
  void KeyDown(Key k);
  void KeyUp(Key k);
  // "Fire1" / "Fire2" held by an on-screen button.
  void SetVirtualButton(const std::string& name, bool held);
  void PointerDown(Vec2 px);
  void PointerMove(Vec2 px);
  void PointerUp();
  void Scroll(float dy) { scrollSince_ += dy; }
  void TextInput(const std::string& utf8) { textSince_ += utf8; }
  // True when the interface took the current press, so it neither looks nor steers.
  void SetPointerOverInterface(bool over) { pointerOverUi_ = over; }
  // Maps window pixels onto the 1920 x 1080 reference canvas: ref = (px - offset) / scale.
  void SetCanvasMapping(Vec2 scale, Vec2 offset) {
    canvasScale_ = scale;
    canvasOffset_ = offset;
  }
  void SetWindowSize(int w, int h);
  // Drops every held key and button (the window lost focus).
  void ReleaseAll();

  // Latches the events since the last frame; App::Step calls it first thing.
  void OnFrameBegin() override { Latch(); }
  void Latch();

  // --- read by the game ---
  bool GetKey(Key k) const { return held_[Index(k)]; }
  bool GetKeyDown(Key k) const { return down_[Index(k)]; }
  bool GetKeyUp(Key k) const { return up_[Index(k)]; }
  bool anyKeyDown() const;
  // "Horizontal", "Vertical" (keys and the on-screen stick, -1..1), "Fire1", "Fire2"
  // (0 or 1); 0 for other names.
  float GetAxis(const std::string& name) const;
  float GetAxisRaw(const std::string& name) const { return GetAxis(name); }
  // "Fire1" (jump) and "Fire2" (dodge).
  bool GetButton(const std::string& name) const;
  bool GetButtonDown(const std::string& name) const;
  bool GetButtonUp(const std::string& name) const;

  Vec2 pointerPosition() const { return pointer_; }
  Vec2 pointerCanvasPosition() const { return ToCanvas(pointer_); }
  bool pointerHeld() const { return pointerHeld_; }
  bool pointerDownThisFrame() const { return pointerDownFrame_; }
  bool pointerUpThisFrame() const { return pointerUpFrame_; }
  // Pointer motion over the last frame, in pixels.
  Vec2 pointerDelta() const { return pointerDelta_; }
  // Drag motion meant for the camera this frame (pixels, y down): drags that began
  // neither on the interface nor on the stick.
  Vec2 lookDelta() const { return lookDelta_; }
  float scrollDelta() const { return scroll_; }
  const std::string& inputString() const { return text_; }

  TouchJoystick& joystick() { return joystick_; }
  const TouchJoystick& joystick() const { return joystick_; }

  // The local human's control for this frame (weapon presses are the game's to add).
  InputState ReadState() const;

 private:
  static size_t Index(Key k) { return static_cast<size_t>(k); }
  Vec2 ToCanvas(Vec2 px) const { return (px - canvasOffset_) / canvasScale_; }
  void SetHeld(size_t i, bool on);
  static constexpr size_t kVirtualFire1 = kKeyCount;
  static constexpr size_t kVirtualFire2 = kKeyCount + 1;
  static constexpr size_t kSlots = kKeyCount + 2;
  static inline const std::string kFire1 = "Fire1";
  static inline const std::string kFire2 = "Fire2";
  bool SourceEdge(const std::string& name, const std::array<bool, kSlots>& edges) const;
  std::array<bool, 2> buttonHeldBefore_{};
  std::array<bool, 2> buttonDown_{};
  std::array<bool, 2> buttonUp_{};

  std::array<bool, kSlots> held_{};
  std::array<bool, kSlots> pressedSince_{};
  std::array<bool, kSlots> releasedSince_{};
  std::array<bool, kSlots> down_{};
  std::array<bool, kSlots> up_{};

  Vec2 pointer_{0.f};
  Vec2 pointerAtLatch_{0.f};
  Vec2 pointerDelta_{0.f};
  Vec2 lookSince_{0.f};
  Vec2 lookDelta_{0.f};
  bool pointerHeld_ = false;
  bool pointerPressedSince_ = false;
  bool pointerReleasedSince_ = false;
  bool pointerDownFrame_ = false;
  bool pointerUpFrame_ = false;
  bool pointerOverUi_ = false;
  bool dragIsLook_ = false;
  float scrollSince_ = 0.f;
  float scroll_ = 0.f;
  std::string textSince_;
  std::string text_;
  Vec2 canvasScale_{1.f};
  Vec2 canvasOffset_{0.f};
  TouchJoystick joystick_;
};

}  // namespace zv
