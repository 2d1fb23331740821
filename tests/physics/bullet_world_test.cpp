/*
 * Exercises BulletWorld by stepping small scenes at a fixed rate and comparing poses, velocities,
 * contact events and query results with values worked out by hand. Forces and kinematic moves are
 * queued and take effect in the next Step, after which events() holds what that step produced. A
 * fixture supplies the world and helpers for balls, static boxes and a floor; tests that run the
 * same scene under several settings may build a world of their own for each run.
 */
#include "platform/physics/bullet_world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zv::physics {
namespace {

// 50 steps make one second, so 10 m/s is 0.2 m per step.
constexpr float kDt = 0.02f;

class BulletWorldTest : public ::testing::Test {
 protected:
  // Attaches one sphere to a new body. The shape's id goes to lastShape, which the next call
  // overwrites, so copy it at once if the test needs it later.
  BodyId Ball(const Vec3& at, float radius = 0.5f, BodySettings s = {}, PhysicMaterial mat = {}, int layer = 0) {
    BodyId b = world.CreateBody({at}, s);
    ShapeSettings shape;
    shape.desc = ShapeDesc::Sphere(radius);
    shape.material = mat;
    shape.layer = layer;
    lastShape = world.AddShape(b, shape);
    return b;
  }
  // Body 0 stands for the static world, so the shape has no body of its own and its pose is in
  // world space. The size is given as half extents.
  ShapeId StaticBox(const Vec3& at, const Vec3& half, bool trigger = false, PhysicMaterial mat = {}, int layer = 0) {
    ShapeSettings s;
    s.desc = ShapeDesc::Box(half);
    s.pose.position = at;
    s.trigger = trigger;
    s.material = mat;
    s.layer = layer;
    return world.AddShape(0, s);
  }
  // Centre at -0.5 and half height 0.5 put the top at y = 0, so a ball of radius 0.5 rests with
  // its centre at y = 0.5.
  ShapeId Floor(PhysicMaterial mat = {}) { return StaticBox({0, -0.5f, 0}, {50, 0.5f, 50}, false, mat); }
  void Run(int steps) {
    for (int i = 0; i < steps; ++i) world.Step(kDt);
  }
  static BodySettings Floating() {
    BodySettings s;
    s.useGravity = false;
    s.angularDrag = 0.f;
    return s;
  }

