#pragma once
// The client's own on-screen controls for scenes that ask for them (TouchControls): the
// stick where there is touch (or when chosen), the jump and dodge buttons, and on a
// desktop the keys beside them and beside the button that Esc presses.
#include "platform/core/app.h"

struct ImDrawList;
struct ImFont;

namespace zv::client {

class ControlsOverlay {
 public:
  // Text height of a key hint, in window pixels at 1080 lines.
  static constexpr float kHintSize = 30.f;

  // With touch on, the stick shows and the key hints go.
  void SetTouch(bool on) { touch_ = on; }
  bool touch() const { return touch_; }

  // Keeps the stick out of reach while it is hidden, so a click there turns the camera.
  void Apply(App& app);
  // Draws into `dl`, which the caller orders under the interface's panels.
  void Draw(App& app, int width, int height, ImDrawList* dl, ImFont* font) const;
  // The key beside the button that Esc presses, over everything (desktop only).
  void DrawBackHint(App& app, int height, ImDrawList* dl, ImFont* font) const;

 private:
  bool touch_ = false;
};

}  // namespace zv::client
