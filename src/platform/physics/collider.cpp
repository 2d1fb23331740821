/*
 * Turns a component's size and offset into a scaled shape and a world pose, and passes changes on
 * to the physics world. The setters store a value and then call ShapeChanged, which has the world
 * drop the old shape and make a new one at its next sync. ScaledShape and WorldPose read the
 * transform when called, so bounds and ClosestPoint follow it without waiting for a sync.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace zv {

namespace {
float MaxAbs(float a, float b) { return std::max(std::abs(a), std::abs(b)); }
}  // namespace

void Collider::SetIsTrigger(bool on) {
  if (on == isTrigger_) return;
  isTrigger_ = on;
  ShapeChanged();
}

void Collider::SetMaterial(const PhysicMaterial& m) {
  material_ = m;
  ShapeChanged();
}

void Collider::SetCenter(const Vec3& c) {
  center_ = c;
  ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const {
  // body_ is null for a static shape or one not yet inserted, so the hierarchy is searched then.
  if (body_) return body_;
  return gameObject().GetComponentInParent<Rigidbody>();
}

physics::Pose Collider::WorldPose() const {
  const Transform& t = transform();
  Quat r = t.rotation();
  return {t.position() + r * (center_ * t.lossyScale()), r};
}

Bounds Collider::bounds() const { return physics::WorldBounds(ScaledShape(), WorldPose()); }

Vec3 Collider::ClosestPoint(const Vec3& p) const { return physics::ClosestPoint(ScaledShape(), WorldPose(), p); }

void Collider::OnEnable() { scene().System<PhysicsWorld>().Add(*this); }

void Collider::OnDisable() {
  if (world_) world_->Remove(*this);
}

void Collider::ShapeChanged() {
  if (world_ && listed_) world_->Rebuild(*this);
}

void SphereCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}

physics::ShapeDesc SphereCollider::ScaledShape() const {
  Vec3 s = transform().lossyScale();
  // A sphere cannot stretch, so the largest axis scale wins: radius 0.5 under scale (1, -3, 2)
  // gives 1.5.
  return physics::ShapeDesc::Sphere(radius_ * std::max(MaxAbs(s.x, s.y), std::abs(s.z)));
}

void BoxCollider::SetSize(const Vec3& s) {
  size_ = s;
  ShapeChanged();
}

physics::ShapeDesc BoxCollider::ScaledShape() const {
  // Half extents, kept positive under mirrored scale: size (1, 1, 1) at scale (2, -4, 1) gives (1,
  // 2, 0.5).
  return physics::ShapeDesc::Box(glm::abs(size_ * transform().lossyScale()) * 0.5f);
}

void CapsuleCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}

void CapsuleCollider::SetHeight(float h) {
  height_ = h;
  ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
  direction_ = std::clamp(axis, 0, 2);
  ShapeChanged();
}

physics::ShapeDesc CapsuleCollider::ScaledShape() const {
  Vec3 s = transform().lossyScale();
  int a = direction_;
  float along = std::abs(s[a]);
  // The two other axes, found by wrapping: for a = 1 they are 2 and 0.
  float across = MaxAbs(s[(a + 1) % 3], s[(a + 2) % 3]);
  return physics::ShapeDesc::Capsule(radius_ * across, height_ * along, a);
}

}  // namespace zv
