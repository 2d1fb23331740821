#pragma once
// The root of a widget tree. Root canvases fill the whole canvas area (the window in
// canvas units) and draw in order of sortingOrder, then of creation.
#include "platform/core/component.h"

namespace zv::ui {

class Canvas : public Component {
 public:
  int sortingOrder = 0;
};

// Opacity and input switches for a whole subtree; nested groups multiply.
class CanvasGroup : public Component {
 public:
  float alpha = 1.f;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// Clips the drawing and the pointer hits of its children to its rectangle (scroll views).
class RectMask : public Component {};

// Layout settings a child gives the layout group it sits in.
class LayoutElement : public Component {
 public:
  bool ignoreLayout = false;
  float preferredWidth = -1.f;   // < 0: the child's own width
  float preferredHeight = -1.f;  // < 0: the child's own height
};

}  // namespace zv::ui
