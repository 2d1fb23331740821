/*
 * Checks the rotation helpers first and then the transform hierarchy built on them. The math tests
 * fix the axis convention, with Y up and Z forward, which the expected positions in the hierarchy
 * test depend on. That last test is one running sequence on a parent and its children, so each
 * expectation relies on the moves made before it.
 */
#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Math, EulerAxesFollowYUpZForward) {
  struct Case {
    Vec3 euler;
    Vec3 forward;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}},
      {{0, 90, 0}, {1, 0, 0}},   // yaw right
      {{0, -90, 0}, {-1, 0, 0}},
      {{90, 0, 0}, {0, -1, 0}},  // pitch down
      {{0, 180, 0}, {0, 0, -1}},
  };
  for (const Case& c : cases) ExpectNear(Euler(c.euler) * vec3::forward, c.forward);
}

TEST(Math, EulerRoundTripAndLookRotation) {
  const Vec3 angles[] = {{10, 20, 30}, {0, 270, 0}, {45, 135, 0}, {350, 5, 10}};
  for (const Vec3& e : angles) {
    Quat q = Euler(e);
    // Compares rotations, not angles, because one rotation has several Euler triples: {0, 270, 0}
    // may come back as {0, -90, 0}.
    EXPECT_LT(AngleBetween(Euler(ToEuler(q)), q), 0.01f);
  }
  // The last two directions are parallel to the up axis, where up alone cannot fix the roll; {1,
  // 1, 1} is not of unit length, hence the normalized expectation.
  const Vec3 dirs[] = {{1, 0, 0}, {0, 0, -1}, {1, 1, 1}, {0, 1, 0}, {0, -1, 0}};
  for (const Vec3& d : dirs) ExpectNear(LookRotation(d) * vec3::forward, Normalized(d));
  ExpectNear(LookRotation({1, 0, 0}) * vec3::up, {0, 1, 0});
  ExpectNear(Normalized(Vec3(0)), Vec3(0));  // no NaN from a zero vector
}

TEST(Transform, ParentingKeepsOrDropsWorldPose) {
  App app(test_support::QuietApp());
  AppScope s(app);
  auto* parent = app.scene().CreateObject("parent");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetRotation(Euler(0, 90, 0));
  parent->transform().SetLocalScale({2, 2, 2});
  auto* child = app.scene().CreateObject("child");
  child->transform().SetPosition({10, 0, 5});
  // Keeping the world pose means solving for a new local one. The offset (0, 0, 5), turned back by
  // the 90 degree yaw and halved by the scale, gives the local position (-2.5, 0, 0).
  child->transform().SetParent(&parent->transform(), true);
  ExpectNear(child->transform().position(), {10, 0, 5});
  ExpectNear(parent->transform().InverseTransformPoint({10, 0, 5}), child->transform().localPosition());
  parent->transform().SetPosition({0, 0, 0});
  ExpectNear(child->transform().position(), {0, 0, 5});
  const uint64_t v = child->transform().version();
  parent->transform().Translate({1, 0, 0}, false);
  EXPECT_NE(child->transform().version(), v);  // a parent move is a move of the child
  ExpectNear(child->transform().forward(), {0, 0, 1});  // kept its world rotation
  auto* other = app.scene().CreateObject("other");
  other->transform().SetLocalPosition({0, 1, 0});
  // Here the local position is kept instead, so the world position changes: the parent at (1, 0,
  // 0) with scale 2 puts it at (1, 2, 0).
  other->transform().SetParent(&parent->transform(), false);
  ExpectNear(other->transform().position(), parent->transform().TransformPoint({0, 1, 0}));
  parent->transform().SetParent(&child->transform());  // a cycle is refused
  EXPECT_EQ(parent->transform().parent(), nullptr);
  other->transform().SetAsFirstSibling();
  EXPECT_EQ(other->transform().GetSiblingIndex(), 0);
  child->transform().LookAt(Vec3(100, 0, 5));
  ExpectNear(child->transform().forward(), {1, 0, 0});
}

}  // namespace
}  // namespace zv
