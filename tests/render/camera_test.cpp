/*
 * Checks how a camera maps points between world, viewport and screen, and which camera a scene
 * treats as main or current. The fixture fixes a 1600 by 900 screen and a 90 degree vertical field
 * of view, so expected points can be worked out by hand. The projection table moves and turns the
 * camera, then compares viewport and pixel results; later tests run the mapping backwards, cast a
 * ray and switch cameras on and off.
 */
#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  CameraTest() : app(test_support::QuietApp()), scope(app) {
    app.Service<Screen>().SetSize(1600, 900);
    GameObject* go = app.scene().CreateObject("Main Camera");
    go->SetTag("MainCamera");
    cam = go->AddComponent<Camera>();
    cam->fieldOfView = 90.f;
  }
  App app;
  AppScope scope;
  Camera* cam;
};

struct ProjectionCase {
  const char* what;
  Vec3 camPos;
  Vec3 camEuler;
  Vec3 world;
  // x and y run from 0 to 1 across the view, but z is the distance along the camera's forward axis
  // in world units, negative behind it.
  Vec3 viewport;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ProjectionCase; failures then name the case instead of dumping bytes.
void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.what; }

class CameraProjection : public CameraTest, public ::testing::WithParamInterface<ProjectionCase> {};

// 90 degrees vertical at 16:9: at depth d the view spans y in [-d, d] and x in [-16d/9, 16d/9].
TEST_P(CameraProjection, WorldToViewport) {
  const auto& c = GetParam();
  cam->transform().SetPosition(c.camPos);
  cam->transform().SetRotation(Euler(c.camEuler));
  Vec3 v = cam->WorldToViewportPoint(c.world);
  EXPECT_NEAR(v.x, c.viewport.x, 1e-4f) << c.what;
  EXPECT_NEAR(v.y, c.viewport.y, 1e-4f) << c.what;
  EXPECT_NEAR(v.z, c.viewport.z, 1e-4f) << c.what;
  // the screen point is the viewport point in pixels from the bottom left
  Vec3 s = cam->WorldToScreenPoint(c.world);
  EXPECT_NEAR(s.x, c.viewport.x * 1600.f, 1e-2f) << c.what;
  EXPECT_NEAR(s.y, c.viewport.y * 900.f, 1e-2f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraProjection,
    ::testing::Values(
        ProjectionCase{"straight ahead is the centre", {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {0.5f, 0.5f, 10}},
        ProjectionCase{"top edge", {0, 0, 0}, {0, 0, 0}, {0, 10, 10}, {0.5f, 1.f, 10}},
        ProjectionCase{"right edge uses the aspect", {0, 0, 0}, {0, 0, 0}, {160.f / 9.f, 0, 10}, {1.f, 0.5f, 10}},
        ProjectionCase{"+x is right", {0, 0, 0}, {0, 0, 0}, {4, -2, 8}, {0.5f + 0.5f * 4.f / (8.f * 16.f / 9.f), 0.375f, 8}},
        ProjectionCase{"behind has negative depth", {0, 0, 0}, {0, 0, 0}, {0, 0, -5}, {0.5f, 0.5f, -5}},
        ProjectionCase{"turned right by 90 degrees", {0, 0, 0}, {0, 90, 0}, {10, 0, 0}, {0.5f, 0.5f, 10}},
        ProjectionCase{"moved camera", {3, 2, -4}, {0, 0, 0}, {3, 2, 6}, {0.5f, 0.5f, 10}},
        ProjectionCase{"looking down 90 degrees", {0, 10, 0}, {90, 0, 0}, {0, 0, 0}, {0.5f, 0.5f, 10}},
        ProjectionCase{"looking down: +z is up on screen", {0, 10, 0}, {90, 0, 0}, {0, 0, 5}, {0.5f, 0.75f, 10}}));

TEST_F(CameraTest, ViewportToWorldInvertsProjection) {
  cam->transform().SetPosition({1, 5, -3});
  cam->transform().SetRotation(Euler(20, 35, 0));
  for (Vec3 p : {Vec3{0.2f, 0.7f, 12.f}, Vec3{0.9f, 0.1f, 3.f}, Vec3{0.5f, 0.5f, 40.f}}) {
    Vec3 w = cam->ViewportToWorldPoint(p);
    Vec3 back = cam->WorldToViewportPoint(w);
    EXPECT_NEAR(back.x, p.x, 1e-4f);
    EXPECT_NEAR(back.y, p.y, 1e-4f);
    // Depth gets a wider tolerance because z reaches 40, where float rounding is coarser than near
    // 1.
    EXPECT_NEAR(back.z, p.z, 1e-3f);
  }
}

TEST_F(CameraTest, RayThroughCentreRunsAlongForward) {
  cam->transform().SetRotation(Euler(10, 60, 0));
  // Pixel (800, 450) is the middle of the fixture's screen. The ray starts nearClipPlane ahead of
  // the camera, not at its position.
  Ray r = cam->ScreenPointToRay({800, 450, 0});
  Vec3 f = cam->transform().forward();
  EXPECT_NEAR(glm::dot(r.direction, f), 1.f, 1e-5f);
  EXPECT_NEAR(glm::length(r.origin - cam->transform().position()), cam->nearClipPlane, 1e-4f);
}

TEST_F(CameraTest, TargetSizeOverridesScreen) {
  EXPECT_EQ(cam->pixelWidth(), 1600);
  cam->SetTargetSize(640, 480);
  EXPECT_EQ(cam->pixelWidth(), 640);
  EXPECT_NEAR(cam->aspect(), 640.f / 480.f, 1e-6f);
}

// MainCamera demands the tag, so with the tagged camera disabled it gives null, while
// CurrentCamera falls back to the untagged one. Once enabled again, the tagged camera wins even
// though the other has depth 5.
TEST_F(CameraTest, MainCameraNeedsTagAndEnabledCamera) {
  EXPECT_EQ(MainCamera(app.scene()), cam);
  GameObject* other = app.scene().CreateObject("Other");
  auto* second = other->AddComponent<Camera>();
  second->depth = 5;
  cam->SetEnabled(false);
  EXPECT_EQ(MainCamera(app.scene()), nullptr);
  EXPECT_EQ(CurrentCamera(app.scene()), second);
  cam->SetEnabled(true);
  EXPECT_EQ(CurrentCamera(app.scene()), cam);
}

}  // namespace
}  // namespace zv
