/*
 * Computes the outline of an image's filled part: a rectangle for the straight methods, a pie
 * around the centre for the radial one.
 */
#include "platform/ui/fill.h"

#include <algorithm>
#include <cmath>

namespace zv::ui {
namespace {

// Where the ray from the centre at `degrees` (clockwise on screen from `start`) meets the border.
Vec2 BorderPoint(Vec2 start, float degrees) {
  float t = glm::radians(degrees);
  // With y pointing down, a positive angle turns clockwise on screen: from the bottom (0, 1), 90
  // degrees leads to the left (-1, 0).
  Vec2 d{start.x * std::cos(t) - start.y * std::sin(t), start.x * std::sin(t) + start.y * std::cos(t)};
  // Dividing by the larger component puts the point on the square's border, not on a circle: 45
  // degrees from the bottom lands on the corner (0, 1).
  float m = std::max(std::abs(d.x), std::abs(d.y));
  return Vec2{0.5f, 0.5f} + d * (0.5f / m);
}

}  // namespace

std::vector<Vec2> FillPolygon(FillMethod method, int origin, float amount, bool clockwise) {
  amount = std::clamp(amount, 0.f, 1.f);
  if (amount <= 0.f) return {};
  switch (method) {
    case FillMethod::Horizontal: {
      // From the right, an amount of 0.25 covers x from 0.75 to 1.
      float x0 = origin == 1 ? 1.f - amount : 0.f, x1 = x0 + amount;
      return {{x0, 0.f}, {x1, 0.f}, {x1, 1.f}, {x0, 1.f}};
    }
    case FillMethod::Vertical: {
      // Bottom fills upwards from y = 1 in the downward-pointing unit square.
      float y0 = origin == 1 ? 0.f : 1.f - amount, y1 = y0 + amount;
      return {{0.f, y0}, {1.f, y0}, {1.f, y1}, {0.f, y1}};
    }
    case FillMethod::Radial360: {
      if (amount >= 1.f) return {{0.f, 0.f}, {1.f, 0.f}, {1.f, 1.f}, {0.f, 1.f}};
      static constexpr Vec2 kStarts[4] = {{0.f, 1.f}, {1.f, 0.f}, {0.f, -1.f}, {-1.f, 0.f}};
      Vec2 start = kStarts[std::clamp(origin, 0, 3)];
      float sign = clockwise ? 1.f : -1.f;
      float end = 360.f * amount;
      std::vector<Vec2> fan{{0.5f, 0.5f}, BorderPoint(start, 0.f)};
      // Corners passed on the way need their own points, or the fan would cut them off. Half a
      // turn adds those at 45 and 135 degrees before the end at 180.
      for (float corner = 45.f; corner < end; corner += 90.f) fan.push_back(BorderPoint(start, sign * corner));
      fan.push_back(BorderPoint(start, sign * end));
      return fan;
    }
  }
  return {};
}

}  // namespace zv::ui