  BulletWorld world;
  ShapeId lastShape = 0;
};

TEST_F(BulletWorldTest, FreeFallFollowsGravityAndGravitySwitch) {
  BodyId falling = Ball({0, 100, 0});
  BodySettings off;
  off.useGravity = false;
  BodyId floating = Ball({10, 100, 0}, 0.5f, off);
  // 50 steps last 1 s. The sum 1 + 2 + ... + 50 is 1275, so the fall is g * 0.0004 * 1275 = 0.51
  // g, not the 0.5 g of the exact formula; the tolerance is tight enough to tell them apart.
  Run(50);
  EXPECT_NEAR(world.Velocity(falling).y, kGravityY * 1.f, 1e-3f);
  // Semi-implicit Euler: sum of v over 50 steps of 0.02 s.
  EXPECT_NEAR(world.BodyPose(falling).position.y, 100.f + kGravityY * kDt * kDt * 50 * 51 / 2, 1e-2f);
  EXPECT_FLOAT_EQ(world.BodyPose(floating).position.y, 100.f);
}

TEST_F(BulletWorldTest, ForceModesChangeVelocityAtTheNextStep) {
  struct Case {
    ForceMode mode;
    float expectedDv;  // mass 2, input 10, one step of 0.02 s
  };
  // Only Force and Impulse divide by the mass, and only Force and Acceleration scale with the
  // step: 0.1, 0.2, 5 and 10 m/s for the four rows.
  const Case cases[] = {
      {ForceMode::Force, 10.f / 2.f * kDt},
      {ForceMode::Acceleration, 10.f * kDt},
      {ForceMode::Impulse, 10.f / 2.f},
      {ForceMode::VelocityChange, 10.f},
  };
  for (const Case& c : cases) {
    BodySettings s = Floating();
    s.mass = 2.f;
    BodyId b = Ball({0, 10, 0}, 0.5f, s);
    world.AddForce(b, {10, 0, 0}, c.mode);
    EXPECT_EQ(world.Velocity(b).x, 0.f) << "applied before the step";
    world.Step(kDt);
    EXPECT_NEAR(world.Velocity(b).x, c.expectedDv, 1e-5f) << static_cast<int>(c.mode);
    world.Step(kDt);
    EXPECT_NEAR(world.Velocity(b).x, c.expectedDv, 1e-5f) << "forces last one step only";
    world.DestroyBody(b);
  }
}

TEST_F(BulletWorldTest, TorqueModesUseInertiaOnlyForForceAndImpulse) {
  BodySettings s = Floating();
  s.mass = 2.f;
  BodyId b = Ball({0, 10, 0}, 0.5f, s);
  // 0.4 * m * r² = 0.4 * 2 * 0.25 = 0.2, so an angular impulse of 1 gives 5 rad/s.
  float inertia = 0.4f * 2.f * 0.25f;  // solid sphere
  world.AddTorque(b, {0, 1, 0}, ForceMode::Impulse);
  world.Step(kDt);
  EXPECT_NEAR(world.AngularVelocity(b).y, 1.f / inertia, 1e-4f);
  // Clears the 5 rad/s, or the second result would be 8 instead of 3.
  world.SetAngularVelocity(b, vec3::zero);
  world.AddTorque(b, {0, 3, 0}, ForceMode::VelocityChange);
  world.Step(kDt);
  EXPECT_NEAR(world.AngularVelocity(b).y, 3.f, 1e-4f);
}

TEST_F(BulletWorldTest, DragDividesVelocityEachStep) {
  const float drags[] = {0.f, 0.5f, 5.f, 1000.f};
  for (float drag : drags) {
    BodySettings s = Floating();
    s.drag = drag;
    s.angularDrag = drag;
    BodyId b = Ball({0, 10, 0}, 0.5f, s);
    world.SetVelocity(b, {10, 0, 0});
    world.SetAngularVelocity(b, {0, 4, 0});
    Run(10);
    // Each step divides by 1 + dt * drag. Drag 5 gives 1 / 1.1 per step, about 0.386 after ten;
    // drag 1000 gives 1 / 21, which stays positive, where a factor of 1 - dt * drag would be -19
    // and flip the direction.
    float factor = std::pow(1.f / (1.f + kDt * drag), 10.f);
    EXPECT_NEAR(world.Velocity(b).x, 10.f * factor, 1e-4f) << drag;
    EXPECT_NEAR(world.AngularVelocity(b).y, 4.f * factor, 1e-4f) << drag;
    world.DestroyBody(b);
  }
}

TEST_F(BulletWorldTest, DragActsAfterTheStepsForcesLikeTheEngineDoes) {
  // Terminal speed under gravity with v = (v + g dt) / (1 + dt drag) is g / drag.
  BodySettings s;
  s.drag = 2.f;
  BodyId b = Ball({0, 1000, 0}, 0.5f, s);
  // 20 s are enough to settle. Drag applied before gravity would settle at 0.52 g instead of 0.5
  // g, far outside the tolerance.
  Run(1000);
  EXPECT_NEAR(world.Velocity(b).y, kGravityY / 2.f, 1e-3f);
}

TEST_F(BulletWorldTest, KinematicBodiesIgnoreGravityAndForcesButMoveWhenTold) {
  BodySettings s;
  s.isKinematic = true;
  BodyId k = Ball({0, 5, 0}, 0.5f, s);
  world.AddForce(k, {100, 0, 0}, ForceMode::Impulse);
  world.SetVelocity(k, {0, 3, 0});
  Run(50);
  EXPECT_EQ(world.BodyPose(k).position, Vec3(0, 5, 0));
  world.MoveTo(k, {{1, 5, 0}});
  EXPECT_EQ(world.BodyPose(k).position, Vec3(0, 5, 0)) << "kinematic moves happen in the step";
  world.Step(kDt);
  EXPECT_EQ(world.BodyPose(k).position, Vec3(1, 5, 0));
  // A kinematic body counts as moving after the step that carried out its move; the next step has
  // no new target and ends that.
  EXPECT_TRUE(world.IsMoving(k));
  world.Step(kDt);
  EXPECT_FALSE(world.IsMoving(k));

  // Switching to dynamic makes it fall.
  BodySettings dyn = s;
  dyn.isKinematic = false;
  world.SetBodySettings(k, dyn);
  Run(10);
  EXPECT_LT(world.BodyPose(k).position.y, 5.f);
}

TEST_F(BulletWorldTest, KinematicMovePushesDynamicBodies) {
  BodySettings kin;
  kin.isKinematic = true;
  BodyId pusher = Ball({0, 0.5f, 0}, 0.5f, kin);
  BodyId ball = Ball({1.2f, 0.5f, 0}, 0.5f, Floating());
  // The pusher advances 0.05 m per step, which is 2.5 m/s. Centres start 1.2 m apart and touch at
  // 1.0, so contact comes after about 4 of the 20 steps.
  for (int i = 1; i <= 20; ++i) {
    world.MoveTo(pusher, {{0.05f * static_cast<float>(i), 0.5f, 0}});
    world.Step(kDt);
  }
  EXPECT_GT(world.BodyPose(ball).position.x, 1.3f);
  EXPECT_GT(world.Velocity(ball).x, 0.5f);
}

TEST_F(BulletWorldTest, ExplosionPushesAwayFromCentreAndFallsOffLinearly) {
  struct Case {
    Vec3 at;
    float upwardsModifier;
  };
  const float force = 100.f, radius = 10.f, mass = 2.f, r = 0.5f;
  const Case cases[] = {
      {{3, 0, 0}, 0.f}, {{0, 0, -6}, 0.f}, {{2, 2, 1}, 0.f}, {{3, 0, 0}, 1.f}, {{0, 0, 9}, 4.f}, {{0, 0, 10.4f}, 0.f},
  };
  for (const Case& c : cases) {
    BodySettings s = Floating();
    s.mass = mass;
    BodyId b = Ball(c.at, r, s);
    world.AddExplosionForce(b, force, vec3::zero, radius, c.upwardsModifier, ForceMode::Impulse);
    world.Step(kDt);
    // Distance is measured to the nearest point of the ball's surface. For the ball at x = 3 that
    // point is at 2.5, so the falloff is 0.75 and the speed 100 * 0.75 / 2 = 37.5 m/s.
    Vec3 closest = c.at - glm::normalize(c.at) * r;
    float falloff = 1.f - glm::length(closest) / radius;
    // The modifier lowers the origin for the direction only: with 1, the push at (2.5, 0, 0)
    // points along (2.5, 1, 0), while the falloff still uses the true centre.
    Vec3 dir = glm::normalize(closest - Vec3(0, -c.upwardsModifier, 0));
    Vec3 expected = dir * (force * falloff / mass);
    Vec3 v = world.Velocity(b);
    EXPECT_NEAR(v.x, expected.x, 1e-3f) << c.at.x << "," << c.at.y << "," << c.at.z << " up " << c.upwardsModifier;
    EXPECT_NEAR(v.y, expected.y, 1e-3f);
    EXPECT_NEAR(v.z, expected.z, 1e-3f);
    world.DestroyBody(b);
  }
}

TEST_F(BulletWorldTest, ExplosionDoesNothingBeyondItsRadius) {
  BodyId outside = Ball({0, 0, 10.6f}, 0.5f, Floating());  // nearest point 10.1 from the centre
  BodyId edge = Ball({0, 0, -10.5f}, 0.5f, Floating());   // nearest point exactly at the radius
  for (BodyId b : {outside, edge}) world.AddExplosionForce(b, 1000.f, vec3::zero, 10.f, 3.f, ForceMode::Impulse);
  world.Step(kDt);
  // Beyond the radius the body must be untouched, hence the exact comparison; on the edge the
  // falloff reaches zero only up to rounding.
  EXPECT_EQ(world.Velocity(outside), vec3::zero);
  EXPECT_NEAR(glm::length(world.Velocity(edge)), 0.f, 1e-3f);
}

TEST_F(BulletWorldTest, ExplosionWithoutRadiusReachesEverythingAtFullForce) {
  BodyId far = Ball({0, 0, 100}, 0.5f, Floating());
  // Radius 0 switches the falloff off: 100 m away the full 10 m/s still arrives.
  world.AddExplosionForce(far, 10.f, vec3::zero, 0.f, 0.f, ForceMode::VelocityChange);
  world.Step(kDt);
  EXPECT_NEAR(world.Velocity(far).z, 10.f, 1e-4f);
}

TEST_F(BulletWorldTest, ContinuousDetectionStopsAFastBallAtAThinWall) {
  for (bool continuous : {false, true}) {
    BulletWorld w;
    ShapeSettings wall;
    wall.desc = ShapeDesc::Box({0.05f, 5, 5});
    wall.pose.position = {5, 0, 0};
    w.AddShape(0, wall);
    BodySettings s = Floating();
    s.continuous = continuous;
    BodyId ball = w.CreateBody({}, s);
    ShapeSettings sphere;
    sphere.desc = ShapeDesc::Sphere(0.2f);
    w.AddShape(ball, sphere);
    w.SetVelocity(ball, {300, 0, 0});  // 6 m per step, far more than the wall is thick
    // The first step takes the centre from x = 0 to 6, past the wall around 5, without an overlap
    // at either end. Only a check along the path can notice the wall.
    for (int i = 0; i < 10; ++i) w.Step(kDt);
    float x = w.BodyPose(ball).position.x;
    if (continuous) {
      EXPECT_LT(x, 5.f) << "went through with continuous detection";
    } else {
      EXPECT_GT(x, 5.f) << "the control case should tunnel";
    }
  }
}

TEST_F(BulletWorldTest, TriggerReportsEnterStayExitOnceEachAndDoesNotPush) {
  ShapeId trigger = StaticBox({0, 0, 0}, {1, 1, 1}, true);
  BodyId ball = Ball({-3, 0, 0}, 0.25f, Floating());
  ShapeId ballShape = lastShape;
  world.SetVelocity(ball, {5, 0, 0});  // 0.1 m per step: inside for about 25 steps
  int enters = 0, stays = 0, exits = 0, order = 0;
  bool inOrder = true;
  // Contact starts at x = -1.25 and ends at 1.25, the box's half size plus the radius. That is
  // about step 18 to step 43, so 80 steps see the whole passage.
  for (int i = 0; i < 80; ++i) {
    world.Step(kDt);
    for (const ContactEvent& e : world.events()) {
      ASSERT_TRUE(e.trigger);
      ASSERT_EQ(std::min(trigger, ballShape), e.a);
      ASSERT_EQ(std::max(trigger, ballShape), e.b);
      // Ranks the phases so that a later event may not have a lower rank; a second Enter or a Stay
      // after Exit would clear inOrder.
      int rank = e.phase == ContactPhase::Enter ? 0 : e.phase == ContactPhase::Stay ? 1 : 2;
      inOrder = inOrder && rank >= order;
      order = rank;
      enters += e.phase == ContactPhase::Enter;
      stays += e.phase == ContactPhase::Stay;
      exits += e.phase == ContactPhase::Exit;
    }
  }
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 1);
  EXPECT_GT(stays, 15);
  EXPECT_TRUE(inOrder);
  EXPECT_FLOAT_EQ(world.Velocity(ball).x, 5.f);
}

