#include "platform/physics/physics_world.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/physics/bullet_world.h"

namespace zv {

namespace {
// A child collider's offset from its body is rewritten only when it moved more than this,
// so float noise from the write-back never rebuilds the compound.
constexpr float kPoseEpsilon = 1e-5f;

bool SamePose(const physics::Pose& a, const physics::Pose& b) {
  // Rotations q and -q are the same turn, so it is the absolute dot product that must be close to
  // 1.
  return glm::length(a.position - b.position) < kPoseEpsilon &&
         std::abs(std::abs(glm::dot(a.rotation, b.rotation)) - 1.f) < kPoseEpsilon;
}

template <class T>
std::vector<T> Take(std::vector<T>& v) {
  // Leaves v empty before the caller walks the result, so entries added meanwhile wait in v for
  // the next round.
  std::vector<T> out;
  out.swap(v);
  return out;
}
}  // namespace

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), bullet_(std::make_unique<physics::BulletWorld>()) {}

PhysicsWorld::~PhysicsWorld() {
  // Components may outlive the world; with world_ cleared, their later OnDisable does not call
  // into it.
  for (Collider* c : colliders_) {
    c->world_ = nullptr;
    c->shape_ = 0;
    c->body_ = nullptr;
    c->listed_ = false;
  }
  for (Rigidbody* rb : bodies_) {
    rb->world_ = nullptr;
    rb->body_ = 0;
  }
}

Vec3 PhysicsWorld::gravity() const { return {0.f, physics::kGravityY, 0.f}; }
size_t PhysicsWorld::bodyCount() const { return bullet_->bodyCount(); }
size_t PhysicsWorld::shapeCount() const { return bullet_->shapeCount(); }

Collider* PhysicsWorld::ColliderOf(uint32_t shape) const {
  auto it = byShape_.find(shape);
  return it == byShape_.end() ? nullptr : it->second.get();
}

// ---- membership -------------------------------------------------------------------------

void PhysicsWorld::Add(Rigidbody& rb) {
  if (rb.inWorld()) return;
  rb.world_ = this;
  bodies_.push_back(&rb);
  Transform& t = rb.transform();
  rb.settings_.continuous = rb.detection_ != CollisionDetectionMode::Discrete;
  rb.body_ = bullet_->CreateBody({t.position(), t.rotation()}, rb.settings_);
  // Marks the transform as already read, so the next sync does not teleport the new body.
  rb.syncedVersion_ = t.version();
  bullet_->SetVelocity(rb.body_, rb.velocity_);
  bullet_->SetAngularVelocity(rb.body_, rb.angularVelocity_);
  // Pushes made while the body was out of the world are replayed in order, after its stored
  // velocities are set.
  for (const Rigidbody::Queued& q : Take(rb.queued_)) {
    switch (q.kind) {
      case Rigidbody::Push::Force: bullet_->AddForce(rb.body_, q.v, q.mode); break;
      case Rigidbody::Push::Torque: bullet_->AddTorque(rb.body_, q.v, q.mode); break;
      case Rigidbody::Push::ForceAt: bullet_->AddForceAtPosition(rb.body_, q.v, q.at, q.mode); break;
      case Rigidbody::Push::Explosion:
        bullet_->AddExplosionForce(rb.body_, q.force, q.at, q.radius, q.up, q.mode);
        break;
    }
  }
  if (rb.sleepRequested_) bullet_->Sleep(rb.body_);
  rb.sleepRequested_ = false;
  collidersDirty_ = true;  // colliders may move onto it
}

void PhysicsWorld::Remove(Rigidbody& rb) {
  if (!rb.inWorld()) return;
  const bool wasIdle = phase_ == Phase::Idle;
  if (wasIdle) phase_ = Phase::Changing;
  // Must be read before the body is destroyed: velocity() answers from these copies afterwards,
  // and the next Add restores them.
  rb.velocity_ = bullet_->Velocity(rb.body_);
  rb.angularVelocity_ = bullet_->AngularVelocity(rb.body_);
  rb.sleepRequested_ = bullet_->IsSleeping(rb.body_);
  // Shapes leave before their body does, and no collider keeps a pointer to rb.
  for (Collider* c : colliders_) {
    if (c->body_ == &rb) Detach(*c);
  }
  std::erase(bodies_, &rb);
  uint32_t id = rb.body_;
  rb.body_ = 0;
  if (phase_ == Phase::Delivering) {
    deferredBodies_.push_back(id);
  } else {
    DestroyBodyNow(id);
  }
  collidersDirty_ = true;  // its colliders wait for it or become static
  // Only a call made while idle delivers here; inside a running step or delivery, that outer pass
  // picks the exits up.
  if (wasIdle) DeliverPending(false);
}

