/*
 * Answers size and distance questions about spheres, boxes and capsules with direct formulas
 * chosen by shape type. Boxes are handled through their rotated axes or in their own frame,
 * capsules as a segment with a radius around it. The capsule formulas share one half-segment
 * length, so volume, bounds and nearest point agree on the shape.
 */
#include "platform/physics/shape_geometry.h"

#include <algorithm>
#include <cmath>

namespace zv::physics {

namespace {
constexpr float kPi = 3.14159265358979f;

Vec3 AxisVector(int axis) {
  Vec3 v{0.f};
  v[std::clamp(axis, 0, 2)] = 1.f;
  return v;
}
}  // namespace

// Height 2 and radius 0.5 leave 0.5. A height below twice the radius gives 0, so the capsule acts
// as a sphere.
float ShapeDesc::capsuleHalfSegment() const { return std::max(0.f, height * 0.5f - radius); }

float ShapeDesc::volume() const {
  switch (type) {
    case ShapeType::Sphere: return 4.f / 3.f * kPi * radius * radius * radius;
    case ShapeType::Box: return 8.f * halfExtents.x * halfExtents.y * halfExtents.z;
    case ShapeType::Capsule:
      return 4.f / 3.f * kPi * radius * radius * radius + kPi * radius * radius * 2.f * capsuleHalfSegment();
  }
  return 0.f;
}

float ShapeDesc::minHalfSize() const {
  switch (type) {
    case ShapeType::Sphere:
    case ShapeType::Capsule: return radius;
    case ShapeType::Box: return std::min({halfExtents.x, halfExtents.y, halfExtents.z});
  }
  return radius;
}

Bounds WorldBounds(const ShapeDesc& s, const Pose& pose) {
  switch (s.type) {
    case ShapeType::Sphere: return {pose.position, Vec3(s.radius)};
    case ShapeType::Box: {
      glm::mat3 r = glm::mat3_cast(pose.rotation);
      Vec3 e{0.f};
      // Column i is the box's own axis in world space; summing absolute reaches gives the
      // enclosing box. Half extents (2, 1, 1) turned 45 degrees about z reach (2 + 1) * 0.707 =
      // 2.12 in x.
      for (int i = 0; i < 3; ++i) e += glm::abs(r[i]) * s.halfExtents[i];
      return {pose.position, e};
    }
    case ShapeType::Capsule: {
      Vec3 half = pose.rotation * (AxisVector(s.axis) * s.capsuleHalfSegment());
      return {pose.position, glm::abs(half) + Vec3(s.radius)};
    }
  }
  return {pose.position, Vec3(0.f)};
}

Vec3 ClosestPoint(const ShapeDesc& s, const Pose& pose, const Vec3& p) {
  switch (s.type) {
    case ShapeType::Sphere: {
      Vec3 d = p - pose.position;
      float len = glm::length(d);
      // At the centre len is 0 and p is returned before the division.
      return len <= s.radius ? p : pose.position + d * (s.radius / len);
    }
    case ShapeType::Box: {
      Vec3 local = glm::inverse(pose.rotation) * (p - pose.position);
      return pose * glm::clamp(local, -s.halfExtents, s.halfExtents);
    }
    case ShapeType::Capsule: {
      Vec3 axis = pose.rotation * AxisVector(s.axis);
      float h = s.capsuleHalfSegment();
      // Nearest point on the segment first, then the radius is applied around it as for a sphere.
      float t = std::clamp(glm::dot(p - pose.position, axis), -h, h);
      Vec3 onSegment = pose.position + axis * t;
      Vec3 d = p - onSegment;
      float len = glm::length(d);
      return len <= s.radius ? p : onSegment + d * (s.radius / len);
    }
  }
  return pose.position;
}

}  // namespace zv::physics