TEST_F(BulletWorldTest, TriggersNeedABodyOnOneSide) {
  StaticBox({0, 0, 0}, {1, 1, 1}, true);
  StaticBox({0.5f, 0, 0}, {1, 1, 1}, false);
  // The boxes overlap, but both are static, so no event is due.
  Run(3);
  EXPECT_TRUE(world.events().empty());
}

TEST_F(BulletWorldTest, TriggerOnABodyFollowsIt) {
  ShapeId wallTrigger = StaticBox({5, 0, 0}, {0.5f, 2, 2}, true);
  BodyId carrier = world.CreateBody({}, Floating());
  ShapeSettings sensor;
  sensor.desc = ShapeDesc::Sphere(0.5f);
  sensor.trigger = true;
  sensor.pose.position = {1, 0, 0};
  ShapeId sensorId = world.AddShape(carrier, sensor);
  world.SetVelocity(carrier, {10, 0, 0});
  bool entered = false;
  // The carrier covers 0.2 m per step and should enter after about 15. The tolerance of 0.25 below
  // allows for one step of delay.
  for (int i = 0; i < 20 && !entered; ++i) {
    world.Step(kDt);
    for (const ContactEvent& e : world.events()) {
      // Two triggers report each other too, here with a body on one side.
      if (e.phase == ContactPhase::Enter && e.a == wallTrigger && e.b == sensorId) entered = true;
    }
  }
  ASSERT_TRUE(entered);
  // The sensor's front (x = 1 + 0.5 ahead of the body) reached the trigger's face at x = 4.5.
  EXPECT_NEAR(world.BodyPose(carrier).position.x, 3.f, 0.25f);
}

