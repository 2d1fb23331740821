/*
 * Runs bodies, static shapes and triggers on a Bullet world and turns Bullet's contact manifolds
 * into enter, stay and exit events. Callers use ids; Impl maps each id to a record that owns the
 * Bullet objects, and those objects point back at the record. Forces and kinematic targets wait on
 * the body until Step, which refreshes changed pairs, applies the motion, lets Bullet solve, then
 * collects contacts. Bullet holds plain pointers, so an object has to leave the world before its
 * record is erased.
 */
#include "platform/physics/bullet_world.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <string>
#include <unordered_set>

#include "platform/core/check.h"

namespace zv::physics {

namespace {
// Ids are never reused within a world, so a stale one names no record and is refused here.
std::string Stale(const char* kind, uint32_t id, const char* call) {
  return std::string(kind) + " " + std::to_string(id) + " is not in this world (destroyed, or never made): " + call +
         " refused";
}
}  // namespace

// The record of a live body or shape, or a refusal (a failed check) naming the stale id.
#define ZV_BODY(var, id, ...)                                                  \
  BodyRec* var##Ptr = impl_->FindBody(id);                                     \
  ZV_CHECK(var##Ptr, "physics", Stale("body", id, __func__), ##__VA_ARGS__);   \
  BodyRec& var = *var##Ptr
// Expands to several statements that declare the reference and its pointer in the caller's scope,
// so it cannot stand as the single statement of an unbraced if.
#define ZV_SHAPE(var, id, ...)                                                 \
  ShapeRec* var##Ptr = impl_->FindShape(id);                                   \
  ZV_CHECK(var##Ptr, "physics", Stale("shape", id, __func__), ##__VA_ARGS__);  \
  ShapeRec& var = *var##Ptr

namespace {

// Shapes thinner than this are widened to it; Bullet misbehaves on degenerate shapes.
constexpr float kMinShapeSize = 0.001f;
// Bullet's usual collision margin, shrunk for small boxes so it never eats the box.
constexpr float kBoxMargin = 0.04f;
// Used for a body that has no solid shape: a solid sphere of half a metre.
constexpr float kShapelessInertiaRadius = 0.5f;
// Stored as a Bullet object's user index to tell which record its user pointer leads to: a BodyRec
// for this tag, a ShapeRec for the next.
constexpr int kBodyTag = 1;
constexpr int kShapeTag = 2;

btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
Vec3 ToZv(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
// glm's constructor takes w first, while Bullet's takes it last.
Quat ToZv(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
// glm::normalize turns a zero rotation into the identity, which matters because Bullet's matrix
// conversion divides by the squared length.
btTransform ToBt(const Pose& p) { return btTransform(ToBt(glm::normalize(p.rotation)), ToBt(p.position)); }
Pose ToZv(const btTransform& t) { return {ToZv(t.getOrigin()), ToZv(t.getRotation())}; }

// Gives one key for a pair in either order, with the smaller id in the high half: 7 and 3 give 3 *
// 2^32 + 7. RemoveShape relies on this layout to split a key back into its ids.
uint64_t PairKey(ShapeId a, ShapeId b) {
  if (a > b) std::swap(a, b);
  return (uint64_t{a} << 32) | b;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& d) {
  switch (d.type) {
    case ShapeType::Sphere: return std::make_unique<btSphereShape>(std::max(d.radius, kMinShapeSize));
    case ShapeType::Box: {
      Vec3 he = glm::max(d.halfExtents, Vec3(kMinShapeSize));
      auto box = std::make_unique<btBoxShape>(ToBt(he));
      // Half extents 0.5, 0.02 and 0.5 give min(0.04, 0.01) = 0.01, so the margin stays within
      // half of the thinnest half extent.
      box->setMargin(std::min(kBoxMargin, 0.5f * std::min({he.x, he.y, he.z})));
      return box;
    }
    case ShapeType::Capsule: {
      float r = std::max(d.radius, kMinShapeSize);
      // Bullet measures a capsule's height between the cap centres, without the caps, hence twice
      // the half segment.
      float segment = 2.f * d.capsuleHalfSegment();
      if (d.axis == 0) return std::make_unique<btCapsuleShapeX>(r, segment);
      if (d.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, segment);
      return std::make_unique<btCapsuleShape>(r, segment);
    }
  }
  // A type outside the switch still yields a shape, so AddShape can use the result without a null
  // check.
  return std::make_unique<btSphereShape>(0.5f);
}

// Two touching surfaces use the mean of their values, whatever the pairing.
btScalar MeanFriction(const btCollisionObject* a, const btCollisionObject* b) {
  // Friction 0.2 against 0.6 gives 0.4, where Bullet's default product would give 0.12.
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar MeanRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

}  // namespace

struct BodyRec;

// A solid on a body has no object of its own and lives in the body's compound at childIndex. A
// trigger or a bodiless shape has its own object and keeps childIndex at -1. The object is
// declared after the shape it points to, so it is destroyed first.
struct ShapeRec {
  ShapeId id = 0;
  BodyRec* body = nullptr;
  ShapeSettings s;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // static and trigger shapes stand alone
  int childIndex = -1;                         // solid shapes of a body: index in its compound
  // Lets the static ChildPairFilter find the world whose rules apply.
  BulletWorld::Impl* world = nullptr;
};

// Sums the requests made since the last Step, kept apart by mode because Integrate scales each
// with a different mix of mass and time. The flag stays set even if later requests cancel the
// earlier ones, so the body still wakes.
struct PendingMotion {
  Vec3 force{0.f}, accel{0.f}, impulse{0.f}, deltaV{0.f};
  Vec3 torque{0.f}, angAccel{0.f}, angImpulse{0.f}, deltaW{0.f};
  bool any = false;
};

// Bullet's user pointer leads here, so the record must keep its address while the body is in the
// world. solids[i] matches compound child i, and AddShape and RemoveShape change both lists
// together.
struct BodyRec {
  BodyId id = 0;
  BodySettings settings;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rb;
  std::vector<ShapeRec*> solids;  // in compound child order
  std::vector<ShapeRec*> triggers;
  PendingMotion pending;
  std::optional<Pose> moveTarget;
  bool movedKinematically = false;
  // The velocity contact events report: taken before the solver alters it for a dynamic body, and
  // after the step for a kinematic body that was moved.
  Vec3 stepVelocity{0.f};

  bool dynamic() const { return !settings.isKinematic; }
};

// Pair filter for the broadphase and for Bullet's continuous sweeps.
struct PairFilter : btOverlapFilterCallback {
  BulletWorld::Impl* impl = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Member order matters. The world is built from pointers to the four members above it, and the
// records are declared after it, so they are destroyed first. The destructor therefore takes the
// objects out of the world while both sides still exist.
struct BulletWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;

  std::map<BodyId, std::unique_ptr<BodyRec>> bodies;
  std::map<ShapeId, std::unique_ptr<ShapeRec>> shapes;
  std::unordered_set<uint64_t> ignored;
  // Bit b of row a says whether layers a and b collide. SetLayerCollision writes both halves, so
  // the matrix stays symmetric.
  uint32_t layerMatrix[32];
  // Plain pointers, so RemoveShape and DestroyBody take an object off this list before destroying
  // it.
  std::vector<btCollisionObject*> pendingRefresh;
  // Starts at 1, which leaves 0 to mean no body in AddShape and ShapeBody.
  BodyId nextBody = 1;
  ShapeId nextShape = 1;

  struct Touching {
    uint64_t key;
    ShapeId a, b;
    bool trigger;
  };
  struct RawPoint {
    uint64_t key;
    ShapeId a, b;
    bool trigger;
    ContactPointData p;
  };
  std::vector<Touching> touching;  // sorted by key
  std::vector<Touching> nextTouching;
  std::vector<RawPoint> raw;
  std::vector<ContactEvent> events;
  std::vector<ContactPointData> points;

  Impl() {
    std::fill(std::begin(layerMatrix), std::end(layerMatrix), 0xFFFFFFFFu);
    // Set before any object is added, since Bullet consults the filter while it forms pairs and
    // the filter reads this pointer.
    filter.impl = this;
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(btVector3(0, kGravityY, 0));
    // Only awake objects move on their own; the rest get their boxes updated when placed.
    world.setForceUpdateAllAabbs(false);
    // Bullet's hooks for these are process-wide pointers; the functions installed hold no
    // state and read only their arguments, so every world may install the same ones.
    gCompoundChildShapePairCallback = &ChildPairFilter;
    gCalculateCombinedFrictionCallback = &MeanFriction;
    gCalculateCombinedRestitutionCallback = &MeanRestitution;
  }

  ~Impl() {
    for (auto& [id, s] : shapes) {
      if (s->object) world.removeCollisionObject(s->object.get());
    }
    for (auto& [id, b] : bodies) world.removeRigidBody(b->rb.get());
  }

  static bool ChildPairFilter(const btCollisionShape* s0, const btCollisionShape* s1) {
    auto* a = static_cast<const ShapeRec*>(s0->getUserPointer());
    auto* b = static_cast<const ShapeRec*>(s1->getUserPointer());
    // MakeShape's results carry a record once AddShape has set it; the compound carries none and
    // is let through here.
    if (!a || !b) return true;
    return a->world->ShapePairPasses(*a, *b);
  }

  bool LayersCollide(int a, int b) const {
    // A layer outside 0 to 31 passes against every layer here, whereas QueryPasses rejects it.
    if (a < 0 || a > 31 || b < 0 || b > 31) return true;
    return (layerMatrix[a] >> b) & 1u;
  }

  // Layers and ignored pairs bind triggers as well, but a trigger needs no dynamic partner. A
  // kinematic solid entering a static trigger passes, while two kinematic solids, or a kinematic
  // and a static one, do not.
  bool ShapePairPasses(const ShapeRec& a, const ShapeRec& b) const {
    if (a.body && a.body == b.body) return false;
    if (!a.body && !b.body) return false;  // two static shapes never meet
    if (!LayersCollide(a.s.layer, b.s.layer)) return false;
    if (ignored.count(PairKey(a.id, b.id))) return false;
    if (a.s.trigger || b.s.trigger) return true;
    return (a.body && a.body->dynamic()) || (b.body && b.body->dynamic());
  }

  // The shapes an object carries: a body's solids, or the one shape of a standalone object.
  static std::span<ShapeRec* const> ShapesOf(const btCollisionObject* o, ShapeRec*& single) {
    if (o->getUserIndex() == kBodyTag) {
      auto* b = static_cast<BodyRec*>(o->getUserPointer());
      return {b->solids.data(), b->solids.size()};
    }
    // The returned span points at the caller's variable, so that variable has to outlive the span.
    single = static_cast<ShapeRec*>(o->getUserPointer());
    return {&single, single ? size_t{1} : size_t{0}};
  }

  // One passing shape pair is enough to keep the object pair, so a pair that gets through can
  // still contain shape pairs that must not meet.
  bool ObjectsMayCollide(const btCollisionObject* o0, const btCollisionObject* o1) const {
    ShapeRec* s0 = nullptr;
    ShapeRec* s1 = nullptr;
    auto a = ShapesOf(o0, s0);
    auto b = ShapesOf(o1, s1);
    for (ShapeRec* x : a) {
      for (ShapeRec* y : b) {
        if (ShapePairPasses(*x, *y)) return true;
      }
    }
    return false;
  }

  // index is the compound child Bullet reports. A body that carries its one solid directly has no
  // child index, so a lone solid is returned for an index out of range; with several solids such
  // an index gives null.
  static ShapeRec* ShapeAt(const btCollisionObject* o, int index) {
    if (o->getUserIndex() == kShapeTag) return static_cast<ShapeRec*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyTag) return nullptr;
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (index >= 0 && index < static_cast<int>(b->solids.size())) return b->solids[static_cast<size_t>(index)];
    return b->solids.size() == 1 ? b->solids[0] : nullptr;
  }

  BodyRec* FindBody(BodyId id) const {
    auto it = bodies.find(id);
    return it == bodies.end() ? nullptr : it->second.get();
  }
  ShapeRec* FindShape(ShapeId id) const {
    auto it = shapes.find(id);
    return it == shapes.end() ? nullptr : it->second.get();
  }
  ShapeRec& Shape(ShapeId id) const {
    auto it = shapes.find(id);
    assert(it != shapes.end() && "unknown shape");
    return *it->second;
  }

  // The search keeps an object from being listed twice, as when SetLayerCollision reaches one body
  // through several of its solids.
  void QueueRefresh(btCollisionObject* o) {
    if (std::find(pendingRefresh.begin(), pendingRefresh.end(), o) == pendingRefresh.end()) pendingRefresh.push_back(o);
  }
  // A solid has no object, so a change to it concerns the rigid body of its owner.
  btCollisionObject* ObjectOf(ShapeRec& s) { return s.object ? s.object.get() : s.body->rb.get(); }

  // Filter decisions are kept with the broadphase pairs, so a change remakes them.
  void FlushRefresh() {
    for (btCollisionObject* o : pendingRefresh) world.refreshBroadphaseProxy(o);
    pendingRefresh.clear();
  }

  Pose ShapeWorldPose(const ShapeRec& s) const {
    return s.body ? ToZv(s.body->rb->getWorldTransform()) * s.s.pose : s.s.pose;
  }

  // Adds up the inertia of the solids about the body's origin, each with a share of the mass. The
  // lower bound on the result keeps it above zero, because Bullet reads a zero as an axis that
  // cannot turn.
  btVector3 ComputeInertia(const BodyRec& b) const {
    float mass = b.settings.mass;
    if (b.solids.empty()) {
      // A solid sphere has 2/5 of m times r squared: mass 2 gives 0.4 * 2 * 0.25 = 0.2.
      float i = 0.4f * mass * kShapelessInertiaRadius * kShapelessInertiaRadius;
      return {i, i, i};
    }
    float total = 0.f;
    for (auto* s : b.solids) total += s->s.desc.volume();
    glm::mat3 inertia(0.f);
    for (auto* s : b.solids) {
      // Mass is shared by volume: mass 8 over volumes 3 and 1 gives 6 and 2. With no volume at all
      // it is split evenly, which avoids a division by zero.
      float m = total > 0.f ? mass * s->s.desc.volume() / total : mass / static_cast<float>(b.solids.size());
      btVector3 local;
      s->shape->calculateLocalInertia(m, local);
      glm::mat3 r = glm::mat3_cast(s->s.pose.rotation);
      glm::mat3 d(0.f);
      d[0][0] = local.x(), d[1][1] = local.y(), d[2][2] = local.z();
      Vec3 o = s->s.pose.position;
      // Turns the shape's tensor into body axes, then shifts it to the body's origin. A mass of 2
      // placed 1 along x adds nothing about x and 2 about both y and z.
      inertia += r * d * glm::transpose(r) + m * (glm::dot(o, o) * glm::mat3(1.f) - glm::outerProduct(o, o));
    }
    // Bullet keeps a diagonal tensor; the off-diagonal terms of lopsided compounds are dropped.
    return {std::max(inertia[0][0], 1e-6f), std::max(inertia[1][1], 1e-6f), std::max(inertia[2][2], 1e-6f)};
  }

  void ApplyMassAndFlags(BodyRec& b) {
    btRigidBody& rb = *b.rb;
    const auto c = b.settings.constraints;
    namespace rc = RigidbodyConstraints;
    rb.setLinearFactor(btVector3((c & rc::FreezePositionX) ? 0 : 1, (c & rc::FreezePositionY) ? 0 : 1,
                                 (c & rc::FreezePositionZ) ? 0 : 1));
    rb.setAngularFactor(btVector3((c & rc::FreezeRotationX) ? 0 : 1, (c & rc::FreezeRotationY) ? 0 : 1,
                                  (c & rc::FreezeRotationZ) ? 0 : 1));
    if (b.settings.isKinematic) {
      // Bullet sets the static flag when the mass is zero, so the flags are corrected after this
      // call; in the other order the body would end up static.
      rb.setMassProps(0, btVector3(0, 0, 0));
      rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                           ~btCollisionObject::CF_STATIC_OBJECT);
      rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
      rb.setMassProps(b.settings.mass, ComputeInertia(b));
      rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
      // Undoes the kinematic state, which forbids sleep, but leaves a sleeping dynamic body asleep
      // when its settings change.
      if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
    }
    rb.updateInertiaTensor();
    if (b.settings.continuous && !b.settings.isKinematic) {
      // Stands in as the size of a body without solids, so the continuous thresholds below are
      // still defined.
      float smallest = 0.1f;
      if (!b.solids.empty()) {
        smallest = b.solids[0]->s.desc.minHalfSize();
        for (auto* s : b.solids) smallest = std::min(smallest, s->s.desc.minHalfSize());
      }
      rb.setCcdMotionThreshold(kCcdMotionShare * smallest);
      rb.setCcdSweptSphereRadius(kCcdSweptShare * smallest);
    } else {
      rb.setCcdMotionThreshold(0);
      rb.setCcdSweptSphereRadius(0);
    }
    // A rigid body has one friction and one bounciness, so the first solid's material speaks for
    // the whole body.
    PhysicMaterial m = b.solids.empty() ? PhysicMaterial{} : b.solids[0]->s.material;
    rb.setFriction(m.friction);
    rb.setRestitution(m.bounciness);
  }

  // Must follow each change to a body's solids. Moving a solid passes false, since that alone
  // alters no pair; a swap between compound and single shape still queues a refresh.
  void OnSolidsChanged(BodyRec& b, bool membershipChanged = true) {
    b.compound->recalculateLocalAabb();
    // Bullet sweeps only convex bodies for continuous detection, so a body made of one
    // centred shape carries that shape itself rather than a compound of one.
    btCollisionShape* wanted = b.compound.get();
    if (b.solids.size() == 1) {
      const Pose& p = b.solids[0]->s.pose;
      // The dot product with the identity is just w. Its absolute value is tested because q and -q
      // are the same rotation, so w = -1 counts as unrotated too.
      if (glm::length(p.position) < 1e-6f && std::abs(std::abs(glm::dot(p.rotation, Quat(1, 0, 0, 0))) - 1.f) < 1e-6f) {
        wanted = b.solids[0]->shape.get();
      }
    }
    bool swapped = b.rb->getCollisionShape() != wanted;
    if (swapped) b.rb->setCollisionShape(wanted);
    ApplyMassAndFlags(b);
    world.updateSingleAabb(b.rb.get());
    // Pair filters depend on the shapes, and pair algorithms on the shape type.
    if (membershipChanged || swapped) QueueRefresh(b.rb.get());
  }

  // Triggers are separate Bullet objects that do not follow the body by themselves, so they are
  // placed again whenever it moves.
  void PlaceTriggers(BodyRec& b) {
    btTransform t = b.rb->getWorldTransform();
    for (ShapeRec* s : b.triggers) {
      s->object->setWorldTransform(t * ToBt(s->s.pose));
      world.updateSingleAabb(s->object.get());
    }
  }

  // Turns the pending requests, gravity and drag into new velocities before Bullet solves. Pending
  // is cleared on every path, so a request acts for one step.
  void Integrate(BodyRec& b, float dt) {
    btRigidBody& rb = *b.rb;
    PendingMotion p = b.pending;
    b.pending = {};
    if (!rb.isActive()) {
      // A sleeping body with no request is left alone and gathers no gravity while it rests.
      if (!p.any) return;
      rb.activate(true);
    }
    float invMass = static_cast<float>(rb.getInvMass());
    Vec3 lf = ToZv(rb.getLinearFactor());
    Vec3 af = ToZv(rb.getAngularFactor());
    // With mass 2 and dt 0.02, a value of 10 adds 0.2 as acceleration, 0.1 as force, 5 as impulse
    // and 10 as velocity change.
    Vec3 dv = p.accel * dt + p.force * (invMass * dt) + p.impulse * invMass + p.deltaV;
    if (b.settings.useGravity) dv.y += kGravityY * dt;
    // The linear factor clears the velocity on frozen axes. Dividing by 1 + dt * drag cannot flip
    // the sign, however large the drag: speed 10 with drag 1 and dt 0.02 becomes about 9.8.
    Vec3 v = (ToZv(rb.getLinearVelocity()) + dv) * lf / (1.f + dt * b.settings.drag);
    // Torque and angular impulse go through the inverse inertia in world axes, while angular
    // acceleration and velocity change skip it.
    btVector3 angular = rb.getInvInertiaTensorWorld() * ToBt(p.torque * dt + p.angImpulse);
    Vec3 dw = ToZv(angular) + p.angAccel * dt + p.deltaW;
    Vec3 w = (ToZv(rb.getAngularVelocity()) + dw) * af / (1.f + dt * b.settings.angularDrag);
    rb.setLinearVelocity(ToBt(v));
    rb.setAngularVelocity(ToBt(w));
  }

  void CollectContacts() {
    raw.clear();
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        ShapeRec* s0 = ShapeAt(o0, pt.m_index0);
        ShapeRec* s1 = ShapeAt(o1, pt.m_index1);
        if (!s0 || !s1 || s0 == s1) continue;
        // One trigger makes it a trigger pair. Such a pair gets no solver impulse, so the distance
        // alone decides below.
        bool trigger = s0->s.trigger || s1->s.trigger;
        // The solver meets an approaching body before the surfaces touch, so a point it
        // pushed on counts as a contact of this step.
        bool touching = trigger ? pt.getDistance() <= 0.f
                                : pt.getDistance() <= kContactOffset || pt.getAppliedImpulse() > 0.f;
        if (!touching) continue;
        // Object pairs are admitted as a whole, so the two shapes behind this point are checked
        // again before it can be reported.
        if (!ShapePairPasses(*s0, *s1)) continue;
        RawPoint r;
        r.key = PairKey(s0->id, s1->id);
        r.a = std::min(s0->id, s1->id);
        r.b = std::max(s0->id, s1->id);
        r.trigger = trigger;
        Vec3 normal = ToZv(pt.m_normalWorldOnB);  // from o1 towards o0
        // Swapping the shapes into id order swaps the direction too, so the stored normal points
        // from shape b towards shape a.
        r.p.normal = s0->id == r.a ? normal : -normal;
        r.p.point = (ToZv(pt.getPositionWorldOnA()) + ToZv(pt.getPositionWorldOnB())) * 0.5f;
        r.p.separation = static_cast<float>(pt.getDistance());
        r.p.impulse = static_cast<float>(pt.getAppliedImpulse());
        raw.push_back(r);
      }
    }
    // Brings all points of a pair together, even from different manifolds, and the stable sort
    // keeps their order within the pair.
    std::stable_sort(raw.begin(), raw.end(), [](const RawPoint& x, const RawPoint& y) { return x.key < y.key; });

    events.clear();
    points.clear();
    nextTouching.clear();
    auto velocityOf = [this](ShapeId id) {
      const ShapeRec& s = Shape(id);
      return s.body ? s.body->stepVelocity : Vec3(0.f);
    };
    size_t prev = 0;
    auto emitExit = [&](const Touching& t) {
      events.push_back({ContactPhase::Exit, t.trigger, t.a, t.b, Vec3(0.f), 0, 0});
    };
    // Walks two lists sorted by key. With old pairs A, B, D and new points B, B, C it emits exit
    // A, stay B with two points, enter C, and exit D after the loop.
    for (size_t i = 0; i < raw.size();) {
      size_t end = i;
      while (end < raw.size() && raw[end].key == raw[i].key) ++end;
      const RawPoint& head = raw[i];
      while (prev < touching.size() && touching[prev].key < head.key) emitExit(touching[prev++]);
      bool wasTouching = prev < touching.size() && touching[prev].key == head.key;
      if (wasTouching) ++prev;
      ContactEvent e{wasTouching ? ContactPhase::Stay : ContactPhase::Enter, head.trigger, head.a, head.b,
                     velocityOf(head.b) - velocityOf(head.a), static_cast<uint32_t>(points.size()), 0};
      if (!head.trigger) {
        // The event's first index was taken from the size of points before this loop, so the
        // copies land exactly where it says. Trigger pairs store none and keep a count of zero.
        for (size_t k = i; k < end; ++k) points.push_back(raw[k].p);
        e.pointCount = static_cast<uint32_t>(end - i);
      }
      events.push_back(e);
      nextTouching.push_back({head.key, head.a, head.b, head.trigger});
      i = end;
    }
    while (prev < touching.size()) emitExit(touching[prev++]);
    // nextTouching was filled in key order, which the next walk needs; the swap also reuses both
    // buffers.
    touching.swap(nextTouching);
  }

  // Ends the contacts of a shape about to go, since the next CollectContacts would no longer find
  // it. Without an exits list the pairs are dropped silently.
  void DropContactsOf(ShapeId id, std::vector<ContactEvent>* exits) {
    auto it = std::remove_if(touching.begin(), touching.end(), [&](const Touching& t) {
      if (t.a != id && t.b != id) return false;
      if (exits) exits->push_back({ContactPhase::Exit, t.trigger, t.a, t.b, Vec3(0.f), 0, 0});
      return true;
    });
    touching.erase(it, touching.end());
  }
};

// An installed overlap callback replaces Bullet's own group and mask test, so the rules in
// ShapePairPasses decide alone.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  return impl->ObjectsMayCollide(static_cast<const btCollisionObject*>(p0->m_clientObject),
                                 static_cast<const btCollisionObject*>(p1->m_clientObject));
}

