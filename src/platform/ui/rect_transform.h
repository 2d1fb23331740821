#pragma once
// Where a widget sits: a rectangle placed inside its parent's (see RectLayout). The
// object's local scale (x, y) scales the widget and its children about its pivot.
#include "platform/core/component.h"
#include "platform/ui/rect.h"

namespace zv::ui {

// Maps a widget's unscaled canvas coordinates to canvas coordinates.
struct Placement {
  Vec2 offset{0.f};
  Vec2 scale{1.f};
  Vec2 Apply(Vec2 p) const { return offset + scale * p; }
  Rect Apply(const Rect& r) const {
    Vec2 a = Apply(Vec2{r.x, r.y});
    return {a.x, a.y, r.width * scale.x, r.height * scale.y};
  }
  // Placement of a child with scale `s` about its pivot point `pivot`.
  Placement Child(Vec2 pivot, Vec2 s) const { return {offset + scale * (pivot * (Vec2{1.f} - s)), scale * s}; }
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.f, 0.f};
  Vec2 sizeDelta{100.f, 100.f};

  RectLayout layout() const { return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta}; }
  void SetLayout(const RectLayout& l);
  void CopyLayoutFrom(const RectTransform& other) { SetLayout(other.layout()); }

  // Fills the parent, less `inset` on every side.
  void StretchToParent(float inset = 0.f);
  // Fixed size at a point of the parent: anchors and pivot at `anchor`, offset from it.
  void Place(Vec2 anchor, Vec2 position, Vec2 size);
  // Makes the rectangle `size` long along an axis (0 x, 1 y) whatever its anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);

  // The rectangle in its parent's unscaled coordinates, and on the canvas.
  Rect localRect() const;
  Rect worldRect() const;
  Placement placement() const;
  // The widget rectangle of the parent object, if it has one.
  RectTransform* parentRect() const;

 private:
  struct Resolved {
    Rect local;
    Placement placement;  // of this widget's own coordinates (children's parent space)
    Placement parent;     // of the space `local` lives in
  };
  Resolved Resolve() const;
  friend class UiSystem;
};

}  // namespace zv::ui
