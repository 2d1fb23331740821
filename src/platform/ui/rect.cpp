/*
 * Stateless arithmetic that turns an anchored layout into a rectangle, and a window size into a
 * canvas scale.
 */
#include "platform/ui/rect.h"

#include <cmath>

namespace zv::ui {

Rect ComputeRect(const Rect& parent, const RectLayout& l) {
  float ax0 = parent.x + l.anchorMin.x * parent.width;
  float ax1 = parent.x + l.anchorMax.x * parent.width;
  float ay0 = parent.y + l.anchorMin.y * parent.height;
  float ay1 = parent.y + l.anchorMax.y * parent.height;
  float w = (ax1 - ax0) + l.sizeDelta.x;
  float h = (ay1 - ay0) + l.sizeDelta.y;
  float px = ax0 + (ax1 - ax0) * l.pivot.x + l.anchoredPosition.x;
  float py = ay0 + (ay1 - ay0) * l.pivot.y + l.anchoredPosition.y;
  // A parent 200 wide at 0, anchors 0 to 1, sizeDelta -20 and pivot 0.5 give width 180 and x = 100
  // - 90 = 10.
  return {px - w * l.pivot.x, py - h * l.pivot.y, w, h};
}

float CanvasScaleFactor(Vec2 screen, Vec2 reference, float match) {
  if (screen.x <= 0.f || screen.y <= 0.f || reference.x <= 0.f || reference.y <= 0.f) return 1.f;
  // Blending logarithms makes opposite ratios cancel: double width and half height at match 0.5
  // give a factor of 1.
  float lw = std::log2(screen.x / reference.x);
  float lh = std::log2(screen.y / reference.y);
  return std::exp2(lw + (lh - lw) * std::clamp(match, 0.f, 1.f));
}

}  // namespace zv::ui
