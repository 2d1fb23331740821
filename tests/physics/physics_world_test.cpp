/*
 * Exercises the physics layer through the public component interface: tests build small scenes,
 * advance an App in fixed frames and compare transforms, velocities and received callbacks with
 * values worked out by hand. The fixture supplies the app, a floor and dynamic balls, while a
 * recording component keeps every callback in arrival order so tests can count events and inspect
 * the first and last. Most scenarios place objects, run frames, then assert. Queries, bounds and
 * ignore settings are also checked without stepping, so they must reflect changes at once.
 */
#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/physics/constant_force.h"

namespace zv {
namespace {

// At this step 50 frames make one simulated second, which the expected speeds and distances below
// rely on.
constexpr double kDt = 0.02;  // one fixed step per frame

// One received callback. Trigger entries leave contacts empty, since a trigger callback passes
// only the other collider.
struct Heard {
  std::string what;  // "enter", "stay", "exit", "tenter", ...
  std::string other;
  std::vector<ContactPoint> contacts;
  // Read from the transform while the callback runs, so a test can tell whether the pose had
  // already been written back by then.
  Vec3 ownPosition{0.f};
};

// Writes down every physics callback its object receives.
class Recorder : public Component {
 public:
  std::vector<Heard> heard;
  // Matches the whole string, so counting "enter" does not pick up "tenter".
  int count(const std::string& what) const {
    int n = 0;
    for (const auto& h : heard) n += h.what == what;
    return n;
  }
  void OnCollisionEnter(const Collision& c) override { Note("enter", c); }
  void OnCollisionStay(const Collision& c) override { Note("stay", c); }
  void OnCollisionExit(const Collision& c) override { Note("exit", c); }
  void OnTriggerEnter(Collider& o) override { heard.push_back({"tenter", o.gameObject().name(), {}, Pos()}); }
  void OnTriggerStay(Collider& o) override { heard.push_back({"tstay", o.gameObject().name(), {}, Pos()}); }
  void OnTriggerExit(Collider& o) override { heard.push_back({"texit", o.gameObject().name(), {}, Pos()}); }

 private:
  Vec3 Pos() const { return transform().position(); }
  void Note(const char* what, const Collision& c) { heard.push_back({what, c.gameObject->name(), c.contacts, Pos()}); }
};

class PhysicsWorldTest : public ::testing::Test {
 protected:
  Scene& scene() { return app.scene(); }
  PhysicsWorld& physics() { return scene().System<PhysicsWorld>(); }
  // The centre lies half the thickness below zero, which puts the top surface at y = 0. A resting
  // ball therefore has its centre at its radius. There is no Rigidbody, so the floor does not add
  // to bodyCount().
  GameObject* Floor() {
    GameObject* f = scene().CreateObject("Floor");
    f->transform().SetPosition({0, -0.5f, 0});
    f->AddComponent<BoxCollider>()->SetSize({100, 1, 100});
    return f;
  }
  GameObject* Ball(const std::string& name, const Vec3& at, float radius = 0.5f) {
    GameObject* b = scene().CreateObject(name);
    b->transform().SetPosition(at);
    b->AddComponent<Rigidbody>();
    b->AddComponent<SphereCollider>()->SetRadius(radius);
    return b;
  }
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) app.Step(kDt);
  }

  // GoogleTest builds a new fixture for each test, so scenes, ignore settings and bodies do not
  // carry over.
  App app;
};

TEST_F(PhysicsWorldTest, BodiesWriteTheirPoseBackAndFollowGameMoves) {
  GameObject* ball = Ball("Ball", {0, 100, 0});
  Run(50);
  auto* rb = ball->GetComponent<Rigidbody>();
  EXPECT_NEAR(rb->velocity().y, -9.81f, 1e-2f);
  EXPECT_EQ(ball->transform().position(), rb->position());
  // One second of free fall covers about 5 m, so the ball should be near y = 95.
  EXPECT_LT(ball->transform().position().y, 96.f);

  // Game code places it; the body jumps there and keeps falling from it.
  ball->transform().SetPosition({5, 50, 0});
  // The ball keeps its speed of roughly 10 m/s through the move, so one 0.02 s frame drops it
  // about 0.2 m, to around 49.8.
  Run(1);
  EXPECT_NEAR(ball->transform().position().x, 5.f, 1e-4f);
  EXPECT_LT(ball->transform().position().y, 50.f);
  EXPECT_GT(ball->transform().position().y, 49.f);
}