TEST_F(BulletWorldTest, BallLandingReportsContactWithUpwardNormal) {
  ShapeId floor = Floor();
  BodyId ball = Ball({0, 2, 0});
  ShapeId ballShape = lastShape;
  int enters = 0, stays = 0, exits = 0;
  for (int i = 0; i < 100; ++i) {
    world.Step(kDt);
    for (const ContactEvent& e : world.events()) {
      ASSERT_FALSE(e.trigger);
      ASSERT_EQ(e.a, floor);
      ASSERT_EQ(e.b, ballShape);
      enters += e.phase == ContactPhase::Enter;
      stays += e.phase == ContactPhase::Stay;
      exits += e.phase == ContactPhase::Exit;
      if (e.phase == ContactPhase::Enter) {
        auto pts = world.points(e);
        ASSERT_FALSE(pts.empty());
        // Normals point from b (ball) towards a (floor).
        EXPECT_NEAR(pts[0].normal.y, -1.f, 1e-3f);
        EXPECT_NEAR(pts[0].point.y, 0.f, 0.05f);
        // This is the velocity of b relative to a, hence negative for a ball coming down.
        EXPECT_LT(e.relativeVelocity.y, -4.f) << "ball falling onto the floor";
      }
    }
  }
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 0);
  EXPECT_GT(stays, 50);
  EXPECT_NEAR(world.BodyPose(ball).position.y, 0.5f, 0.02f);

  std::vector<ContactEvent> gone;
  // Removal ends the contact at once, outside a step, so the Exit is handed back through the
  // vector.
  world.RemoveShape(ballShape, &gone);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].phase, ContactPhase::Exit);
  world.Step(kDt);
  EXPECT_TRUE(world.events().empty()) << "the removal's exit is not repeated";
}

