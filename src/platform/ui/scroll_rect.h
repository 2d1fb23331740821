#pragma once
// A scroll view: moves `content` inside `viewport` (its own rectangle when left empty) by
// drag and wheel, kept inside the content's bounds. Normalised positions run 0..1:
// horizontal 0 left, 1 right; vertical 0 bottom, 1 top. With content that fits, the
// content stays at the top left and the positions read horizontal 0, vertical 1.
#include "platform/core/component.h"
#include "platform/ui/pointer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_event.h"

namespace zv::ui {

class ScrollRect : public Component, public DragHandler, public ScrollHandler {
 public:
  // Canvas units per wheel step.
  static constexpr float kDefaultScrollSensitivity = 60.f;

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = false;
  bool vertical = true;
  float scrollSensitivity = kDefaultScrollSensitivity;
  UiEvent<Vec2> onValueChanged;

  Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
  void SetNormalizedPosition(Vec2 p);
  float horizontalNormalizedPosition() const;
  float verticalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float v);
  void SetVerticalNormalizedPosition(float v);

  // Moves the content by canvas units (positive x shows more of the right, positive y more
  // of the bottom), within bounds.
  void ScrollBy(Vec2 canvasDelta);
  // Pulls the content back inside its bounds (after rows were removed, for example).
  void ClampContent();

  void OnDrag(const PointerEventData& e) override;
  void OnScroll(const PointerEventData& e) override;

 private:
  RectTransform* view() const;
  // Scrolled distance and scrollable range along an axis, in canvas units.
  float Offset(int axis) const;
  float Range(int axis) const;
  void SetOffset(int axis, float offset);
};

}  // namespace zv::ui