TEST_F(PhysicsWorldTest, ChildColliderBelongsToTheParentBody) {
  Floor();
  GameObject* body = scene().CreateObject("Body");
  body->transform().SetPosition({0, 3, 0});
  auto* rb = body->AddComponent<Rigidbody>();
  // Keeps the foot straight below the body. If the body could tip, the heights expected below
  // would no longer follow from the leg length.
  rb->SetFreezeRotation(true);
  GameObject* foot = scene().CreateObject("Foot", body);
  foot->transform().SetLocalPosition({0, -1, 0});
  auto* footCollider = foot->AddComponent<SphereCollider>();
  footCollider->SetRadius(0.25f);
  Run(100);
  EXPECT_EQ(footCollider->attachedRigidbody(), rb);
  // The child's collider joined its parent's body instead of making a second one.
  EXPECT_EQ(physics().bodyCount(), 1u);
  // The foot rests on the floor, one metre below the body.
  EXPECT_NEAR(body->transform().position().y, 1.25f, 0.03f);
  EXPECT_NEAR(foot->transform().position().y, 0.25f, 0.03f);

  // Moving the child relative to the body moves its shape: a shorter leg lowers the body.
  foot->transform().SetLocalPosition({0, -0.5f, 0});
  // The foot's centre rests at its radius, 0.25, so a 0.5 m leg puts the body at 0.75.
  Run(60);
  EXPECT_NEAR(body->transform().position().y, 0.75f, 0.03f);
}

TEST_F(PhysicsWorldTest, ContactsReachComponentsOnBothObjectsAfterTheStep) {
  GameObject* floor = Floor();
  auto* floorEar = floor->AddComponent<Recorder>();
  GameObject* ball = Ball("Ball", {0, 1.5f, 0});
  auto* ballEar = ball->AddComponent<Recorder>();
  auto* rb = ball->GetComponent<Rigidbody>();
  Run(60);
  // These assertions stop the test when nothing was heard, because front() on an empty list below
  // would be undefined.
  ASSERT_EQ(ballEar->count("enter"), 1);
  ASSERT_EQ(floorEar->count("enter"), 1);
  EXPECT_EQ(ballEar->count("exit"), 0);
  // The 1 m gap takes about 23 frames to fall, which leaves roughly 37 of the 60 for stay
  // callbacks.
  EXPECT_GT(ballEar->count("stay"), 30);
  const Heard& ballEnter = ballEar->heard.front();
  EXPECT_EQ(ballEnter.what, "enter");
  EXPECT_EQ(ballEnter.other, "Floor");
  ASSERT_FALSE(ballEnter.contacts.empty());
  EXPECT_NEAR(ballEnter.contacts[0].normal.y, 1.f, 1e-3f) << "normal points towards the receiver";
  EXPECT_EQ(ballEnter.contacts[0].thisCollider, ball->GetComponent<Collider>());
  const Heard& floorEnter = floorEar->heard.front();
  EXPECT_EQ(floorEnter.other, "Ball");
  ASSERT_FALSE(floorEnter.contacts.empty());
  EXPECT_NEAR(floorEnter.contacts[0].normal.y, -1.f, 1e-3f);
  // Delivery comes after the write-back: the ball's transform already shows the step.
  EXPECT_LT(ballEnter.ownPosition.y, 0.6f);
  EXPECT_NEAR(rb->position().y, 0.5f, 0.02f);
}

TEST_F(PhysicsWorldTest, SwitchedOffComponentsStillHearContactsButInactiveObjectsDoNot) {
  Floor();
  GameObject* ball = Ball("Ball", {0, 1.5f, 0});
  auto* off = ball->AddComponent<Recorder>();
  off->SetEnabled(false);
  GameObject* other = Ball("Other", {5, 1.5f, 0});
  GameObject* holder = scene().CreateObject("Holder");
  // The parent link lets the test make the ball inactive through its holder, without touching the
  // ball itself.
  other->transform().SetParent(&holder->transform());
  auto* asleep = other->AddComponent<Recorder>();
  Run(60);
  EXPECT_EQ(off->count("enter"), 1) << "a disabled behaviour still hears its object land";
  holder->SetActive(false);
  // Taken after the switch-off, so anything recorded during SetActive is not held against the
  // frames that follow.
  const size_t before = asleep->heard.size();
  Run(10);
  EXPECT_EQ(asleep->heard.size(), before) << "nothing reaches an inactive object";
}