BulletWorld::BulletWorld() : impl_(std::make_unique<Impl>()) {}
BulletWorld::~BulletWorld() = default;

namespace {
BodySettings Sanitised(BodySettings s) {
  // Below this the solver loses precision; above zero so a dynamic body stays dynamic.
  constexpr float kMinMass = 1e-4f;
  s.mass = std::max(s.mass, kMinMass);
  s.drag = std::max(s.drag, 0.f);
  s.angularDrag = std::max(s.angularDrag, 0.f);
  return s;
}
}  // namespace

// A new body has an empty compound; solids come later through AddShape, which recomputes the
// inertia.
BodyId BulletWorld::CreateBody(const Pose& pose, const BodySettings& settings) {
  auto b = std::make_unique<BodyRec>();
  b->id = impl_->nextBody++;
  b->settings = Sanitised(settings);
  b->compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(b->settings.mass, nullptr, b->compound.get());
  b->rb = std::make_unique<btRigidBody>(info);
  b->rb->setWorldTransform(ToBt(pose));
  b->rb->setInterpolationWorldTransform(ToBt(pose));
  b->rb->setFlags(b->rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);  // gravity is applied with the forces
  b->rb->setGravity(btVector3(0, 0, 0));
  b->rb->setSleepingThresholds(kSleepLinearSpeed, kSleepAngularSpeed);
  b->rb->setUserPointer(b.get());
  b->rb->setUserIndex(kBodyTag);
  // Sets the kinematic flag and mass before the body is added, because addRigidBody reads them.
  impl_->ApplyMassAndFlags(*b);
  impl_->world.addRigidBody(b->rb.get());
  BodyId id = b->id;
  impl_->bodies.emplace(id, std::move(b));
  return id;
}

