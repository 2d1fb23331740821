#pragma once
// SDL events into an app: keys, text, the mouse and fingers, to the interface first and
// to the game's input when the interface leaves them.
#include <SDL2/SDL.h>

#include "platform/core/app.h"
#include "platform/ui/ui_system.h"

namespace zv::client {

class WindowInput {
 public:
  explicit WindowInput(App& app) : app_(app) {}

  // Window pixels per window coordinate and the drawable size, for this frame's events.
  void BeginFrame(int drawableW, int drawableH, float pixelScaleX, float pixelScaleY);
  // False when the window asks to close.
  bool Handle(const SDL_Event& ev);
  // A finger has touched the window: the on-screen stick is wanted.
  bool touchSeen() const { return touchSeen_; }

 private:
  void KeyDown(const SDL_KeyboardEvent& k);
  void PointerDown(Vec2 p);
  // The interface that a pointer at `p` reaches.
  ui::UiSystem& UiAt(Vec2 p);
  void PointerUp(Vec2 p);

  App& app_;
  int w_ = 0, h_ = 0;
  float sx_ = 1.f, sy_ = 1.f;
  const char* heldButton_ = nullptr;
  bool touchSeen_ = false;
};

}  // namespace zv::client
