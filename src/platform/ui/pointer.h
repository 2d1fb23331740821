#pragma once
// Pointer events and the interfaces a component implements to receive them. A press goes
// to the nearest object, from the one under the pointer up through its parents, that has a
// handler for it; every handling component on that object hears it.
#include "platform/core/math.h"

namespace zv {
class GameObject;
}

namespace zv::ui {

struct PointerEventData {
  int pointerId = 0;       // 0 the mouse, touches from 1
  Vec2 position{0.f};      // canvas units
  Vec2 pressPosition{0.f};
  Vec2 delta{0.f};         // canvas units since the previous event of this pointer
  Vec2 scrollDelta{0.f};   // wheel steps; y > 0 scrolls up
  bool dragging = false;
  GameObject* hit = nullptr;  // the topmost object under the pointer
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData&) = 0;
};
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData&) = 0;
};
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData&) = 0;
};
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnBeginDrag(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) = 0;
  virtual void OnEndDrag(const PointerEventData&) {}
};
class ScrollHandler {
 public:
  virtual ~ScrollHandler() = default;
  virtual void OnScroll(const PointerEventData&) = 0;
};
class PointerHoverHandler {
 public:
  virtual ~PointerHoverHandler() = default;
  virtual void OnPointerEnter(const PointerEventData&) = 0;
  virtual void OnPointerExit(const PointerEventData&) = 0;
};

// Keys an input field understands.
// Tab and BackTab (Shift+Tab) move between fields; SelectAll is Ctrl+A.
enum class UiKey { Backspace, Delete, Left, Right, Home, End, Enter, Escape, Tab, BackTab, SelectAll };

}  // namespace zv::ui
