/*
 * Keeps the pressed state of a control and turns it, with hover and interactability, into a tint.
 * Pointer events only set flags; the colour reaches the graphic when RefreshTint runs.
 */
#include "platform/ui/selectable.h"

#include "platform/ui/ui_system.h"

namespace zv::ui {

bool Selectable::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

Graphic* Selectable::target() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return GetComponent<Graphic>();
}

void Selectable::RefreshTint(bool groupsAllow) {
  Graphic* g = target();
  if (!g) return;
  if (transition == Transition::None) {
    // Overwrites any tint left from before the transition was set to None.
    g->SetStateTint(Color::White());
    return;
  }
  // The first match wins: disabled hides pressed, and pressed hides hovered.
  Color c = !(interactable_ && groupsAllow) ? colors.disabledColor
            : pressed_                      ? colors.pressedColor
            : hovered_                      ? colors.highlightedColor
                                            : colors.normalColor;
  float m = colors.colorMultiplier;
  g->SetStateTint({c.r * m, c.g * m, c.b * m, c.a * m});
}

void Selectable::OnPointerDown(const PointerEventData&) {
  if (IsInteractable()) pressed_ = true;
}

// Not gated like the press, so a control disabled while held is still released.
void Selectable::OnPointerUp(const PointerEventData&) { pressed_ = false; }

}  // namespace zv::ui