TEST_F(PhysicsWorldTest, TriggersFireEnterStayExitOnceEachOnBothSides) {
  GameObject* zone = scene().CreateObject("Zone");
  auto* box = zone->AddComponent<BoxCollider>();
  box->SetSize({2, 2, 2});
  box->SetIsTrigger(true);
  auto* zoneEar = zone->AddComponent<Recorder>();
  // The visitor's collider sits on a child: the body's object hears it too.
  GameObject* visitor = scene().CreateObject("Visitor");
  visitor->transform().SetPosition({-4, 0, 0});
  auto* rb = visitor->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  auto* visitorEar = visitor->AddComponent<Recorder>();
  GameObject* shell = scene().CreateObject("Shell", visitor);
  shell->AddComponent<SphereCollider>()->SetRadius(0.25f);
  auto* shellEar = shell->AddComponent<Recorder>();
  // At 5 m/s the shell moves 0.1 m per frame. It overlaps the zone from x = -1.25 to 1.25, about
  // 25 frames, and 100 frames carry it from -4 to 6, well clear of the far side.
  rb->SetVelocity({5, 0, 0});
  Run(100);
  // The three listeners are the trigger's object, the object with the body, and the child that
  // owns the collider.
  for (Recorder* ear : {zoneEar, visitorEar, shellEar}) {
    EXPECT_EQ(ear->count("tenter"), 1);
    EXPECT_EQ(ear->count("texit"), 1);
    EXPECT_GT(ear->count("tstay"), 15);
    EXPECT_EQ(ear->count("enter"), 0) << "a trigger is no contact";
    EXPECT_EQ(ear->heard.front().what, "tenter");
    EXPECT_EQ(ear->heard.back().what, "texit");
  }
  // The zone is told about the object that owns the collider, not the one that owns the body.
  EXPECT_EQ(zoneEar->heard.front().other, "Shell");
  EXPECT_EQ(visitorEar->heard.front().other, "Zone");
  EXPECT_NEAR(rb->velocity().x, 5.f, 1e-4f);
}

TEST_F(PhysicsWorldTest, DisablingOrRemovingAColliderEndsItsContacts) {
  GameObject* floor = Floor();
  auto* floorEar = floor->AddComponent<Recorder>();
  GameObject* ball = Ball("Ball", {0, 0.5f, 0});
  Run(5);
  ASSERT_EQ(floorEar->count("enter"), 1);
  auto* collider = ball->GetComponent<SphereCollider>();
  collider->SetEnabled(false);
  // Checked before any further frame, so the exit must be delivered inside SetEnabled. The next
  // frame must not send it a second time.
  EXPECT_EQ(floorEar->count("exit"), 1) << "the exit comes at once";
  Run(1);
  EXPECT_EQ(floorEar->count("exit"), 1);
  // With its collider off nothing held the ball during that frame, so its height and speed are
  // reset before contact is expected again.
  ball->transform().SetPosition({0, 0.5f, 0});
  ball->GetComponent<Rigidbody>()->SetVelocity(vec3::zero);
  collider->SetEnabled(true);
  Run(3);
  EXPECT_EQ(floorEar->count("enter"), 2);

  scene().Destroy(ball);
  Run(2);
  EXPECT_EQ(floorEar->count("exit"), 2);
  EXPECT_EQ(physics().bodyCount(), 0u);
  // The remaining shape is the floor's.
  EXPECT_EQ(physics().shapeCount(), 1u);
}

// Destroys its own object and switches another collider off from inside a callback.
class Wrecker : public Component {
 public:
  Collider* victim = nullptr;
  int* calls = nullptr;  // outlives the component, which is gone after the frame
  void OnCollisionEnter(const Collision&) override {
    // The counter is dereferenced without a check, so it must be set before the first contact. A
    // null victim is allowed.
    ++*calls;
    if (victim) victim->SetEnabled(false);
    scene().Destroy(&gameObject());
  }
};

