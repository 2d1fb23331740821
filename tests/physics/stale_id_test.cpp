// A body or shape id used after its record went: refused with a message naming the id and
// the call (a release build logs and goes on with a neutral value, a debug build stops).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/app.h"
#include "platform/core/check.h"
#include "platform/physics/bullet_world.h"
#include "support/quiet_app.h"

namespace zv::physics {
namespace {

// One world call to try with dead ids. The name must match the call name in the refusal message,
// since both tests below build their expected text from it.
struct StaleCall {
  const char* name;
  std::function<void(BulletWorld&, BodyId, ShapeId)> call;
};

// Calls that return something also check the neutral value, such as zero velocity or shape id 0.
// To cover another call, add a row here and both tests pick it up.
const StaleCall kStaleCalls[] = {
    {"Velocity", [](BulletWorld& w, BodyId b, ShapeId) { EXPECT_EQ(w.Velocity(b), Vec3(0.f)); }},
    {"AngularVelocity", [](BulletWorld& w, BodyId b, ShapeId) { EXPECT_EQ(w.AngularVelocity(b), Vec3(0.f)); }},
    {"BodyPose", [](BulletWorld& w, BodyId b, ShapeId) { EXPECT_EQ(w.BodyPose(b).position, Vec3(0.f)); }},
    {"SetVelocity", [](BulletWorld& w, BodyId b, ShapeId) { w.SetVelocity(b, {1, 0, 0}); }},
    {"AddForce", [](BulletWorld& w, BodyId b, ShapeId) { w.AddForce(b, {1, 0, 0}, ForceMode::Impulse); }},
    {"AddExplosionForce",
     [](BulletWorld& w, BodyId b, ShapeId) { w.AddExplosionForce(b, 10, {}, 5, 0, ForceMode::Impulse); }},
    {"Teleport", [](BulletWorld& w, BodyId b, ShapeId) { w.Teleport(b, {}); }},
    {"SetBodySettings", [](BulletWorld& w, BodyId b, ShapeId) { w.SetBodySettings(b, {}); }},
    {"IsSleeping", [](BulletWorld& w, BodyId b, ShapeId) { EXPECT_FALSE(w.IsSleeping(b)); }},
    {"DestroyBody", [](BulletWorld& w, BodyId b, ShapeId) { w.DestroyBody(b); }},
    {"AddShape", [](BulletWorld& w, BodyId b, ShapeId) { EXPECT_EQ(w.AddShape(b, {}), 0u); }},
    {"ShapeBounds", [](BulletWorld& w, BodyId, ShapeId s) { (void)w.ShapeBounds(s); }},
    {"SetShapePose", [](BulletWorld& w, BodyId, ShapeId s) { w.SetShapePose(s, {}); }},
    {"RemoveShape", [](BulletWorld& w, BodyId, ShapeId s) { w.RemoveShape(s); }},
};

class StaleIdTest : public ::testing::Test {
 protected:
  // Leaves body and shape holding ids that were once valid, after a step has run with them in the
  // world.
  StaleIdTest() : app(test_support::QuietApp()), scope(app) {
    body = world.CreateBody({Vec3(0, 5, 0)}, {});
    ShapeSettings s;
    s.desc = ShapeDesc::Sphere(0.5f);
    shape = world.AddShape(body, s);
    world.Step(0.02f);
    world.DestroyBody(body);  // its shape goes with it
  }
  // Members are built in this order, so the app exists before the scope that takes it, and both
  // exist before the world.
  App app;
  AppScope scope;
  BulletWorld world;
  BodyId body = 0;
  ShapeId shape = 0;
};

TEST_F(StaleIdTest, IdsAreNeverReusedSoAStaleIdNamesNoNewBody) {
  const BodyId next = world.CreateBody({}, {});
  EXPECT_NE(next, body);
  world.SetVelocity(next, {0, 0, 3});
  EXPECT_EQ(world.Velocity(next), Vec3(0, 0, 3));
  EXPECT_FALSE(world.HasShape(shape));
}

TEST_F(StaleIdTest, ReleaseRefusesAndLogsTheIdAndCall) {
  if (ChecksFatal()) GTEST_SKIP() << "a debug build stops at a stale id (see StaleIdDeathTest)";
  for (const StaleCall& c : kStaleCalls) {
    // Clearing first ensures that a match comes from this call and not from an earlier row.
    app.log().ClearRecords();
    c.call(world, body, shape);
    // The message names the kind of id that was refused. AddShape has "Shape" in its name but
    // takes a body id, so it is the exception.
    const bool isShape = std::string(c.name).find("Shape") != std::string::npos && std::string(c.name) != "AddShape";
    const std::string expected = (isShape ? "shape " + std::to_string(shape) : "body " + std::to_string(body)) +
                                 " is not in this world (destroyed, or never made): " + c.name + " refused";
    EXPECT_TRUE(app.log().Contains(expected)) << c.name;
  }
  // The world is still whole after the refusals.
  const BodyId fresh = world.CreateBody({Vec3(0, 5, 0)}, {});
  world.Step(0.02f);
  EXPECT_LT(world.Velocity(fresh).y, 0.f);
  // Only the new body counts: the refused calls neither revived the old one nor added another.
  EXPECT_EQ(world.bodyCount(), 1u);
}

TEST_F(StaleIdTest, DeathInDebugBuildNamesTheStaleBody) {
  if (!ChecksFatal()) GTEST_SKIP() << "a release build refuses and logs instead (see ReleaseRefusesAndLogs...)";
  // The threadsafe style runs the test binary again for each death check instead of continuing
  // from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const StaleCall& c : kStaleCalls) {
    // The call dies in a child process, so the parent's world stays unchanged and the loop can go
    // on. The text is a regular expression, hence the escaped brackets.
    EXPECT_DEATH(c.call(world, body, shape), std::string(" is not in this world \\(destroyed, or never made\\): ") +
                                                 c.name + " refused")
        << c.name;
  }
}

}  // namespace
}  // namespace zv::physics
