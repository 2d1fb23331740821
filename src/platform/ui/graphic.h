#pragma once
// Something drawn on a canvas: an image or a text. It shows while its object is active
// in the hierarchy and the component is enabled.
#include "platform/core/component.h"
#include "platform/ui/color.h"

namespace zv::ui {

class Graphic : public Component {
 public:
  Color color = Color::White();
  // Whether the pointer can hit it; a hit widget hides what lies below it.
  bool raycastTarget = true;

  // The tint a button or other control puts over its target graphic for its state
  // (normal, hovered, pressed, disabled); multiplies `color` when drawn.
  const Color& stateTint() const { return stateTint_; }
  void SetStateTint(const Color& c) { stateTint_ = c; }

 private:
  Color stateTint_ = Color::White();
};

}  // namespace zv::ui