// Shapes go first, because each RemoveShape still needs the body record and reports its own exits.
void BulletWorld::DestroyBody(BodyId id, std::vector<ContactEvent>* exits) {
  ZV_BODY(b, id);
  while (!b.triggers.empty()) RemoveShape(b.triggers.back()->id, exits);
  while (!b.solids.empty()) RemoveShape(b.solids.back()->id, exits);
  // Removing the solids queued the body for a refresh, so this has to come after those calls.
  std::erase(impl_->pendingRefresh, static_cast<btCollisionObject*>(b.rb.get()));
  impl_->world.removeRigidBody(b.rb.get());
  impl_->bodies.erase(id);
}

void BulletWorld::SetBodySettings(BodyId id, const BodySettings& settings) {
  ZV_BODY(b, id);
  BodySettings old = b.settings;
  b.settings = Sanitised(settings);
  if (old.isKinematic != b.settings.isKinematic) {
    // Bullet sorts bodies into static, kinematic and dynamic when they are added.
    impl_->world.removeRigidBody(b.rb.get());
    // Forces, target and velocity from the old mode are discarded so they cannot act in the new
    // one.
    b.pending = {};
    b.moveTarget.reset();
    b.rb->setLinearVelocity(btVector3(0, 0, 0));
    b.rb->setAngularVelocity(btVector3(0, 0, 0));
    b.rb->setInterpolationWorldTransform(b.rb->getWorldTransform());
    impl_->ApplyMassAndFlags(b);
    impl_->world.addRigidBody(b.rb.get());
    if (!b.settings.isKinematic) b.rb->activate(true);
  } else {
    impl_->ApplyMassAndFlags(b);
  }
  // A sleeping body receives no gravity from Integrate, so it has to be woken for the change to
  // show.
  if (!old.useGravity && b.settings.useGravity) b.rb->activate(true);
}

