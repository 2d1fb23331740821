/*
 * Packs a colour into one integer and blends two colours with the factor held to 0..1.
 */
#include "platform/render/color.h"

#include <algorithm>

namespace zv {

namespace {
// Adding 0.5 rounds to nearest, so 0.5 becomes 128.
uint32_t Channel(float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
}  // namespace

uint32_t Color::PackABGR() const { return Channel(r) | Channel(g) << 8 | Channel(b) << 16 | Channel(a) << 24; }

Color LerpColor(const Color& a, const Color& b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace zv
