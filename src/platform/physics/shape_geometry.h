#pragma once
// Closed-form geometry of the collider shapes, shared by bounds, overlap queries and
// explosion forces. Shapes are already scaled; poses place them in the world.
#include <cstdint>

#include "platform/core/math.h"
#include "platform/physics/bounds.h"

namespace zv::physics {

enum class ShapeType : uint8_t { Sphere, Box, Capsule };

struct Pose {
  Vec3 position{0.f};
  Quat rotation{1.f, 0.f, 0.f, 0.f};

  Vec3 operator*(const Vec3& p) const { return position + rotation * p; }
  Pose operator*(const Pose& o) const { return {position + rotation * o.position, rotation * o.rotation}; }
  Pose Inverse() const {
    Quat inv = glm::inverse(rotation);
    return {inv * -position, inv};
  }
};

struct ShapeDesc {
  ShapeType type = ShapeType::Sphere;
  float radius = 0.5f;              // sphere, capsule
  Vec3 halfExtents{0.5f};           // box
  float height = 2.f;               // capsule, end to end including the caps
  int axis = 1;                     // capsule: 0 = x, 1 = y, 2 = z

  static ShapeDesc Sphere(float r) { ShapeDesc d; d.type = ShapeType::Sphere; d.radius = r; return d; }
  static ShapeDesc Box(const Vec3& half) { ShapeDesc d; d.type = ShapeType::Box; d.halfExtents = half; return d; }
  static ShapeDesc Capsule(float r, float h, int axis = 1) {
    ShapeDesc d; d.type = ShapeType::Capsule; d.radius = r; d.height = h; d.axis = axis; return d;
  }
  // Half the distance between the centres of a capsule's two caps.
  float capsuleHalfSegment() const;
  float volume() const;
  // The smallest half-size, which bounds how far the shape may move in a step unnoticed.
  float minHalfSize() const;
};

Bounds WorldBounds(const ShapeDesc& s, const Pose& pose);
// The point of the solid shape nearest to p (p itself when inside).
Vec3 ClosestPoint(const ShapeDesc& s, const Pose& pose, const Vec3& p);

}  // namespace zv::physics
