/*
 * Keeps a slider's value within its limits and mirrors it in the anchors of the fill and the
 * handle. Setters and pointer input meet in Set, which clamps, stores, redraws and then notifies.
 * Pointer positions first become a fraction of the slider's rectangle, so both directions of
 * travel share one path.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace zv::ui {

float Slider::Clamped(float v) const {
  // The limits may come in either order, but std::clamp needs them sorted.
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  v = std::clamp(v, lo, hi);
  return whole_ ? std::round(v) : v;
}

void Slider::Set(float v, bool notify) {
  float c = Clamped(v);
  bool changed = c != value_;
  value_ = c;
  // Runs even for an unchanged value, since a new limit shifts the fraction shown; it also comes
  // before the event, so handlers find the anchors up to date.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }
void Slider::SetMinValue(float v) {
  min_ = v;
  Set(value_, true);
}
void Slider::SetMaxValue(float v) {
  max_ = v;
  Set(value_, true);
}
void Slider::SetWholeNumbers(bool on) {
  whole_ = on;
  Set(value_, true);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero below.
  if (max_ == min_) return 0.f;
  // Also holds for swapped limits: min 10, max 0 and value 2.5 give -7.5 / -10 = 0.75.
  return std::clamp((value_ - min_) / (max_ - min_), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float t) { SetValue(min_ + (max_ - min_) * std::clamp(t, 0.f, 1.f)); }

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  // Canvas y grows downwards, so "bottom to top" fills from the bottom edge (1) upwards.
  bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::BottomToTop;
  int axis = horizontal ? 0 : 1;
  if (RectTransform* f = fillRect.get()) {
    // At t = 0.25 a reversed fill spans 0.75 to 1 and the handle sits at 0.75; the other axis
    // keeps its anchors.
    f->anchorMin[axis] = reversed ? 1.f - t : 0.f;
    f->anchorMax[axis] = reversed ? 1.f : t;
  }
  if (RectTransform* h = handleRect.get()) {
    h->anchorMin[axis] = h->anchorMax[axis] = reversed ? 1.f - t : t;
  }
}

void Slider::OnPointerDown(const PointerEventData& e) {
  Selectable::OnPointerDown(e);
  SetFromPointer(e);
}

void Slider::SetFromPointer(const PointerEventData& e) {
  // Checked here as well because drags arrive without passing through OnPointerDown.
  if (!IsInteractable()) return;
  auto* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Rect r = rt->worldRect();
  bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  float t = horizontal ? (r.width > 0.f ? (e.position.x - r.x) / r.width : 0.f)
                       : (r.height > 0.f ? (e.position.y - r.y) / r.height : 0.f);
  t = std::clamp(t, 0.f, 1.f);
  // A pointer a quarter of the way from the left edge means 0.75 when running right to left.
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::BottomToTop) t = 1.f - t;
  SetNormalizedValue(t);
}

}  // namespace zv::ui