void PhysicsWorld::Add(Collider& c) {
  if (c.listed_) return;
  c.world_ = this;
  c.listed_ = true;
  colliders_.push_back(&c);
  // No shape is made yet: ResolveColliders does that once the hierarchy tells which body, if any,
  // the collider belongs to.
  collidersDirty_ = true;
}

void PhysicsWorld::Remove(Collider& c) {
  if (!c.listed_) return;
  const bool wasIdle = phase_ == Phase::Idle;
  if (wasIdle) phase_ = Phase::Changing;
  c.listed_ = false;
  std::erase(colliders_, &c);
  Detach(c);
  if (wasIdle) DeliverPending(false);
}

// Drops the shape now and leaves the new one to the next sync, so several setters in a row cost
// one insert: after the first, Detach finds no shape to remove.
void PhysicsWorld::Rebuild(Collider& c) {
  const bool wasIdle = phase_ == Phase::Idle;
  if (wasIdle) phase_ = Phase::Changing;
  Detach(c);
  collidersDirty_ = true;
  if (wasIdle) DeliverPending(false);
}

// Cuts the collider from its shape at once, but the shape itself stays in the simulation while
// callbacks run. A second call does nothing, as shape_ is 0 by then.
void PhysicsWorld::Detach(Collider& c) {
  if (!c.shape_) return;
  uint32_t id = c.shape_;
  c.shape_ = 0;
  c.body_ = nullptr;
  if (phase_ == Phase::Delivering) {
    deferredShapes_.push_back(id);
  } else {
    RemoveShapeNow(id);
  }
}

void PhysicsWorld::RemoveShapeNow(uint32_t shape) {
  if (bullet_->HasShape(shape)) bullet_->RemoveShape(shape, &pendingExits_);
  // The id is retired rather than erased from byShape_, because the exits just gathered still name
  // it and ColliderOf must resolve it.
  retiredShapes_.push_back(shape);
}

void PhysicsWorld::DestroyBodyNow(uint32_t body) { bullet_->DestroyBody(body, &pendingExits_); }

void PhysicsWorld::Insert(Collider& c, Rigidbody* body) {
  physics::ShapeSettings s;
  s.desc = c.ScaledShape();
  physics::Pose world = c.WorldPose();
  // A body's shape is placed in the body's frame: with no rotation, a body at x = 5 and a collider
  // at x = 7 give an offset of 2.
  s.pose = body ? bullet_->BodyPose(body->body_).Inverse() * world : world;
  s.trigger = c.isTrigger_;
  s.layer = c.gameObject().layer();
  s.material = c.material_;
  c.shape_ = bullet_->AddShape(body ? body->body_ : 0, s);
  c.body_ = body;
  // Remembers what the shape was built from, so SyncInternal can tell a later move from a change
  // of scale.
  c.syncedVersion_ = c.transform().version();
  c.syncedScale_ = c.transform().lossyScale();
  byShape_[c.shape_] = Ref<Collider>(&c);
  // Ignored pairs are kept on the colliders because a new insert brings a new shape id. A partner
  // without a shape is passed over here and applies the pair from its own list when it is
  // inserted.
  std::erase_if(c.ignores_, [](const Ref<Collider>& r) { return !r; });
  for (const Ref<Collider>& other : c.ignores_) {
    if (other->shape_) bullet_->SetIgnore(c.shape_, other->shape_, true);
  }
}

void PhysicsWorld::ResolveColliders() {
  if (!collidersDirty_) return;
  collidersDirty_ = false;
  snapshot_ = colliders_;
  for (Collider* c : snapshot_) {
    if (!c->listed_) continue;
    Rigidbody* rb = c->gameObject().GetComponentInParent<Rigidbody>();
    // A collider under a body that is switched off waits for it rather than turning static.
    bool waiting = rb && !rb->inWorld();
    Rigidbody* target = waiting ? nullptr : rb;
    // Already in the right place; a static collider compares null with null. Otherwise the old
    // shape goes, and a new one is made unless the collider is waiting.
    if (c->shape_ && c->body_ == target && !waiting) continue;
    Detach(*c);
    if (!waiting) Insert(*c, target);
  }
}

// ---- the step ---------------------------------------------------------------------------

void PhysicsWorld::SyncTransforms() {
  // Does nothing within a step or callback, so a query made there cannot start a nested delivery.
  if (phase_ != Phase::Idle) return;
  phase_ = Phase::Changing;
  SyncInternal();
  DeliverPending(false);
}