const BodySettings& BulletWorld::bodySettings(BodyId id) const {
  // Static, so that the reference returned for a stale id remains valid after the call.
  static const BodySettings kNone;
  ZV_BODY(b, id, kNone);
  return b.settings;
}

Pose BulletWorld::BodyPose(BodyId id) const {
  ZV_BODY(b, id, Pose{});
  return ToZv(b.rb->getWorldTransform());
}

void BulletWorld::Teleport(BodyId id, const Pose& pose) {
  ZV_BODY(b, id);
  btTransform t = ToBt(pose);
  b.rb->setWorldTransform(t);
  // Bullet derives a kinematic body's velocity from the gap between this transform and the current
  // one. Setting both makes a teleport carry no velocity, while a move in Step leaves the gap
  // open.
  b.rb->setInterpolationWorldTransform(t);
  b.moveTarget.reset();
  if (b.dynamic()) b.rb->activate(true);
  impl_->world.updateSingleAabb(b.rb.get());
  impl_->PlaceTriggers(b);
}

void BulletWorld::MoveTo(BodyId id, const Pose& pose) {
  ZV_BODY(b, id);
  if (b.dynamic()) {
    Teleport(id, pose);
  } else {
    // Waits for the next Step; a second call before then replaces the first target.
    b.moveTarget = pose;
  }
}

