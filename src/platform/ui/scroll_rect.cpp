/*
 * Scrolls a content rectangle behind a view by rewriting its anchored position. No scroll offset
 * is stored: Offset and Range work it out from the two world rectangles on each call. Drag, wheel,
 * normalised setters and clamping all end in SetOffset, the one place that moves the content and
 * fires onValueChanged.
 */
#include "platform/ui/scroll_rect.h"

#include <algorithm>

namespace zv::ui {

RectTransform* ScrollRect::view() const {
  if (RectTransform* v = viewport.get()) return v;
  return GetComponent<RectTransform>();
}

// Grows as the content moves left or up: a view at y 100 over content at y 40 is scrolled by 60.
float ScrollRect::Offset(int axis) const {
  RectTransform* c = content.get();
  RectTransform* v = view();
  if (!c || !v) return 0.f;
  Rect cr = c->worldRect(), vr = v->worldRect();
  return axis == 0 ? vr.x - cr.x : vr.y - cr.y;
}

float ScrollRect::Range(int axis) const {
  RectTransform* c = content.get();
  RectTransform* v = view();
  if (!c || !v) return 0.f;
  Rect cr = c->worldRect(), vr = v->worldRect();
  return std::max(0.f, axis == 0 ? cr.width - vr.width : cr.height - vr.height);
}

void ScrollRect::SetOffset(int axis, float offset) {
  RectTransform* c = content.get();
  if (!c) return;
  offset = std::clamp(offset, 0.f, Range(axis));
  float delta = offset - Offset(axis);
  // A request that leaves the offset where it is fires no event, for example a drag against a
  // bound.
  if (delta == 0.f) return;
  // Canvas units to the content's own units (scales above it stretch both alike).
  float k = c->placement().scale[axis];
  if (k == 0.f) return;
  c->anchoredPosition[axis] -= delta / k;
  onValueChanged.Invoke(normalizedPosition());
}

float ScrollRect::horizontalNormalizedPosition() const {
  float range = Range(0);
  return range > 0.f ? std::clamp(Offset(0) / range, 0.f, 1.f) : 0.f;
}

// Flipped because offset 0 is the top: with a range of 300, an offset of 75 reads as 0.75.
float ScrollRect::verticalNormalizedPosition() const {
  float range = Range(1);
  return range > 0.f ? std::clamp(1.f - Offset(1) / range, 0.f, 1.f) : 1.f;
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) { SetOffset(0, std::clamp(v, 0.f, 1.f) * Range(0)); }
void ScrollRect::SetVerticalNormalizedPosition(float v) { SetOffset(1, (1.f - std::clamp(v, 0.f, 1.f)) * Range(1)); }
// The horizontal and vertical flags are not consulted here, and each axis that moves fires its own
// event.
void ScrollRect::SetNormalizedPosition(Vec2 p) {
  SetHorizontalNormalizedPosition(p.x);
  SetVerticalNormalizedPosition(p.y);
}

void ScrollRect::ScrollBy(Vec2 d) {
  if (horizontal) SetOffset(0, Offset(0) + d.x);
  if (vertical) SetOffset(1, Offset(1) + d.y);
}

// If content in a view 200 high shrinks from 500 to 350, an offset of 300 comes back to 150.
void ScrollRect::ClampContent() {
  for (int axis = 0; axis < 2; ++axis) {
    float o = Offset(axis);
    float c = std::clamp(o, 0.f, Range(axis));
    if (c != o) SetOffset(axis, c);
  }
}

// Dragging the content up shows what lies below it.
void ScrollRect::OnDrag(const PointerEventData& e) { ScrollBy(-e.delta); }

void ScrollRect::OnScroll(const PointerEventData& e) {
  Vec2 d{-e.scrollDelta.x, -e.scrollDelta.y};
  // A plain wheel moves a sideways-only view sideways.
  if (!vertical && horizontal && e.scrollDelta.x == 0.f) d = {-e.scrollDelta.y, 0.f};
  ScrollBy(d * scrollSensitivity);
}

}  // namespace zv::ui
