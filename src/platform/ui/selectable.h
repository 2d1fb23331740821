#pragma once
// The common part of the controls: interactable or not, and the tint of its target
// graphic for the control's state.
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/color.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer.h"

namespace zv::ui {

struct ColorBlock {
  Color normalColor = Color::White();
  Color highlightedColor = Color::Bytes(245, 245, 245);
  Color pressedColor = Color::Bytes(200, 200, 200);
  Color disabledColor = Color::Bytes(200, 200, 200, 128);
  float colorMultiplier = 1.f;
};

enum class Transition { None, ColorTint };

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler, public PointerHoverHandler {
 public:
  // The graphic that shows the state; the control's own graphic when left empty.
  Ref<Graphic> targetGraphic;
  ColorBlock colors;
  Transition transition = Transition::ColorTint;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }
  // Interactable, active, enabled, and allowed by every canvas group above it.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }
  bool isHovered() const { return hovered_; }

  Graphic* target() const;
  // Writes the state's tint into the target graphic (the draw pass calls it).
  void RefreshTint(bool groupsAllow);

  void OnPointerDown(const PointerEventData&) override;
  void OnPointerUp(const PointerEventData&) override;
  void OnPointerEnter(const PointerEventData&) override { hovered_ = true; }
  void OnPointerExit(const PointerEventData&) override { hovered_ = false; }

 protected:
  void OnDisable() override {
    pressed_ = false;
    hovered_ = false;
  }

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  bool hovered_ = false;
};

}  // namespace zv::ui
