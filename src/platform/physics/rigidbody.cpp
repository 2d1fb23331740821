/*
 * Offers the same calls whether or not the body is in the simulation. In the world they go to the
 * Bullet body named by body_; outside it, velocities, pushes and the wish to sleep are kept in the
 * component until PhysicsWorld::Add hands them over. Settings are stored in both cases and sent on
 * by PushSettings. Removal from the world copies velocities and sleep state back, so the getters
 * keep answering.
 */
#include "platform/physics/rigidbody.h"

#include "platform/core/scene.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/physics_world.h"

namespace zv {

void Rigidbody::PushSettings() {
  // Discrete alone turns continuous detection off; the other three modes are treated alike here.
  settings_.continuous = detection_ != CollisionDetectionMode::Discrete;
  if (inWorld()) world_->bullet().SetBodySettings(body_, settings_);
}

void Rigidbody::SetMass(float m) {
  settings_.mass = m;
  PushSettings();
}
void Rigidbody::SetDrag(float d) {
  settings_.drag = d;
  PushSettings();
}
void Rigidbody::SetAngularDrag(float d) {
  settings_.angularDrag = d;
  PushSettings();
}
void Rigidbody::SetUseGravity(bool on) {
  if (settings_.useGravity == on) return;
  settings_.useGravity = on;
  PushSettings();
}
void Rigidbody::SetIsKinematic(bool on) {
  if (settings_.isKinematic == on) return;
  settings_.isKinematic = on;
  PushSettings();
}
void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode m) {
  detection_ = m;
  PushSettings();
}
void Rigidbody::SetConstraints(uint32_t flags) {
  settings_.constraints = flags;
  PushSettings();
}
void Rigidbody::SetFreezeRotation(bool on) {
  // Touches just the three rotation bits: with FreezePositionY (4) set, turning this on gives 4 |
  // 112 = 116, and turning it off gives 4 again.
  SetConstraints(on ? settings_.constraints | RigidbodyConstraints::FreezeRotation
                    : settings_.constraints & ~RigidbodyConstraints::FreezeRotation);
}

Vec3 Rigidbody::velocity() const { return inWorld() ? world_->bullet().Velocity(body_) : velocity_; }
void Rigidbody::SetVelocity(const Vec3& v) {
  if (inWorld()) {
    world_->bullet().SetVelocity(body_, v);
  } else if (!settings_.isKinematic) {
    // Skipped for a kinematic body, so this value is not handed over when it is enabled.
    velocity_ = v;
  }
}
Vec3 Rigidbody::angularVelocity() const {
  return inWorld() ? world_->bullet().AngularVelocity(body_) : angularVelocity_;
}
void Rigidbody::SetAngularVelocity(const Vec3& w) {
  if (inWorld()) {
    world_->bullet().SetAngularVelocity(body_, w);
  } else if (!settings_.isKinematic) {
    angularVelocity_ = w;
  }
}
Vec3 Rigidbody::GetPointVelocity(const Vec3& worldPoint) const {
  if (inWorld()) return world_->bullet().PointVelocity(body_, worldPoint);
  // The turn adds w x r to the velocity, with r measured from the transform's position: w = (0, 0,
  // 2) and r = (1, 0, 0) add (0, 2, 0).
  return velocity_ + glm::cross(angularVelocity_, worldPoint - transform().position());
}

// A transform moved by game code since the last step is where the body will be.
bool Rigidbody::poseFromBody() const { return inWorld() && transform().version() == syncedVersion_; }
Vec3 Rigidbody::position() const {
  return poseFromBody() ? world_->bullet().BodyPose(body_).position : transform().position();
}
Quat Rigidbody::rotation() const {
  return poseFromBody() ? world_->bullet().BodyPose(body_).rotation : transform().rotation();
}
// Only recorded here; the next sync applies it, and a second call before then replaces the first.
void Rigidbody::MovePosition(const Vec3& p) { movePosition_ = p; }
void Rigidbody::MoveRotation(const Quat& q) { moveRotation_ = glm::normalize(q); }

void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
  if (inWorld()) {
    world_->bullet().AddForce(body_, f, mode);
  } else {
    queued_.push_back({Push::Force, f, {}, 0.f, 0.f, 0.f, mode});
  }
}
void Rigidbody::AddRelativeForce(const Vec3& f, ForceMode mode) {
  // Turned into world axes with the rotation at call time, so a queued push keeps its direction
  // even if the object turns before it is enabled.
  if (f != vec3::zero) AddForce(rotation() * f, mode);
}
void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
  if (inWorld()) {
    world_->bullet().AddTorque(body_, t, mode);
  } else {
    queued_.push_back({Push::Torque, t, {}, 0.f, 0.f, 0.f, mode});
  }
}
void Rigidbody::AddRelativeTorque(const Vec3& t, ForceMode mode) {
  if (t != vec3::zero) AddTorque(rotation() * t, mode);
}
void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
  if (inWorld()) {
    world_->bullet().AddForceAtPosition(body_, f, worldPoint, mode);
  } else {
    queued_.push_back({Push::ForceAt, f, worldPoint, 0.f, 0.f, 0.f, mode});
  }
}
void Rigidbody::AddExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (inWorld()) {
    world_->SyncTransforms();  // the nearest point needs the colliders where they stand now
    world_->bullet().AddExplosionForce(body_, force, center, radius, upwardsModifier, mode);
  } else {
    queued_.push_back({Push::Explosion, {}, center, force, radius, upwardsModifier, mode});
  }
}

void Rigidbody::Sleep() {
  if (inWorld()) {
    world_->bullet().Sleep(body_);
  } else {
    sleepRequested_ = true;
    // Without this, enabling would give the body its old velocities back before putting it to
    // sleep.
    velocity_ = angularVelocity_ = vec3::zero;
  }
}
void Rigidbody::WakeUp() {
  if (inWorld()) {
    world_->bullet().WakeUp(body_);
  } else {
    sleepRequested_ = false;
  }
}
bool Rigidbody::IsSleeping() const { return inWorld() ? world_->bullet().IsSleeping(body_) : sleepRequested_; }

void Rigidbody::OnEnable() { scene().System<PhysicsWorld>().Add(*this); }

void Rigidbody::OnDisable() {
  // world_ is null when the component never joined a world or that world was destroyed first.
  if (world_) world_->Remove(*this);
}

}  // namespace zv
