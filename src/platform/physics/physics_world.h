#pragma once
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/scene.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigidbody.h"

namespace zv {

namespace physics {
class BulletWorld;
struct ContactEvent;
}  // namespace physics

struct RaycastHit {
  Vec3 point{0.f};
  Vec3 normal{0.f};
  float distance = 0.f;
  Collider* collider = nullptr;
  Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
  Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

// The scene's physics: `scene.System<PhysicsWorld>()`. Each fixed step it places bodies that
// game code moved, steps the simulation, writes the new poses back to the transforms, and
// then tells components about contacts and triggers.
class PhysicsWorld final : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void FixedStep(double dt) override;

  Vec3 gravity() const;

  // Colliders touching or inside the sphere, in the order they entered the simulation.
  // Inside a contact callback, queries see the world as the step left it.
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);
  std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction,
                                    float maxDistance = std::numeric_limits<float>::infinity(),
                                    uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Collide);
  // Kept while either collider lives, also across disabling.
  void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool GetIgnoreCollision(const Collider& a, const Collider& b) const;
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;

  // Brings the simulation up to date with transforms and colliders changed since the last
  // step; queries do this themselves.
  void SyncTransforms();

  // Bodies and shapes in the simulation (for tests and diagnostics).
  size_t bodyCount() const;
  size_t shapeCount() const;

 private:
  friend class Rigidbody;
  friend class Collider;
  void Add(Rigidbody& rb);
  void Remove(Rigidbody& rb);
  void Add(Collider& c);
  void Remove(Collider& c);
  void Rebuild(Collider& c);
  physics::BulletWorld& bullet() { return *bullet_; }

  // Idle: free to change and deliver. Changing: changes collect exits for later.
  // Delivering: callbacks are running, so removals wait until they are done.
  enum class Phase : uint8_t { Idle, Changing, Delivering };

  void SyncInternal();
  void ResolveColliders();
  void Insert(Collider& c, Rigidbody* body);
  void Detach(Collider& c);
  void RemoveShapeNow(uint32_t shape);
  void DestroyBodyNow(uint32_t body);
  void WriteBack();
  void DeliverPending(bool withStepEvents);
  void DeliverList(const std::vector<physics::ContactEvent>& events, bool withPoints);
  void DeliverTo(Collider& self, Collider& other, const physics::ContactEvent& e, bool selfIsA, bool withPoints);
  Collider* ColliderOf(uint32_t shape) const;

  Scene& scene_;
  std::unique_ptr<physics::BulletWorld> bullet_;
  std::vector<Rigidbody*> bodies_;
  std::vector<Collider*> colliders_;  // enabled, in enabling order
  std::unordered_map<uint32_t, Ref<Collider>> byShape_;
  bool collidersDirty_ = false;
  Phase phase_ = Phase::Idle;
  std::vector<physics::ContactEvent> pendingExits_;
  std::vector<uint32_t> retiredShapes_;  // still named in pending exits
  std::vector<uint32_t> deferredShapes_;
  std::vector<uint32_t> deferredBodies_;
  std::vector<Ref<Component>> targets_;
  std::vector<Collider*> snapshot_;
};

}  // namespace zv
