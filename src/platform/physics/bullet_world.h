#pragma once
// The rigid-body world on Bullet, addressed by ids so that it knows nothing of scene
// objects. Bullet stays inside bullet_world.cpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/math.h"
#include "platform/physics/bounds.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/shape_geometry.h"

namespace zv::physics {

using BodyId = uint32_t;   // 0: none (a static shape)
using ShapeId = uint32_t;  // ids rise in creation order; contact order follows them

inline constexpr float kGravityY = -9.81f;
// Solid shapes closer than this count as touching: Bullet keeps contact points a little
// beyond the surface, and resting bodies hover within a few millimetres of it.
inline constexpr float kContactOffset = 0.01f;
// Below these speeds (m/s, rad/s) for two seconds a body falls asleep; low enough that a
// slowly rolling ball keeps rolling.
inline constexpr float kSleepLinearSpeed = 0.05f;
inline constexpr float kSleepAngularSpeed = 0.05f;
// Continuous detection starts once a step moves a body by this share of its smallest
// half-size, and sweeps a sphere of this share of it.
inline constexpr float kCcdMotionShare = 0.5f;
inline constexpr float kCcdSweptShare = 0.8f;
// Rays without a length stop here; the stadium is a few hundred metres at most.
inline constexpr float kMaxRayLength = 10000.f;

struct BodySettings {
  float mass = 1.f;
  float drag = 0.f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  bool continuous = false;
  uint32_t constraints = RigidbodyConstraints::None;
};

struct ShapeSettings {
  ShapeDesc desc;
  Pose pose;  // relative to the body, or in the world for a static shape
  bool trigger = false;
  int layer = 0;
  PhysicMaterial material;
};

enum class ContactPhase : uint8_t { Enter, Stay, Exit };

struct ContactPointData {
  Vec3 point{0.f};
  Vec3 normal{0.f};  // points from shape b towards shape a
  float separation = 0.f;
  float impulse = 0.f;
};

// One pair's news of a step; a < b.
struct ContactEvent {
  ContactPhase phase;
  bool trigger;
  ShapeId a;
  ShapeId b;
  Vec3 relativeVelocity{0.f};  // b's velocity relative to a's, before the step
  uint32_t firstPoint = 0;     // into points()
  uint32_t pointCount = 0;
};

struct RayHit {
  ShapeId shape = 0;
  Vec3 point{0.f};
  Vec3 normal{0.f};
  float distance = 0.f;
};

class BulletWorld {
 public:
  BulletWorld();
  ~BulletWorld();
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;

  // Bodies.
  BodyId CreateBody(const Pose& pose, const BodySettings& settings);
  // Removes the body and its shapes; exits of their contacts are appended to `exits`.
  void DestroyBody(BodyId id, std::vector<ContactEvent>* exits = nullptr);
  void SetBodySettings(BodyId id, const BodySettings& settings);
  const BodySettings& bodySettings(BodyId id) const;
  Pose BodyPose(BodyId id) const;
  // Places the body at once (no sweep, no velocity from the jump).
  void Teleport(BodyId id, const Pose& pose);
  // Kinematic bodies travel there during the next step, pushing what they meet;
  // dynamic bodies are placed at once.
  void MoveTo(BodyId id, const Pose& pose);
  Vec3 Velocity(BodyId id) const;
  void SetVelocity(BodyId id, const Vec3& v);
  Vec3 AngularVelocity(BodyId id) const;
  void SetAngularVelocity(BodyId id, const Vec3& w);
  // Velocity of the body's material at a world point.
  Vec3 PointVelocity(BodyId id, const Vec3& worldPoint) const;
  void AddForce(BodyId id, const Vec3& f, ForceMode mode);
  void AddTorque(BodyId id, const Vec3& t, ForceMode mode);
  void AddForceAtPosition(BodyId id, const Vec3& f, const Vec3& worldPoint, ForceMode mode);
  void AddExplosionForce(BodyId id, float force, const Vec3& center, float radius, float upwardsModifier,
                         ForceMode mode);
  // The point of the body's solid shapes nearest to p (its position when it has none).
  Vec3 ClosestPointOnBody(BodyId id, const Vec3& p) const;
  void Sleep(BodyId id);
  void WakeUp(BodyId id);
  bool IsSleeping(BodyId id) const;
  // Dynamic and awake: the step may have moved it.
  bool IsMoving(BodyId id) const;

  // Shapes. A static shape (body 0) stands where its pose says.
  ShapeId AddShape(BodyId body, const ShapeSettings& settings);
  void RemoveShape(ShapeId id, std::vector<ContactEvent>* exits = nullptr);
  void SetShapePose(ShapeId id, const Pose& pose);
  void SetShapeLayer(ShapeId id, int layer);
  const ShapeSettings& shapeSettings(ShapeId id) const;
  BodyId ShapeBody(ShapeId id) const;
  Pose ShapeWorldPose(ShapeId id) const;
  Bounds ShapeBounds(ShapeId id) const;
  bool HasShape(ShapeId id) const;

  // Filtering. Layers collide unless the matrix says otherwise; ignored pairs never touch.
  void SetIgnore(ShapeId a, ShapeId b, bool ignore);
  bool IsIgnored(ShapeId a, ShapeId b) const;
  void SetLayerCollision(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const;

  // One step of dt seconds; contact news of the step are in events() afterwards.
  void Step(float dt);
  // In pair order (a, then b); points of each event in points().
  const std::vector<ContactEvent>& events() const;
  std::span<const ContactPointData> points(const ContactEvent& e) const;

  // Queries see the world as the last step, teleport or placement left it.
  std::optional<RayHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide) const;
  // Shapes that touch or lie inside the sphere, in id order.
  std::vector<ShapeId> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::Collide) const;

  size_t bodyCount() const;
  size_t shapeCount() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zv::physics