TEST_F(PhysicsWorldTest, ChangesMadeInsideCallbacksWaitForTheDeliveryToEnd) {
  GameObject* floor = Floor();
  auto* floorEar = floor->AddComponent<Recorder>();
  GameObject* a = Ball("A", {0, 0.5f, 0});
  // Three metres apart, the two balls touch the floor but not each other, so the floor expects
  // exactly two enters.
  GameObject* b = Ball("B", {3, 0.5f, 0});
  auto* wrecker = a->AddComponent<Wrecker>();
  wrecker->victim = b->GetComponent<Collider>();
  int calls = 0;
  wrecker->calls = &calls;
  auto* bEar = b->AddComponent<Recorder>();
  Run(1);
  EXPECT_EQ(calls, 1);
  // B's enter was delivered in the same pass; its exit followed once the pass was done.
  EXPECT_EQ(bEar->count("enter"), 1);
  EXPECT_EQ(floorEar->count("enter"), 2);
  EXPECT_EQ(floorEar->count("exit"), 2) << "B switched off, A removed";
  // Further frames must not repeat the exits or bring new enters: A is gone and B's collider stays
  // off.
  Run(5);
  EXPECT_EQ(scene().Find("A"), nullptr);
  EXPECT_EQ(floorEar->count("exit"), 2);
  EXPECT_EQ(floorEar->count("enter"), 2);
}

TEST_F(PhysicsWorldTest, QueriesUseObjectLayersAndSeeFreshMoves) {
  GameObject* wall = scene().CreateObject("Wall");
  wall->transform().SetPosition({0, 0, 5});
  wall->AddComponent<BoxCollider>()->SetSize({4, 4, 0.5f});
  GameObject* player = scene().CreateObject("Player");
  player->SetLayer(8);
  player->transform().SetPosition({1, 0, 0});
  player->AddComponent<CapsuleCollider>();

  // No frame has run yet, so the query itself must see the new collider and its position. The
  // capsule at x = 1 has radius 0.5 and reaches into the 1 m sphere.
  auto near = physics().OverlapSphere(vec3::zero, 1.f, 1u << 8);
  ASSERT_EQ(near.size(), 1u);
  EXPECT_EQ(&near[0]->gameObject(), player);
  EXPECT_TRUE(physics().OverlapSphere(vec3::zero, 1.f, 1u << 0).empty());
  player->SetLayer(9);
  // The layer change counts at once, again without a step.
  EXPECT_TRUE(physics().OverlapSphere(vec3::zero, 1.f, 1u << 8).empty());

  // The ray runs along x = 0 and misses the player, whose capsule reaches only to x = 0.5. The
  // wall's near face is at 5 - 0.25 = 4.75.
  auto hit = physics().Raycast({0, 0, 0}, {0, 0, 1});
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->collider->gameObject(), wall);
  EXPECT_NEAR(hit->distance, 4.75f, 1e-3f);
  wall->transform().SetPosition({0, 0, 8});
  hit = physics().Raycast({0, 0, 0}, {0, 0, 1}, 100.f, kAllLayers);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 7.75f, 1e-3f);
  EXPECT_FALSE(physics().Raycast({0, 0, 0}, {0, 0, 1}, 100.f, 1u << 8));
}

TEST_F(PhysicsWorldTest, IgnoredCollidersPassThroughAndTheChoiceSurvivesDisabling) {
  GameObject* floor = Floor();
  auto* floorEar = floor->AddComponent<Recorder>();
  GameObject* ghost = Ball("Ghost", {0, 1, 0});
  auto* ghostCollider = ghost->GetComponent<Collider>();
  ghostCollider->SetEnabled(false);
  // The pair is set while one collider is disabled, so the choice has to outlast that collider's
  // return to the simulation.
  physics().IgnoreCollision(*ghostCollider, *floor->GetComponent<Collider>());
  ghostCollider->SetEnabled(true);
  Run(60);
  // Resting on the floor would leave it at 0.5, while 60 frames of free fall take it to about -6.
  EXPECT_LT(ghost->transform().position().y, -3.f);
  EXPECT_EQ(floorEar->count("enter"), 0);
  EXPECT_TRUE(physics().GetIgnoreCollision(*floor->GetComponent<Collider>(), *ghostCollider));
}

TEST_F(PhysicsWorldTest, LayerCollisionMatrixByObjectLayer) {
  Floor();
  GameObject* ball = Ball("Ball", {0, 1, 0});
  ball->SetLayer(3);
  physics().IgnoreLayerCollision(0, 3);
  // Asked with the layers swapped, because the setting applies to the pair in either order.
  EXPECT_TRUE(physics().GetIgnoreLayerCollision(3, 0));
  Run(60);
  EXPECT_LT(ball->transform().position().y, -3.f);
}

