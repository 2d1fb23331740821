#pragma once
// A value between minValue and maxValue, shown by a fill rectangle and a handle whose
// anchors follow the value; dragging across the slider sets it.
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_event.h"

namespace zv::ui {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public DragHandler {
 public:
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  UiEvent<float> onValueChanged;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  bool wholeNumbers() const { return whole_; }
  // Changing the range or rounding keeps the value inside it (and notifies if it moved).
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetWholeNumbers(bool on);

  float value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float t);

  void OnPointerDown(const PointerEventData& e) override;
  void OnBeginDrag(const PointerEventData& e) override { SetFromPointer(e); }
  void OnDrag(const PointerEventData& e) override { SetFromPointer(e); }

 protected:
  void Start() override { UpdateVisuals(); }

 private:
  float Clamped(float v) const;
  void Set(float v, bool notify);
  void SetFromPointer(const PointerEventData& e);
  void UpdateVisuals();

  float min_ = 0.f, max_ = 1.f, value_ = 0.f;
  bool whole_ = false;
};

}  // namespace zv::ui
