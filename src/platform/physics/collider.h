#pragma once
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/physics/bounds.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/shape_geometry.h"

namespace zv {

class PhysicsWorld;
class Rigidbody;

// A solid or trigger shape. Without a Rigidbody on its object or an ancestor it is static;
// otherwise it belongs to the nearest such body.
class Collider : public Component {
 public:
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool on);
  const PhysicMaterial& material() const { return material_; }
  void SetMaterial(const PhysicMaterial& m);
  // Offset of the shape in the object's own axes (scaled with the object).
  const Vec3& center() const { return center_; }
  void SetCenter(const Vec3& c);

  // The body this collider moves with, if any.
  Rigidbody* attachedRigidbody() const;
  // World box around the shape as the transform places it now.
  Bounds bounds() const;
  // The point of the shape nearest to p (p itself when inside).
  Vec3 ClosestPoint(const Vec3& p) const;

  // The shape with the object's scale applied, centred at its own origin.
  virtual physics::ShapeDesc ScaledShape() const = 0;
  // Where that shape stands in the world.
  physics::Pose WorldPose() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // Subclasses call this when their size changes.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  uint32_t shape_ = 0;  // in the physics world, 0 while out of it
  Rigidbody* body_ = nullptr;
  bool listed_ = false;  // enabled and known to the world
  uint64_t syncedVersion_ = 0;
  Vec3 syncedScale_{1.f};
  std::vector<Ref<Collider>> ignores_;
  bool isTrigger_ = false;
  Vec3 center_{0.f};
  PhysicMaterial material_;
};

class SphereCollider final : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);
  physics::ShapeDesc ScaledShape() const override;

 private:
  float radius_ = 0.5f;
};

class BoxCollider final : public Collider {
 public:
  const Vec3& size() const { return size_; }
  void SetSize(const Vec3& s);
  physics::ShapeDesc ScaledShape() const override;

 private:
  Vec3 size_{1.f};
};

class CapsuleCollider final : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);
  // End to end, caps included.
  float height() const { return height_; }
  void SetHeight(float h);
  // Axis of the capsule: 0 = x, 1 = y, 2 = z.
  int direction() const { return direction_; }
  void SetDirection(int axis);
  physics::ShapeDesc ScaledShape() const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.f;
  int direction_ = 1;
};

}  // namespace zv
