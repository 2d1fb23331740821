#pragma once
// A push button. Its events fire only while it is interactable (a disabled button ignores
// presses); other components on the same object still hear the raw pointer events.
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace zv::ui {

class Button : public Selectable, public PointerClickHandler {
 public:
  UiEvent<> onClick;
  UiEvent<> onPointerDown;
  UiEvent<> onPointerUp;
  // The back key (Esc) presses this button while it is the topmost such button in view.
  bool cancel = false;

  // A press from code or a key: the same checks as a click.
  void Press();

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
  void OnPointerClick(const PointerEventData&) override { Press(); }
};

// A switch that flips on click; `graphic` (the check mark) shows while it is on.
class Toggle : public Selectable, public PointerClickHandler {
 public:
  Ref<Graphic> graphic;
  UiEvent<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(const PointerEventData&) override;

 protected:
  void Start() override { SetIsOnWithoutNotify(isOn_); }

 private:
  bool isOn_ = false;
};

}  // namespace zv::ui
