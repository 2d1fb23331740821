/*
 * Turns pointer input into the bound events of a push button and a switch, only while the control
 * is interactable.
 */
#include "platform/ui/button.h"

namespace zv::ui {

void Button::Press() {
  if (IsInteractable()) onClick.Invoke();
}

void Button::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractable()) onPointerDown.Invoke();
}

void Button::OnPointerUp(const PointerEventData& e) {
  // Read before the base handler runs, as that may clear the pressed state.
  bool wasPressed = isPressed();
  Selectable::OnPointerUp(e);
  if (wasPressed && IsInteractable()) onPointerUp.Invoke();
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  if (Graphic* g = graphic.get(); g && g->enabled() != on) g->SetEnabled(on);
}

void Toggle::SetIsOn(bool on) {
  // Compared before isOn_ is overwritten; an unchanged value still syncs the graphic but notifies
  // nobody.
  bool changed = on != isOn_;
  SetIsOnWithoutNotify(on);
  if (changed) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(const PointerEventData&) {
  if (IsInteractable()) SetIsOn(!isOn_);
}

}  // namespace zv::ui