TEST_F(BulletWorldTest, BouncinessMakesABallBounce) {
  struct Case {
    float bounciness;
    float minPeak, maxPeak;
  };
  // Dropped from 2 m (1.5 m of fall): bounciness 0.8 on both returns near 0.8² of it.
  const Case cases[] = {{0.f, 0.f, 0.52f}, {0.8f, 1.0f, 1.6f}};
  for (const Case& c : cases) {
    BulletWorld w;
    ShapeSettings floor;
    floor.desc = ShapeDesc::Box({50, 0.5f, 50});
    floor.pose.position = {0, -0.5f, 0};
    floor.material.bounciness = c.bounciness;
    w.AddShape(0, floor);
    BodyId ball = w.CreateBody({{0, 2, 0}}, {});
    ShapeSettings sphere;
    sphere.desc = ShapeDesc::Sphere(0.5f);
    sphere.material.bounciness = c.bounciness;
    w.AddShape(ball, sphere);
    bool rising = false;
    float peak = 0.f;
    for (int i = 0; i < 150; ++i) {
      w.Step(kDt);
      float y = w.BodyPose(ball).position.y;
      if (w.Velocity(ball).y > 0.1f) rising = true;
      // The peak counts only after the ball has turned upwards, or the drop height of 2 would win.
      // With 0.8 the rebound is 0.64 * 1.5 = 0.96 above the rest height of 0.5, so about 1.46. A
      // ball that does not rise keeps a peak of 0, which the first row allows.
      if (rising) peak = std::max(peak, y);
    }
    EXPECT_GE(peak, c.minPeak) << c.bounciness;
    EXPECT_LE(peak, c.maxPeak) << c.bounciness;
  }
}

