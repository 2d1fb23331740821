#include "platform/render/view_volume.h"

namespace zv {

ViewVolume::ViewVolume(const Mat4& viewProj) {
  // rows of the matrix: a point is inside when -w <= x, y, z <= w
  const Mat4 rows = glm::transpose(viewProj);
  planes_ = {rows[3] + rows[0], rows[3] - rows[0], rows[3] + rows[1], rows[3] - rows[1], rows[3] + rows[2], rows[3] - rows[2]};
  for (Vec4& p : planes_) p /= glm::length(Vec3(p));
}

bool ViewVolume::Holds(const Vec3& centre, float radius) const {
  for (const Vec4& p : planes_) {
    if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
  }
  return true;
}

}  // namespace zv