TEST_F(PhysicsWorldTest, KinematicBodyHoldsStillAndMovesWhenTold) {
  GameObject* k = Ball("Kinematic", {0, 5, 0});
  auto* rb = k->GetComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  Run(50);
  EXPECT_EQ(k->transform().position(), Vec3(0, 5, 0));
  // The move is carried out by the next step, which lands exactly on the target.
  rb->MovePosition({2, 5, 0});
  Run(1);
  EXPECT_EQ(k->transform().position(), Vec3(2, 5, 0));
  rb->SetIsKinematic(false);
  Run(10);
  EXPECT_LT(k->transform().position().y, 5.f);
}

TEST_F(PhysicsWorldTest, ConstantForceActsEveryStep) {
  GameObject* hover = Ball("Hover", {0, 10, 0});
  auto* rb = hover->GetComponent<Rigidbody>();
  rb->SetMass(2.f);
  auto* cf = hover->AddComponent<ConstantForce>();
  cf->force = {0, 2.f * 9.81f, 0};  // cancels gravity
  cf->relativeForce = {0, 0, 2.f};  // 1 m/s² along the body's forward
  hover->transform().SetRotation(Euler(0, 90, 0));  // forward is +x
  // After one second, 1 m/s² gives 1 m/s along x, while the upward force holds the height.
  Run(50);
  EXPECT_NEAR(hover->transform().position().y, 10.f, 1e-3f);
  EXPECT_NEAR(rb->velocity().x, 1.f, 1e-3f);
  cf->SetEnabled(false);
  Run(10);
  // Ten frames of gravity alone give about -1.96 m/s.
  EXPECT_LT(rb->velocity().y, -1.f);
}

TEST_F(PhysicsWorldTest, PushesGivenBeforeTheBodyJoinsAreKept) {
  GameObject* obj = scene().CreateObject("Late");
  scene().BeginConstruction();
  auto* rb = obj->AddComponent<Rigidbody>();
  obj->AddComponent<SphereCollider>();
  rb->SetUseGravity(false);
  // Given while construction is still open, so the push has to be held until the body exists.
  // VelocityChange ignores mass, hence exactly 3 m/s afterwards.
  rb->AddForce({0, 0, 3}, ForceMode::VelocityChange);
  scene().EndConstruction();
  Run(1);
  EXPECT_NEAR(rb->velocity().z, 3.f, 1e-4f);
}

TEST_F(PhysicsWorldTest, ExplosionThroughTheComponent) {
  GameObject* target = Ball("Target", {4, 0, 0});
  auto* rb = target->GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  // Strength falls off linearly with distance: 10 × (1 - 3.5 / 7) = 5. Measuring to the ball's
  // centre instead would give about 4.3.
  rb->AddExplosionForce(10.f, vec3::zero, 7.f, 0.f, ForceMode::VelocityChange);
  Run(1);
  // Nearest point 3.5 m from the centre of a 7 m blast: half strength.
  EXPECT_NEAR(rb->velocity().x, 5.f, 1e-3f);
  EXPECT_NEAR(rb->velocity().y, 0.f, 1e-4f);
}

TEST_F(PhysicsWorldTest, ColliderBoundsFollowCentreScaleAndRotation) {
  GameObject* obj = scene().CreateObject("Box");
  obj->transform().SetPosition({1, 2, 3});
  obj->transform().SetLocalScale({2, 2, 2});
  auto* box = obj->AddComponent<BoxCollider>();
  box->SetSize({1, 2, 3});
  box->SetCenter({0, 1, 0});
  // Scale applies to the offset as well as the size: the centre is 2 + 1 × 2 = 4 in y, and the
  // half size is (1, 2, 3) × 2 / 2.
  Bounds b = box->bounds();
  EXPECT_EQ(b.center, Vec3(1, 4, 3));
  EXPECT_EQ(b.extents, Vec3(1, 2, 3));
  auto* capsule = obj->AddComponent<CapsuleCollider>();
  // Direction 2 lays the capsule along z, so the long extent appears there.
  capsule->SetDirection(2);
  b = capsule->bounds();
  EXPECT_EQ(b.extents, Vec3(1, 1, 2));  // radius 0.5 and height 2, doubled
  // A bounds test as a goal check uses it: a ball inside a volume.
  Bounds volume{{1, 2, 3}, {5, 5, 5}};
  // For axis-aligned boxes, holding both extreme corners means holding the whole box.
  EXPECT_TRUE(volume.Contains(b.min()) && volume.Contains(b.max()));
}

}  // namespace
}  // namespace zv
