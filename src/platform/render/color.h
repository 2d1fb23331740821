/*
 * A plain value type for colour arithmetic, whose operators work on all four channels without
 * clamping, so limits apply only on packing.
 */
#pragma once
// Colours of the 3D view: straight RGBA, each channel 0..1 (values above 1 are allowed
// for emission).
#include <cstdint>

#include "platform/core/math.h"

namespace zv {

struct Color {
  float r = 1.f, g = 1.f, b = 1.f, a = 1.f;

  static constexpr Color White() { return {1.f, 1.f, 1.f, 1.f}; }
  static constexpr Color Black() { return {0.f, 0.f, 0.f, 1.f}; }
  static constexpr Color Clear() { return {0.f, 0.f, 0.f, 0.f}; }
  static constexpr Color Gray(float v) { return {v, v, v, 1.f}; }
  static constexpr Color Bytes(int r, int g, int b, int a = 255) {
    // Maps 255 to 1 and 51 to 0.2; arguments outside 0..255 are not clamped.
    return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
  }

  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  // Alpha is scaled too; follow with WithAlpha to brighten a colour but keep its opacity.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  // Alphas add up as well, so two opaque colours give alpha 2.
  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  // Compares floats exactly, so computed colours that differ by rounding are unequal.
  bool operator==(const Color&) const = default;
  Vec4 vec() const { return {r, g, b, a}; }
  static Color FromVec(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }
  // 0xAABBGGRR with each channel clamped to 0..255.
  uint32_t PackABGR() const;
};

Color LerpColor(const Color& a, const Color& b, float t);

}  // namespace zv