TEST_F(BulletWorldTest, IgnoredPairsNeverCollide) {
  ShapeId floor = Floor();
  BodyId ghost = Ball({0, 1, 0});
  ShapeId ghostShape = lastShape;
  world.SetIgnore(floor, ghostShape, true);
  BodyId solid = Ball({3, 1, 0});
  Run(60);
  EXPECT_LT(world.BodyPose(ghost).position.y, -3.f);
  EXPECT_NEAR(world.BodyPose(solid).position.y, 0.5f, 0.02f);
  for (const ContactEvent& e : world.events()) EXPECT_FALSE(e.a == floor && e.b == ghostShape);
  // Set as (floor, ghost) and asked the other way round: the order of the pair does not matter.
  EXPECT_TRUE(world.IsIgnored(ghostShape, floor));
}

TEST_F(BulletWorldTest, IgnoringARestingPairEndsItsContactAndUnignoringRestoresIt) {
  ShapeId floor = Floor();
  BodyId ball = Ball({0, 0.5f, 0});
  ShapeId ballShape = lastShape;
  Run(10);
  ASSERT_EQ(world.events().size(), 1u);
  ASSERT_EQ(world.events()[0].phase, ContactPhase::Stay);
  world.SetIgnore(floor, ballShape, true);
  world.Step(kDt);
  ASSERT_EQ(world.events().size(), 1u);
  EXPECT_EQ(world.events()[0].phase, ContactPhase::Exit);
  Run(5);
  EXPECT_LT(world.BodyPose(ball).position.y, 0.45f);
  // Lift it back above the floor and let it land again.
  world.Teleport(ball, {{0, 1, 0}});
  world.SetVelocity(ball, vec3::zero);
  // Lifted and stopped before collisions return; otherwise the ball would start inside the floor,
  // still falling.
  world.SetIgnore(floor, ballShape, false);
  Run(60);
  EXPECT_NEAR(world.BodyPose(ball).position.y, 0.5f, 0.02f);
}

TEST_F(BulletWorldTest, IgnoringOneChildOfACompoundLetsOnlyThatChildThrough) {
  // A bar body: a box at each end. The right end ignores the floor and sinks; the left end rests.
  ShapeId floor = Floor();
  // With rotation frozen the bar cannot tip, so one end is enough to carry it, and with x and z
  // frozen it can only move vertically.
  BodySettings s;
  s.constraints = RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX |
                  RigidbodyConstraints::FreezePositionZ;
  BodyId bar = world.CreateBody({{0, 0.5f, 0}}, s);
  ShapeSettings end;
  end.desc = ShapeDesc::Box({0.25f, 0.25f, 0.25f});
  end.pose.position = {-1, 0, 0};
  ShapeId left = world.AddShape(bar, end);
  end.pose.position = {1, 0, 0};
  ShapeId right = world.AddShape(bar, end);
  // The left end is let through here, so the right one alone holds the bar, at its half height of
  // 0.25.
  world.SetIgnore(floor, left, true);
  Run(30);
  // The right end holds the bar up.
  EXPECT_NEAR(world.BodyPose(bar).position.y, 0.25f, 0.03f);
  bool leftTouched = false, rightTouched = false;
  for (const ContactEvent& e : world.events()) {
    leftTouched = leftTouched || e.b == left || e.a == left;
    rightTouched = rightTouched || e.b == right || e.a == right;
  }
  EXPECT_FALSE(leftTouched);
  EXPECT_TRUE(rightTouched);
  world.SetIgnore(floor, right, true);
  Run(30);
  EXPECT_LT(world.BodyPose(bar).position.y, -1.f);
}

TEST_F(BulletWorldTest, LayerMatrixSeparatesLayers) {
  StaticBox({0, -0.5f, 0}, {50, 0.5f, 50}, false, {}, 4);
  BodyId same = Ball({0, 1, 0}, 0.5f, {}, {}, 4);
  BodyId other = Ball({3, 1, 0}, 0.5f, {}, {}, 9);
  world.SetLayerCollision(4, 9, false);
  EXPECT_FALSE(world.LayersCollide(9, 4));
  Run(60);
  EXPECT_NEAR(world.BodyPose(same).position.y, 0.5f, 0.02f);
  EXPECT_LT(world.BodyPose(other).position.y, -3.f);
}

