#pragma once
#include <optional>
#include <vector>

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/bullet_world.h"

namespace zv {

class PhysicsWorld;

// A simulated body; its colliders are those of its object and of children without a body
// of their own. Forces are applied during the next fixed step.
class Rigidbody final : public Component {
 public:
  float mass() const { return settings_.mass; }
  void SetMass(float m);
  // Each step v is divided by (1 + dt * drag); the same for spin with angularDrag.
  float drag() const { return settings_.drag; }
  void SetDrag(float d);
  float angularDrag() const { return settings_.angularDrag; }
  void SetAngularDrag(float d);
  bool useGravity() const { return settings_.useGravity; }
  void SetUseGravity(bool on);
  bool isKinematic() const { return settings_.isKinematic; }
  void SetIsKinematic(bool on);
  CollisionDetectionMode collisionDetectionMode() const { return detection_; }
  void SetCollisionDetectionMode(CollisionDetectionMode m);
  uint32_t constraints() const { return settings_.constraints; }  // RigidbodyConstraints flags
  void SetConstraints(uint32_t flags);
  void SetFreezeRotation(bool on);

  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;  // radians per second
  void SetAngularVelocity(const Vec3& w);
  Vec3 GetPointVelocity(const Vec3& worldPoint) const;

  // Pose of the body as the last step left it.
  Vec3 position() const;
  Quat rotation() const;
  // Kinematic bodies travel there during the next step, pushing what they meet; dynamic
  // bodies are placed there before it.
  void MovePosition(const Vec3& p);
  void MoveRotation(const Quat& q);

  void AddForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vec3& f, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  // A push away from `center` along the line to the body's nearest point, that line's start
  // lowered by upwardsModifier; full at the centre, falling linearly to nothing at `radius`
  // (0: no fall-off), none beyond it.
  void AddExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier = 0.f,
                         ForceMode mode = ForceMode::Force);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  enum class Push : uint8_t { Force, Torque, ForceAt, Explosion };
  struct Queued {
    Push kind;
    Vec3 v;
    Vec3 at;
    float force, radius, up;
    ForceMode mode;
  };
  bool inWorld() const { return body_ != 0; }
  bool poseFromBody() const;
  void PushSettings();

  PhysicsWorld* world_ = nullptr;
  uint32_t body_ = 0;
  physics::BodySettings settings_;
  CollisionDetectionMode detection_ = CollisionDetectionMode::Discrete;
  Vec3 velocity_{0.f};         // kept while out of the world
  Vec3 angularVelocity_{0.f};
  std::vector<Queued> queued_;  // pushes given while out of the world
  bool sleepRequested_ = false;
  std::optional<Vec3> movePosition_;
  std::optional<Quat> moveRotation_;
  uint64_t syncedVersion_ = 0;
  bool movedThisStep_ = false;
};

}  // namespace zv
