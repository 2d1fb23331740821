/*
 * Stores a box as centre and half size and derives its corners when asked; growing it goes through
 * the corners and back.
 */
#pragma once
#include "platform/core/math.h"

namespace zv {

// An axis-aligned box in world space.
struct Bounds {
  Vec3 center{0.f};
  Vec3 extents{0.f};  // half the size

  static Bounds FromMinMax(const Vec3& lo, const Vec3& hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
  Vec3 size() const { return extents * 2.f; }
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  bool Contains(const Vec3& p) const {
    Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  bool Intersects(const Bounds& o) const {
    // Touching boxes count as intersecting: centres 3 apart on x with extents 1 and 2 pass as 3 <=
    // 3.
    Vec3 d = glm::abs(center - o.center), e = extents + o.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
  }
  void Encapsulate(const Bounds& o) { *this = FromMinMax(glm::min(min(), o.min()), glm::max(max(), o.max())); }
};

}  // namespace zv
