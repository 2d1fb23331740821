#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace zv {

// A line through two or more points (world space unless told otherwise), drawn as a
// flat ribbon facing the camera.
class LineRenderer : public Component {
 public:
  bool useWorldSpace = true;
  bool loop = false;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::White();
  Color endColor = Color::White();

  int positionCount() const { return static_cast<int>(positions_.size()); }
  void SetPositionCount(int n) { positions_.resize(n < 0 ? 0 : static_cast<size_t>(n)); }
  // Writing past the end grows the line (the points between read as the origin).
  void SetPosition(int index, const Vec3& p);
  Vec3 GetPosition(int index) const;
  void SetPositions(std::vector<Vec3> ps) { positions_ = std::move(ps); }
  const std::vector<Vec3>& positions() const { return positions_; }
  // Points in world space, whatever useWorldSpace says.
  std::vector<Vec3> WorldPositions() const;

  void SetWidth(float w) { startWidth = endWidth = w; }
  void SetColor(const Color& c) { startColor = endColor = c; }

 private:
  std::vector<Vec3> positions_{Vec3(0.f), Vec3(0.f, 0.f, 1.f)};
};

}  // namespace zv