Vec3 BulletWorld::Velocity(BodyId id) const {
  ZV_BODY(b, id, Vec3{0.f});
  return ToZv(b.rb->getLinearVelocity());
}

void BulletWorld::SetVelocity(BodyId id, const Vec3& v) {
  ZV_BODY(b, id);
  if (!b.dynamic()) return;
  b.rb->setLinearVelocity(ToBt(v));
  // A zero velocity does not wake a sleeping body, so clearing motion leaves it at rest.
  if (glm::dot(v, v) > 0.f) b.rb->activate(true);
}

Vec3 BulletWorld::AngularVelocity(BodyId id) const {
  ZV_BODY(b, id, Vec3{0.f});
  return ToZv(b.rb->getAngularVelocity());
}

void BulletWorld::SetAngularVelocity(BodyId id, const Vec3& w) {
  ZV_BODY(b, id);
  if (!b.dynamic()) return;
  b.rb->setAngularVelocity(ToBt(w));
  if (glm::dot(w, w) > 0.f) b.rb->activate(true);
}

Vec3 BulletWorld::PointVelocity(BodyId id, const Vec3& worldPoint) const {
  ZV_BODY(b, id, Vec3{0.f});
  const btRigidBody& rb = *b.rb;
  // Adds the spin's share at the offset: angular velocity (0, 0, 2) at (1, 0, 0) from the centre
  // adds (0, 2, 0).
  return ToZv(rb.getVelocityInLocalPoint(ToBt(worldPoint) - rb.getCenterOfMassPosition()));
}

