#pragma once
// Lays the active children of its object out in a column or a row (lists built from row
// templates), optionally growing its own rectangle to fit them (the content of a scroll view).
// In a column, a row whose wrapping text needs more lines than its template holds grows
// by the height the text lacks (measured with the interface's text measure).
#include "platform/core/component.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace zv::ui {

struct Padding {
  float left = 0.f, right = 0.f, top = 0.f, bottom = 0.f;
};

enum class LayoutAxis { Horizontal, Vertical };

class LayoutGroup : public Component {
 public:
  LayoutAxis axis = LayoutAxis::Vertical;
  Padding padding;
  float spacing = 0.f;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  // Children fill the group across the axis (a column's rows take its width).
  bool controlChildCrossSize = true;
  // The group's own length along the axis follows its children.
  bool fitContent = false;

  // Places the children now; the interface does it every frame before drawing and input.
  void Rebuild();
};

// Lays out every group under (and at) `root`, deepest first, then keeps the scroll views
// there in bounds: for code that must read positions right after adding rows.
void ForceRebuildLayoutImmediate(RectTransform& root);

}  // namespace zv::ui
