/*
 * Forwards each pointer and drag callback to one public event list, handing on the same event
 * data. Unlike Button, it makes no interactable check and keeps no pressed state, so listeners
 * hear every callback that reaches the object.
 */
#pragma once
// Pointer events of an object as bindable lists, for game code that reacts to presses
// without being a control itself.
#include "platform/core/component.h"
#include "platform/ui/pointer.h"
#include "platform/ui/ui_event.h"

namespace zv::ui {

class EventTrigger : public Component,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public DragHandler {
 public:
  // Listeners get a reference to the caller's data, so one that needs it after the call must keep
  // a copy.
  UiEvent<const PointerEventData&> pointerDown;
  UiEvent<const PointerEventData&> pointerUp;
  UiEvent<const PointerEventData&> pointerClick;
  UiEvent<const PointerEventData&> beginDrag;
  UiEvent<const PointerEventData&> drag;
  UiEvent<const PointerEventData&> endDrag;

  void OnPointerDown(const PointerEventData& e) override { pointerDown.Invoke(e); }
  void OnPointerUp(const PointerEventData& e) override { pointerUp.Invoke(e); }
  void OnPointerClick(const PointerEventData& e) override { pointerClick.Invoke(e); }
  // Each phase of a drag has its own list, so a listener can bind to just the one it needs.
  void OnBeginDrag(const PointerEventData& e) override { beginDrag.Invoke(e); }
  void OnDrag(const PointerEventData& e) override { drag.Invoke(e); }
  void OnEndDrag(const PointerEventData& e) override { endDrag.Invoke(e); }
};

}  // namespace zv::ui
