#pragma once
// Rectangles of the interface, in canvas units: x to the right, y downwards, origin at
// the top left of the canvas (the same way round as the screen).
#include <algorithm>

#include "platform/core/math.h"

namespace zv::ui {

// The size the interface is laid out for; the canvas scales it to the window.
inline constexpr float kReferenceWidth = 1920.f;
inline constexpr float kReferenceHeight = 1080.f;
// Half width, half height: text stays readable on narrow and wide windows alike.
inline constexpr float kDefaultMatchWidthOrHeight = 0.5f;

struct Rect {
  float x = 0.f, y = 0.f, width = 0.f, height = 0.f;

  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vec2 size() const { return {width, height}; }
  bool Contains(Vec2 p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }
  Rect Intersect(const Rect& o) const {
    float x0 = std::max(x, o.x), y0 = std::max(y, o.y);
    float x1 = std::min(xMax(), o.xMax()), y1 = std::min(yMax(), o.yMax());
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
  }
  bool operator==(const Rect&) const = default;
};

// Placement of a rectangle inside its parent's: anchors and pivot are fractions of the
// parent (0,0 top left, 1,1 bottom right); anchoredPosition moves the pivot away from the
// anchor reference point; sizeDelta is added to the distance between the anchors.
struct RectLayout {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.f, 0.f};
  Vec2 sizeDelta{100.f, 100.f};
};

Rect ComputeRect(const Rect& parent, const RectLayout& layout);

// Canvas units per window pixel are 1 / factor.
float CanvasScaleFactor(Vec2 screen, Vec2 reference = {kReferenceWidth, kReferenceHeight},
                        float matchWidthOrHeight = kDefaultMatchWidthOrHeight);

}  // namespace zv::ui