TEST_F(BulletWorldTest, OverlapSphereHonoursLayerMasksAndTriggers) {
  ShapeId onDefault = StaticBox({2, 0, 0}, {0.5f, 0.5f, 0.5f}, false, {}, 0);
  ShapeId onPlayers = StaticBox({-2, 0, 0}, {0.5f, 0.5f, 0.5f}, false, {}, 8);
  ShapeId trigger = StaticBox({0, 2, 0}, {0.5f, 0.5f, 0.5f}, true, {}, 8);
  Ball({0, 0, 2}, 0.5f, Floating(), {}, 8);
  ShapeId ball = lastShape;
  StaticBox({0, 0, 40}, {0.5f, 0.5f, 0.5f}, false, {}, 8);  // far away

  struct Case {
    uint32_t mask;
    QueryTriggers triggers;
    std::vector<ShapeId> expected;
  };
  const Case cases[] = {
      {kAllLayers, QueryTriggers::Collide, {onDefault, onPlayers, trigger, ball}},
      {1u << 8, QueryTriggers::Collide, {onPlayers, trigger, ball}},
      {1u << 8, QueryTriggers::Ignore, {onPlayers, ball}},
      {1u << 0, QueryTriggers::Collide, {onDefault}},
      {1u << 3, QueryTriggers::Collide, {}},
  };
  // Each of the four near shapes has its closest point 1.5 from the origin, inside the radius of
  // 1.6. No step has run, so queries have to see new shapes at once. Ids are compared in order,
  // which is the order of creation.
  for (const Case& c : cases) {
    EXPECT_EQ(world.OverlapSphere(vec3::zero, 1.6f, c.mask, c.triggers), c.expected) << c.mask;
  }
}

TEST_F(BulletWorldTest, OverlapSphereMeasuresToTheShapeSurface) {
  ShapeId box = StaticBox({3, 0, 0}, {1, 1, 1});  // nearest face at x = 2
  EXPECT_EQ(world.OverlapSphere(vec3::zero, 1.99f), std::vector<ShapeId>{});
  EXPECT_EQ(world.OverlapSphere(vec3::zero, 2.01f), std::vector<ShapeId>{box});
  BodyId capsuleBody = world.CreateBody({{0, 0, -5}, Euler(0, 0, 90)}, Floating());  // lying along x
  ShapeSettings cap;
  cap.desc = ShapeDesc::Capsule(0.5f, 4.f);
  ShapeId capsule = world.AddShape(capsuleBody, cap);
  // The first sphere reaches from 2.2 back to x = 1.95 and touches the end of the capsule. The
  // second comes down only to y = 0.55, above the radius of 0.5; an upright capsule would have
  // been hit.
  EXPECT_EQ(world.OverlapSphere({2.2f, 0, -5}, 0.25f), std::vector<ShapeId>{capsule});
  EXPECT_EQ(world.OverlapSphere({0, 0.8f, -5}, 0.25f), std::vector<ShapeId>{});
}

TEST_F(BulletWorldTest, RaycastFindsTheNearestShapeOnTheMask) {
  ShapeId nearWall = StaticBox({5, 0, 0}, {0.5f, 2, 2}, false, {}, 2);
  ShapeId farWall = StaticBox({10, 0, 0}, {0.5f, 2, 2}, false, {}, 0);
  ShapeId sensor = StaticBox({2, 0, 0}, {0.5f, 2, 2}, true, {}, 0);

  auto hit = world.Raycast(vec3::zero, {1, 0, 0}, 100.f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape, sensor);
  // The direction has length 2, yet the distance is 4.5 in world units, so its length does not
  // count.
  hit = world.Raycast(vec3::zero, {2, 0, 0}, 100.f, kAllLayers, QueryTriggers::Ignore);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape, nearWall);
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.x, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.x, -1.f, 1e-3f);
  hit = world.Raycast(vec3::zero, {1, 0, 0}, 100.f, 1u << 0, QueryTriggers::Ignore);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape, farWall);
  EXPECT_FALSE(world.Raycast(vec3::zero, {1, 0, 0}, 9.f, 1u << 0, QueryTriggers::Ignore));
  EXPECT_FALSE(world.Raycast(vec3::zero, {-1, 0, 0}, 100.f));
}

