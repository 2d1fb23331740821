/*
 * Stores a line's points by index, growing or defaulting when an index is out of range, and maps
 * them through the transform when they are kept in local space.
 */
#include "platform/render/line_renderer.h"

#include "platform/core/transform.h"

namespace zv {

void LineRenderer::SetPosition(int index, const Vec3& p) {
  if (index < 0) return;
  // Index 4 on a two-point line resizes to 5.
  if (static_cast<size_t>(index) >= positions_.size()) positions_.resize(static_cast<size_t>(index) + 1);
  positions_[static_cast<size_t>(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= positions_.size()) return Vec3(0.f);
  return positions_[static_cast<size_t>(index)];
}

std::vector<Vec3> LineRenderer::WorldPositions() const {
  if (useWorldSpace) return positions_;
  std::vector<Vec3> out;
  out.reserve(positions_.size());
  for (auto& p : positions_) out.push_back(transform().TransformPoint(p));
  return out;
}

}  // namespace zv