// Nothing moves until Step, when Integrate spends the sums and wakes the body if needed. A zero
// vector is dropped so that it does not wake a sleeper.
void BulletWorld::AddForce(BodyId id, const Vec3& f, ForceMode mode) {
  ZV_BODY(b, id);
  if (!b.dynamic() || glm::dot(f, f) == 0.f) return;
  auto& p = b.pending;
  switch (mode) {
    case ForceMode::Force: p.force += f; break;
    case ForceMode::Acceleration: p.accel += f; break;
    case ForceMode::Impulse: p.impulse += f; break;
    case ForceMode::VelocityChange: p.deltaV += f; break;
  }
  p.any = true;
}

void BulletWorld::AddTorque(BodyId id, const Vec3& t, ForceMode mode) {
  ZV_BODY(b, id);
  if (!b.dynamic() || glm::dot(t, t) == 0.f) return;
  auto& p = b.pending;
  switch (mode) {
    case ForceMode::Force: p.torque += t; break;
    case ForceMode::Acceleration: p.angAccel += t; break;
    case ForceMode::Impulse: p.angImpulse += t; break;
    case ForceMode::VelocityChange: p.deltaW += t; break;
  }
  p.any = true;
}

void BulletWorld::AddForceAtPosition(BodyId id, const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
  ZV_BODY(b, id);
  AddForce(id, f, mode);
  // The centre of mass is the body's own origin, even when its solids sit off centre.
  Vec3 com = ToZv(b.rb->getCenterOfMassPosition());
  AddTorque(id, glm::cross(worldPoint - com, f), mode);
}

void BulletWorld::AddExplosionForce(BodyId id, float force, const Vec3& center, float radius, float upwardsModifier,
                                    ForceMode mode) {
  ZV_BODY(b, id);
  if (!b.dynamic()) return;
  Vec3 closest = ClosestPointOnBody(id, center);
  float distance = glm::length(closest - center);
  if (radius > 0.f && distance > radius) return;
  // Falls off linearly to zero at the radius: distance 2 of 5 leaves 0.6 of the force. A radius of
  // zero or less means full force at any distance.
  float falloff = radius > 0.f ? 1.f - distance / radius : 1.f;
  // The blast pushes from a centre lowered by the modifier, which lifts what it throws.
  Vec3 from = center - Vec3(0.f, upwardsModifier, 0.f);
  Vec3 dir = closest - from;
  // When the blast origin coincides with the closest point there is no direction to normalise, so
  // the centre of mass is tried next, and then straight up.
  if (glm::dot(dir, dir) < 1e-12f) dir = ToZv(b.rb->getCenterOfMassPosition()) - from;
  if (glm::dot(dir, dir) < 1e-12f) dir = vec3::up;
  AddForceAtPosition(id, glm::normalize(dir) * (force * falloff), closest, mode);
}

Vec3 BulletWorld::ClosestPointOnBody(BodyId id, const Vec3& p) const {
  ZV_BODY(b, id, p);
  // Without solids the centre of mass stands in; triggers are not considered.
  if (b.solids.empty()) return ToZv(b.rb->getCenterOfMassPosition());
  Vec3 best{0.f};
  // A negative value means no candidate yet; squared distances cannot be negative.
  float bestDist = -1.f;
  for (ShapeRec* s : b.solids) {
    Vec3 c = ClosestPoint(s->s.desc, impl_->ShapeWorldPose(*s), p);
    float d = glm::dot(c - p, c - p);
    if (bestDist < 0.f || d < bestDist) best = c, bestDist = d;
  }
  return best;
}

void BulletWorld::Sleep(BodyId id) {
  ZV_BODY(b, id);
  if (!b.dynamic()) return;
  // A leftover request would make Integrate wake the body again on the next Step.
  b.pending = {};
  b.rb->setLinearVelocity(btVector3(0, 0, 0));
  b.rb->setAngularVelocity(btVector3(0, 0, 0));
  b.rb->setActivationState(ISLAND_SLEEPING);
}

void BulletWorld::WakeUp(BodyId id) {
  ZV_BODY(b, id);
  if (b.dynamic()) b.rb->activate(true);
}

bool BulletWorld::IsSleeping(BodyId id) const {
  ZV_BODY(b, id, false);
  return b.rb->getActivationState() == ISLAND_SLEEPING;
}

// A kinematic body counts as moving only if the last Step carried out a MoveTo for it.
bool BulletWorld::IsMoving(BodyId id) const {
  ZV_BODY(b, id, false);
  return b.dynamic() ? b.rb->isActive() : b.movedKinematically;
}