void PhysicsWorld::SyncInternal() {
  for (Rigidbody* rb : bodies_) {
    Transform& t = rb->transform();
    // A requested move wins over a changed transform. A part that was not requested keeps the
    // body's present value, and the request is spent after this one sync.
    if (rb->movePosition_ || rb->moveRotation_) {
      physics::Pose p = bullet_->BodyPose(rb->body_);
      if (rb->movePosition_) p.position = *rb->movePosition_;
      if (rb->moveRotation_) p.rotation = *rb->moveRotation_;
      rb->movePosition_.reset();
      rb->moveRotation_.reset();
      bullet_->MoveTo(rb->body_, p);
    } else if (t.version() != rb->syncedVersion_) {
      bullet_->Teleport(rb->body_, {t.position(), t.rotation()});
    }
    rb->syncedVersion_ = t.version();
  }
  // Bodies are handled first, since Insert and the offsets below are measured from BodyPose.
  ResolveColliders();
  for (Collider* c : colliders_) {
    if (!c->shape_) continue;
    int layer = c->gameObject().layer();
    if (layer != bullet_->shapeSettings(c->shape_).layer) bullet_->SetShapeLayer(c->shape_, layer);
    Transform& t = c->transform();
    uint64_t v = t.version();
    if (v == c->syncedVersion_) continue;
    c->syncedVersion_ = v;
    // A new scale changes the shape itself, so it is dropped here and made again by the second
    // ResolveColliders below; a plain move only rewrites the pose.
    if (t.lossyScale() != c->syncedScale_) {
      Detach(*c);
      collidersDirty_ = true;
      continue;
    }
    physics::Pose world = c->WorldPose();
    physics::Pose pose = c->body_ ? bullet_->BodyPose(c->body_->body_).Inverse() * world : world;
    if (!SamePose(pose, bullet_->shapeSettings(c->shape_).pose)) bullet_->SetShapePose(c->shape_, pose);
  }
  ResolveColliders();
}

void PhysicsWorld::FixedStep(double dt) {
  if (phase_ != Phase::Idle) return;
  phase_ = Phase::Changing;
  // The order matters: syncing first lets the step run on current poses, and writing back before
  // delivery lets callbacks read the transforms the step produced. Exits caused by the sync are
  // held until then.
  SyncInternal();
  bullet_->Step(static_cast<float>(dt));
  WriteBack();
  DeliverPending(true);
}

void PhysicsWorld::WriteBack() {
  for (Rigidbody* rb : bodies_) {
    rb->movedThisStep_ = bullet_->IsMoving(rb->body_);
    if (!rb->movedThisStep_) continue;
    physics::Pose p = bullet_->BodyPose(rb->body_);
    Transform& t = rb->transform();
    t.SetPositionAndRotation(p.position, p.rotation);
    // Taken after the write, or the next sync would mistake the simulation's own result for a game
    // move and teleport the body.
    rb->syncedVersion_ = t.version();
  }
  // Colliders riding on a body saw their transform change with it; that is not a game move.
  for (Collider* c : colliders_) {
    if (c->shape_ && c->body_ && c->body_->movedThisStep_) c->syncedVersion_ = c->transform().version();
  }
}

// ---- delivery ---------------------------------------------------------------------------

void PhysicsWorld::DeliverPending(bool withStepEvents) {
  bool first = true;
  std::vector<physics::ContactEvent> exits;
  do {
    phase_ = Phase::Delivering;
    exits = Take(pendingExits_);
    DeliverList(exits, false);
    if (first && withStepEvents) DeliverList(bullet_->events(), true);
    first = false;
    // Removals asked for by callbacks happen now; their exits go round again.
    phase_ = Phase::Changing;
    for (uint32_t id : Take(deferredShapes_)) RemoveShapeNow(id);
    for (uint32_t id : Take(deferredBodies_)) DestroyBodyNow(id);
  } while (!pendingExits_.empty());
  // No pending exit names these ids any more, so they can leave the map.
  for (uint32_t id : Take(retiredShapes_)) byShape_.erase(id);
  phase_ = Phase::Idle;
}

void PhysicsWorld::DeliverList(const std::vector<physics::ContactEvent>& events, bool withPoints) {
  // Both sides hear of each event, a first; it is dropped as soon as either collider can no longer
  // be found.
  for (size_t i = 0; i < events.size(); ++i) {
    const physics::ContactEvent& e = events[i];
    Collider* a = ColliderOf(e.a);
    Collider* b = ColliderOf(e.b);
    if (!a || !b) continue;
    DeliverTo(*a, *b, e, true, withPoints);
    a = ColliderOf(e.a);  // a callback may have removed either side
    b = ColliderOf(e.b);
    if (!a || !b) continue;
    DeliverTo(*b, *a, e, false, withPoints);
  }
}

namespace {
uint8_t ContactHook(const physics::ContactEvent& e) {
  switch (e.phase) {
    case physics::ContactPhase::Enter: return e.trigger ? Component::kTriggerEnter : Component::kCollisionEnter;
    case physics::ContactPhase::Stay: return e.trigger ? Component::kTriggerStay : Component::kCollisionStay;
    case physics::ContactPhase::Exit: return e.trigger ? Component::kTriggerExit : Component::kCollisionExit;
  }
  return 0;
}
}  // namespace

