#pragma once
// The six planes of a view volume, for leaving out what a camera (or the sun's shadow
// camera) cannot see before anything is sent to the GPU.
#include <array>

#include "platform/core/math.h"

namespace zv {

class ViewVolume {
 public:
  ViewVolume() = default;
  // The volume that `viewProj` maps to GL's clip cube (x, y and z in -w..w).
  explicit ViewVolume(const Mat4& viewProj);
  // False only when the sphere lies wholly outside; a sphere across an edge is inside.
  bool Holds(const Vec3& centre, float radius) const;

 private:
  // (normal, offset) per plane, normalised, the inside positive
  std::array<Vec4, 6> planes_{};
};

}  // namespace zv
