#pragma once
// The visible part of a partly filled image (cooldown overlays, progress bars).
#include <vector>

#include "platform/core/math.h"

namespace zv::ui {

enum class FillMethod { Horizontal, Vertical, Radial360 };
// Where the fill starts, per method.
namespace fill_origin {
inline constexpr int kLeft = 0, kRight = 1;                                // Horizontal
inline constexpr int kBottom = 0, kTop = 1;                                // Vertical
inline constexpr int kRadialBottom = 0, kRadialRight = 1, kRadialTop = 2, kRadialLeft = 3;
}  // namespace fill_origin

// Corners of the filled area in the image's unit square (0,0 top left, 1,1 bottom right),
// as a triangle fan around the first point. Empty when nothing shows.
std::vector<Vec2> FillPolygon(FillMethod method, int origin, float amount, bool clockwise);

}  // namespace zv::ui