void PhysicsWorld::DeliverTo(Collider& self, Collider& other, const physics::ContactEvent& e, bool selfIsA,
                             bool withPoints) {
  targets_.clear();
  const uint8_t hook = ContactHook(e);
  auto listeners = [&](const GameObject& o) {
    for (const auto& c : o.components()) {
      if (c->MayHear(hook)) targets_.emplace_back(c.get());
    }
  };
  GameObject& own = self.gameObject();
  listeners(own);
  Rigidbody* body = self.body_;
  if (body && &body->gameObject() != &own) listeners(body->gameObject());
  if (targets_.empty()) return;

  Collision collision;
  if (!e.trigger) {
    collision.collider = &other;
    collision.rigidbody = other.body_;
    collision.gameObject = &other.gameObject();
    collision.transform = &other.transform();
    collision.relativeVelocity = selfIsA ? e.relativeVelocity : -e.relativeVelocity;
    if (withPoints) {
      for (const physics::ContactPointData& p : bullet_->points(e)) {
        Vec3 n = selfIsA ? p.normal : -p.normal;
        collision.contacts.push_back({p.point, n, &self, &other, p.separation});
        collision.impulse += n * p.impulse;
      }
    }
  }
  Ref<Collider> otherRef(&other);
  for (size_t i = 0; i < targets_.size(); ++i) {
    Component* c = targets_[i].get();
    // Contacts reach switched-off behaviours too (a disabled controller still hears its
    // character land); only removed components and inactive objects are skipped.
    if (!c || c->destroyed() || !c->gameObject().activeInHierarchy() || !otherRef) continue;
    if (e.trigger) {
      switch (e.phase) {
        case physics::ContactPhase::Enter: c->OnTriggerEnter(other); break;
        case physics::ContactPhase::Stay: c->OnTriggerStay(other); break;
        case physics::ContactPhase::Exit: c->OnTriggerExit(other); break;
      }
    } else {
      switch (e.phase) {
        case physics::ContactPhase::Enter: c->OnCollisionEnter(collision); break;
        case physics::ContactPhase::Stay: c->OnCollisionStay(collision); break;
        case physics::ContactPhase::Exit: c->OnCollisionExit(collision); break;
      }
    }
  }
}

// ---- queries ----------------------------------------------------------------------------

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                   QueryTriggers triggers) {
  // Finds colliders where their transforms stand now. When idle, this can run exit callbacks
  // before the query itself.
  SyncTransforms();
  std::vector<Collider*> out;
  for (uint32_t id : bullet_->OverlapSphere(center, radius, layerMask, triggers)) {
    if (Collider* c = ColliderOf(id)) out.push_back(c);
  }
  return out;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                uint32_t layerMask, QueryTriggers triggers) {
  SyncTransforms();
  auto hit = bullet_->Raycast(origin, direction, maxDistance, layerMask, triggers);
  if (!hit) return std::nullopt;
  Collider* c = ColliderOf(hit->shape);
  // A hit whose collider cannot be found counts as no hit; the ray is not continued past it.
  if (!c) return std::nullopt;
  return RaycastHit{hit->point, hit->normal, hit->distance, c};
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  if (&a == &b) return;
  auto has = [](const Collider& x, const Collider& y) {
    return std::any_of(x.ignores_.begin(), x.ignores_.end(), [&](const Ref<Collider>& r) { return r.get() == &y; });
  };
  auto drop = [](Collider& x, const Collider& y) {
    std::erase_if(x.ignores_, [&](const Ref<Collider>& r) { return !r || r.get() == &y; });
  };
  if (ignore) {
    // Each side lists the other, so whichever is inserted last can apply the pair; the test keeps
    // repeated calls from adding duplicates.
    if (!has(a, b)) a.ignores_.emplace_back(&b);
    if (!has(b, a)) b.ignores_.emplace_back(&a);
  } else {
    drop(a, b);
    drop(b, a);
  }
  // With either side out of the simulation only the lists change, and Insert applies them later.
  if (a.shape_ && b.shape_) bullet_->SetIgnore(a.shape_, b.shape_, ignore);
}

bool PhysicsWorld::GetIgnoreCollision(const Collider& a, const Collider& b) const {
  // One list is enough, as IgnoreCollision changes both sides together.
  return std::any_of(a.ignores_.begin(), a.ignores_.end(), [&](const Ref<Collider>& r) { return r.get() == &b; });
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) { bullet_->SetLayerCollision(a, b, !ignore); }

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const { return !bullet_->LayersCollide(a, b); }

}  // namespace zv