TEST_F(BulletWorldTest, RaycastNamesTheChildShapeOfACompound) {
  BodyId body = world.CreateBody({{0, 0, 10}}, Floating());
  ShapeSettings part;
  part.desc = ShapeDesc::Box({0.5f, 0.5f, 0.5f});
  part.pose.position = {-2, 0, 0};
  world.AddShape(body, part);
  part.pose.position = {2, 0, 0};
  part.layer = 6;
  ShapeId right = world.AddShape(body, part);
  auto hit = world.Raycast({2, 0, 0}, {0, 0, 1}, 100.f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape, right);
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
  // Leaving out layer 6 hides this part although the other one has a different layer: the filter
  // works per shape, not per body.
  EXPECT_FALSE(world.Raycast({2, 0, 0}, {0, 0, 1}, 100.f, ~(1u << 6)));
}

TEST_F(BulletWorldTest, SleepingBodyStaysUntilWokenOrPushed) {
  BodyId b = Ball({0, 10, 0});
  world.Sleep(b);
  Run(25);
  EXPECT_TRUE(world.IsSleeping(b));
  EXPECT_EQ(world.BodyPose(b).position.y, 10.f);
  world.WakeUp(b);
  Run(5);
  EXPECT_FALSE(world.IsSleeping(b));
  EXPECT_LT(world.BodyPose(b).position.y, 10.f);

  BodyId pushed = Ball({5, 10, 0}, 0.5f, Floating());
  world.Sleep(pushed);
  // A force wakes the body by itself; WakeUp is not needed.
  world.AddForce(pushed, {0, 0, 1}, ForceMode::VelocityChange);
  world.Step(kDt);
  EXPECT_FALSE(world.IsSleeping(pushed));
  EXPECT_NEAR(world.Velocity(pushed).z, 1.f, 1e-4f);
}

TEST_F(BulletWorldTest, RestingBodyFallsAsleep) {
  Floor();
  BodyId b = Ball({0, 0.5f, 0});
  Run(200);
  EXPECT_TRUE(world.IsSleeping(b));
  EXPECT_FALSE(world.IsMoving(b));
}

TEST_F(BulletWorldTest, ConstraintsFreezeAxes) {
  BodySettings s;
  s.constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
  BodyId b = Ball({0, 10, 0}, 0.5f, s);
  // The torque and the y part of the force act on frozen axes and must vanish, as must gravity.
  // Only x moves, by 1 m/s * 0.2 s = 0.2 m.
  world.AddTorque(b, {5, 5, 5}, ForceMode::VelocityChange);
  world.AddForce(b, {1, 1, 0}, ForceMode::VelocityChange);
  Run(10);
  EXPECT_EQ(world.BodyPose(b).position.y, 10.f);
  EXPECT_GT(world.BodyPose(b).position.x, 0.1f);
  EXPECT_EQ(world.AngularVelocity(b), vec3::zero);
}

TEST_F(BulletWorldTest, StaticShapesCanBeMovedAndReportBounds) {
  ShapeId box = StaticBox({0, 0, 0}, {1, 2, 3});
  Bounds b = world.ShapeBounds(box);
  EXPECT_EQ(b.extents, Vec3(1, 2, 3));
  world.SetShapePose(box, {{10, 0, 0}, Euler(0, 90, 0)});
  b = world.ShapeBounds(box);
  EXPECT_NEAR(b.center.x, 10.f, 1e-5f);
  // A quarter turn about y swaps x and z, so extents of (1, 2, 3) become (3, 2, 1).
  EXPECT_NEAR(b.extents.x, 3.f, 1e-4f);
  EXPECT_NEAR(b.extents.z, 1.f, 1e-4f);
  // Only the turned box reaches to x = 13; unturned, it would end at 11 and the sphere would miss.
  EXPECT_EQ(world.OverlapSphere({12.9f, 0, 0}, 0.2f), std::vector<ShapeId>{box});
  auto hit = world.Raycast({10, 10, 0}, {0, -1, 0}, 20.f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->shape, box);
}

}  // namespace
}  // namespace zv::physics