// Body 0 makes a static shape whose pose is in world space; otherwise the pose is relative to the
// body. A trigger gets its own object even on a body, and a solid joins the compound.
ShapeId BulletWorld::AddShape(BodyId body, const ShapeSettings& settings) {
  auto s = std::make_unique<ShapeRec>();
  ShapeRec& rec = *s;
  rec.id = impl_->nextShape++;
  rec.s = settings;
  rec.world = impl_.get();
  rec.shape = MakeShape(settings.desc);
  rec.shape->setUserPointer(&rec);
  BodyRec* b = body ? impl_->FindBody(body) : nullptr;
  // Refused before anything is attached, so the new record is simply dropped.
  ZV_CHECK(!body || b, "physics", Stale("body", body, __func__), 0);
  rec.body = b;
  if (!b || settings.trigger) {
    rec.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *rec.object;
    o.setCollisionShape(rec.shape.get());
    o.setUserPointer(&rec);
    o.setUserIndex(kShapeTag);
    o.setFriction(settings.material.friction);
    o.setRestitution(settings.material.bounciness);
    int flags = settings.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (b) {
      // Rides on its body; always awake so a resting body still feels its trigger.
      o.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      o.forceActivationState(DISABLE_DEACTIVATION);
      o.setWorldTransform(b->rb->getWorldTransform() * ToBt(settings.pose));
      b->triggers.push_back(&rec);
    } else {
      o.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
      o.setWorldTransform(ToBt(settings.pose));
      o.forceActivationState(ISLAND_SLEEPING);
    }
    // Adding the object builds its box and may consult the pair filter, so its transform, tag,
    // user pointer and body link have to be set by now.
    impl_->world.addCollisionObject(&o);
  } else {
    // Read before the push, so it equals the slot the child takes in the compound.
    rec.childIndex = static_cast<int>(b->solids.size());
    b->compound->addChildShape(ToBt(settings.pose), rec.shape.get());
    b->solids.push_back(&rec);
    impl_->OnSolidsChanged(*b);
    if (b->dynamic()) b->rb->activate(true);
  }
  ShapeId id = rec.id;
  // Moving the unique_ptr leaves the record where it is, so the pointers already given to Bullet
  // and the body hold.
  impl_->shapes.emplace(id, std::move(s));
  return id;
}

// Erasing the record comes last, because s refers to it and Bullet may still use its shape until
// the steps before have detached it.
void BulletWorld::RemoveShape(ShapeId id, std::vector<ContactEvent>* exits) {
  ZV_SHAPE(s, id);
  impl_->DropContactsOf(id, exits);
  if (s.object) {
    std::erase(impl_->pendingRefresh, s.object.get());
    impl_->world.removeCollisionObject(s.object.get());
    if (s.body) std::erase(s.body->triggers, &s);
  } else {
    BodyRec& b = *s.body;
    size_t idx = static_cast<size_t>(s.childIndex);
    b.compound->removeChildShapeByIndex(s.childIndex);  // moves the last child into the gap
    // Repeats the compound's move: removing child 1 of 4 puts child 3 in slot 1. For the last
    // child this is a harmless self-assignment.
    b.solids[idx] = b.solids.back();
    b.solids[idx]->childIndex = static_cast<int>(idx);
    b.solids.pop_back();
    // Also swaps the rigid body off the removed shape if it was carrying that shape directly.
    impl_->OnSolidsChanged(b);
  }
  for (auto it = impl_->ignored.begin(); it != impl_->ignored.end();) {
    if ((*it >> 32) == id || (*it & 0xFFFFFFFFu) == id) {
      it = impl_->ignored.erase(it);
    } else {
      ++it;
    }
  }
  impl_->shapes.erase(id);
}

void BulletWorld::SetShapePose(ShapeId id, const Pose& pose) {
  ZV_SHAPE(s, id);
  s.s.pose = pose;
  if (!s.body) {
    s.object->setWorldTransform(ToBt(pose));
    // A static object is not awake, so Bullet would not update its box in the step.
    impl_->world.updateSingleAabb(s.object.get());
  } else if (s.object) {
    impl_->PlaceTriggers(*s.body);
  } else {
    s.body->compound->updateChildTransform(s.childIndex, ToBt(pose), true);
    // The set of solids is unchanged, but moving a lone solid off centre can switch the body to
    // its compound.
    impl_->OnSolidsChanged(*s.body, false);
  }
}

void BulletWorld::SetShapeLayer(ShapeId id, int layer) {
  ZV_SHAPE(s, id);
  if (s.s.layer == layer) return;
  s.s.layer = layer;
  impl_->QueueRefresh(impl_->ObjectOf(s));
}

const ShapeSettings& BulletWorld::shapeSettings(ShapeId id) const {
  static const ShapeSettings kNone;
  ZV_SHAPE(s, id, kNone);
  return s.s;
}
BodyId BulletWorld::ShapeBody(ShapeId id) const {
  ZV_SHAPE(s, id, 0);
  return s.body ? s.body->id : 0;
}
Pose BulletWorld::ShapeWorldPose(ShapeId id) const {
  ZV_SHAPE(s, id, Pose{});
  return impl_->ShapeWorldPose(s);
}
Bounds BulletWorld::ShapeBounds(ShapeId id) const {
  ZV_SHAPE(s, id, Bounds{});
  return WorldBounds(s.s.desc, impl_->ShapeWorldPose(s));
}
bool BulletWorld::HasShape(ShapeId id) const { return impl_->shapes.count(id) != 0; }

// Equal or unknown ids are passed over quietly. Both objects are refreshed only when the stored
// set really changed, so repeated calls cost no pair rebuild.
void BulletWorld::SetIgnore(ShapeId a, ShapeId b, bool ignore) {
  if (a == b || !HasShape(a) || !HasShape(b)) return;
  uint64_t key = PairKey(a, b);
  bool changed = ignore ? impl_->ignored.insert(key).second : impl_->ignored.erase(key) > 0;
  if (!changed) return;
  impl_->QueueRefresh(impl_->ObjectOf(impl_->Shape(a)));
  impl_->QueueRefresh(impl_->ObjectOf(impl_->Shape(b)));
}

bool BulletWorld::IsIgnored(ShapeId a, ShapeId b) const { return impl_->ignored.count(PairKey(a, b)) != 0; }

void BulletWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  uint32_t before = impl_->layerMatrix[a];
  auto set = [&](int row, int col) {
    if (collide) {
      impl_->layerMatrix[row] |= 1u << col;
    } else {
      impl_->layerMatrix[row] &= ~(1u << col);
    }
  };
  set(a, b);
  set(b, a);
  // Both rows change together, so an unchanged row a means nothing changed and no refresh is
  // needed.
  if (before == impl_->layerMatrix[a]) return;
  for (auto& [id, s] : impl_->shapes) {
    if (s->s.layer == a || s->s.layer == b) impl_->QueueRefresh(impl_->ObjectOf(*s));
  }
}

bool BulletWorld::LayersCollide(int a, int b) const { return impl_->LayersCollide(a, b); }

// Advances the world once. Refreshes come first so Bullet pairs objects under the current rules,
// and contacts come last because they read the solver's impulses.
void BulletWorld::Step(float dt) {
  Impl& w = *impl_;
  w.FlushRefresh();
  for (auto& [id, b] : w.bodies) {
    b->movedKinematically = false;
    if (b->dynamic()) {
      w.Integrate(*b, dt);
    } else if (b->moveTarget) {
      // Bullet takes the kinematic velocity from the move, so pushed bodies get it too.
      b->rb->setWorldTransform(ToBt(*b->moveTarget));
      b->moveTarget.reset();
      b->movedKinematically = true;
    }
    // Taken after Integrate but before the solver, so an event reports the speed of approach, not
    // what is left after the impact.
    b->stepVelocity = ToZv(b->rb->getLinearVelocity());
    if (!b->triggers.empty()) w.PlaceTriggers(*b);
  }
  // Zero substeps makes Bullet take one step of exactly dt, with no time carried over to the next
  // call.
  w.world.stepSimulation(dt, 0, dt);
  for (auto& [id, b] : w.bodies) {
    // Bullet works out a kinematic velocity during the step, so it can only be read now.
    if (b->movedKinematically) b->stepVelocity = ToZv(b->rb->getLinearVelocity());
    // Follows the motion of this step, so trigger poses match their bodies for queries made
    // afterwards.
    if (!b->triggers.empty() && (b->rb->isActive() || b->movedKinematically)) w.PlaceTriggers(*b);
  }
  w.CollectContacts();
}

const std::vector<ContactEvent>& BulletWorld::events() const { return impl_->events; }

// The span points into storage that the next Step clears and refills, so copy the points to keep
// them longer.
std::span<const ContactPointData> BulletWorld::points(const ContactEvent& e) const {
  if (e.pointCount == 0) return {};
  return {impl_->points.data() + e.firstPoint, e.pointCount};
}

namespace {
// Layer 3 passes when bit 3 of the mask is set; the range test comes first because a shift by a
// layer outside 0 to 31 would be undefined.
bool QueryPasses(const ShapeRec& s, uint32_t layerMask, QueryTriggers triggers) {
  if (s.s.trigger && triggers == QueryTriggers::Ignore) return false;
  return s.s.layer >= 0 && s.s.layer < 32 && ((layerMask >> s.s.layer) & 1u);
}

struct RayCallback : btCollisionWorld::RayResultCallback {
  uint32_t mask;
  QueryTriggers triggers;
  ShapeRec* hit = nullptr;
  btVector3 normal;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound Bullet puts the child index in this field, which ShapeAt turns into the solid
    // that was hit.
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ShapeRec* s = BulletWorld::Impl::ShapeAt(r.m_collisionObject, index);
    // Returning the unchanged fraction lets the ray pass through a filtered shape without being
    // shortened.
    if (!s || !QueryPasses(*s, mask, triggers)) return m_closestHitFraction;
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hit = s;
    // A local normal only needs the object's rotation; its position does not affect a direction.
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct AabbCollector : btBroadphaseAabbCallback {
  std::vector<const btCollisionObject*> found;
  bool process(const btBroadphaseProxy* proxy) override {
    found.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};
}  // namespace

std::optional<RayHit> BulletWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                           uint32_t layerMask, QueryTriggers triggers) const {
  float len = glm::length(direction);
  // Written as a negated comparison so that a NaN distance is refused as well.
  if (len < 1e-9f || !(maxDistance > 0.f)) return std::nullopt;
  float dist = std::min(maxDistance, kMaxRayLength);
  Vec3 dir = direction / len;
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
  RayCallback cb;
  cb.mask = layerMask;
  cb.triggers = triggers;
  impl_->world.rayTest(from, to, cb);
  if (!cb.hit) return std::nullopt;
  RayHit hit;
  hit.shape = cb.hit->id;
  // The fraction is measured along the clamped ray: 0.25 of a 20 unit ray is 5. The length of
  // direction plays no part, as it was divided out.
  hit.distance = static_cast<float>(cb.m_closestHitFraction) * dist;
  hit.point = origin + dir * hit.distance;
  hit.normal = Normalized(ToZv(cb.normal));
  return hit;
}

std::vector<ShapeId> BulletWorld::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                QueryTriggers triggers) const {
  std::vector<ShapeId> out;
  if (radius < 0.f) return out;
  AabbCollector cb;
  // The box around the sphere only gathers candidates; corners of the box reach beyond the sphere,
  // so each shape is measured below.
  impl_->broadphase.aabbTest(ToBt(center - Vec3(radius)), ToBt(center + Vec3(radius)), cb);
  float r2 = radius * radius;
  for (const btCollisionObject* o : cb.found) {
    ShapeRec* single = nullptr;
    for (ShapeRec* s : Impl::ShapesOf(o, single)) {
      if (!QueryPasses(*s, layerMask, triggers)) continue;
      Vec3 c = ClosestPoint(s->s.desc, impl_->ShapeWorldPose(*s), center);
      // A shape that just touches the sphere counts, and a radius of zero tests a single point.
      if (glm::dot(c - center, c - center) <= r2) out.push_back(s->id);
    }
  }
  // Returns ids in ascending order without repeats, whatever order the broadphase found them in.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

size_t BulletWorld::bodyCount() const { return impl_->bodies.size(); }
size_t BulletWorld::shapeCount() const { return impl_->shapes.size(); }

}  // namespace zv::physics
