#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/input/orbit_camera.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

class InputTest : public ::testing::Test {
 protected:
  InputTest() : app(test_support::QuietApp()), scope(app), in(app.Service<Input>()) { in.SetWindowSize(1920, 1080); }
  App app;
  AppScope scope;
  Input& in;
};

TEST_F(InputTest, KeyDownHoldsForExactlyOneFrame) {
  in.KeyDown(Key::Alpha3);
  app.Step(0.016);
  EXPECT_TRUE(in.GetKeyDown(Key::Alpha3));
  EXPECT_TRUE(in.GetKey(Key::Alpha3));
  app.Step(0.016);
  EXPECT_FALSE(in.GetKeyDown(Key::Alpha3));
  EXPECT_TRUE(in.GetKey(Key::Alpha3));
  in.KeyUp(Key::Alpha3);
  app.Step(0.016);
  EXPECT_TRUE(in.GetKeyUp(Key::Alpha3));
  EXPECT_FALSE(in.GetKey(Key::Alpha3));
  app.Step(0.016);
  EXPECT_FALSE(in.GetKeyUp(Key::Alpha3));
}

TEST_F(InputTest, TapWithinOneFrameIsStillSeen) {
  in.KeyDown(Key::Keypad7);
  in.KeyUp(Key::Keypad7);
  app.Step(0.016);
  EXPECT_TRUE(in.GetKeyDown(Key::Keypad7));
  EXPECT_TRUE(in.GetKeyUp(Key::Keypad7));
  EXPECT_FALSE(in.GetKey(Key::Keypad7));
}

struct AxisCase {
  std::vector<Key> keys;
  float horizontal, vertical;
};

class InputAxes : public InputTest, public ::testing::WithParamInterface<AxisCase> {};

TEST_P(InputAxes, KeyboardAxes) {
  for (Key k : GetParam().keys) in.KeyDown(k);
  app.Step(0.016);
  EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), GetParam().horizontal);
  EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), GetParam().vertical);
}

INSTANTIATE_TEST_SUITE_P(Table, InputAxes,
                         ::testing::Values(AxisCase{{}, 0, 0}, AxisCase{{Key::W}, 0, 1}, AxisCase{{Key::S, Key::D}, 1, -1},
                                           AxisCase{{Key::A, Key::D}, 0, 0}, AxisCase{{Key::LeftArrow, Key::UpArrow}, -1, 1},
                                           AxisCase{{Key::W, Key::UpArrow}, 0, 1}));

TEST_F(InputTest, JoystickDragGivesAxesAndKeysAddClamped) {
  Vec2 c = in.joystick().centre();
  in.PointerDown(c);
  in.PointerMove(c + Vec2{in.joystick().radius() * 0.5f, 0.f});
  app.Step(0.016);
  EXPECT_NEAR(in.GetAxis("Horizontal"), 0.5f, 1e-4f);
  in.PointerMove(c + Vec2{0.f, -in.joystick().radius() * 3.f});  // far above: clamped to the rim
  in.KeyDown(Key::W);
  app.Step(0.016);
  EXPECT_NEAR(in.GetAxis("Vertical"), 1.f, 1e-4f);
  EXPECT_NEAR(in.GetAxis("Horizontal"), 0.f, 1e-4f);
  EXPECT_EQ(in.lookDelta(), Vec2(0.f)) << "a stick drag does not turn the camera";
  in.PointerUp();
  in.KeyUp(Key::W);
  app.Step(0.016);
  EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 0.f);
}

TEST_F(InputTest, JoystickFollowsWindowScaleAndCorner) {
  in.SetWindowSize(960, 540);
  Vec2 c = in.joystick().centre() * 0.5f;  // window pixels of the stick centre
  in.PointerDown(c + Vec2{0.f, -in.joystick().radius() * 0.25f});
  app.Step(0.016);
  EXPECT_NEAR(in.GetAxis("Vertical"), 0.5f, 1e-4f);
  in.PointerUp();
  in.joystick().PlaceBottomRight();
  EXPECT_GT(in.joystick().centre().x, 960.f);
}

TEST_F(InputTest, VirtualAndKeyboardButtons) {
  in.SetVirtualButton("Fire1", true);
  app.Step(0.016);
  EXPECT_TRUE(in.GetButtonDown("Fire1"));
  EXPECT_FLOAT_EQ(in.GetAxis("Fire1"), 1.f);
  EXPECT_FALSE(in.GetButton("Fire2"));
  in.KeyDown(Input::kJumpKey);
  app.Step(0.016);
  EXPECT_FALSE(in.GetButtonDown("Fire1")) << "already held";
  in.SetVirtualButton("Fire1", false);
  app.Step(0.016);
  EXPECT_FALSE(in.GetButtonUp("Fire1")) << "the key still holds it";
  in.KeyUp(Input::kJumpKey);
  app.Step(0.016);
  EXPECT_TRUE(in.GetButtonUp("Fire1"));
  in.KeyDown(Input::kDodgeKey);
  app.Step(0.016);
  InputState s = in.ReadState();
  EXPECT_TRUE(s.dodge);
  EXPECT_FALSE(s.jump);
}

TEST_F(InputTest, DragOutsideInterfaceAndStickTurnsTheCamera) {
  in.PointerDown({1000, 300});
  in.PointerMove({1030, 290});
  app.Step(0.016);
  EXPECT_EQ(in.lookDelta(), Vec2(30, -10));
  EXPECT_TRUE(in.pointerDownThisFrame());
  app.Step(0.016);
  EXPECT_EQ(in.lookDelta(), Vec2(0.f)) << "look motion is per frame";
  in.PointerUp();
  in.SetPointerOverInterface(true);
  in.PointerDown({1000, 300});
  in.PointerMove({1100, 300});
  app.Step(0.016);
  EXPECT_EQ(in.lookDelta(), Vec2(0.f)) << "a press on the interface is the interface's";
}

TEST_F(InputTest, ReleaseAllDropsHeldInput) {
  in.KeyDown(Key::D);
  in.SetVirtualButton("Fire2", true);
  app.Step(0.016);
  in.ReleaseAll();
  app.Step(0.016);
  EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.f);
  EXPECT_TRUE(in.GetButtonUp("Fire2"));
}

TEST_F(InputTest, OrbitCameraFollowsAndTurnsWithInvertedLook) {
  GameObject* target = app.scene().CreateObject("target");
  target->transform().SetPosition({5, 0, 5});
  auto* rig = app.scene().CreateObject("cam")->AddComponent<OrbitCamera>();
  rig->SetTarget(target);
  rig->SetAngles(0.f, 0.f);
  rig->height = 0.f;
  rig->distance = 10.f;
  rig->Snap();
  EXPECT_NEAR(glm::length(rig->transform().position() - Vec3(5, 0, -5)), 0.f, 1e-4f) << "yaw 0 sits on -z of the target";
  EXPECT_NEAR(glm::dot(rig->transform().forward(), Vec3(0, 0, 1)), 1.f, 1e-5f);

  rig->SetAngles(90.f, 0.f);
  rig->Snap();
  EXPECT_NEAR(rig->transform().position().x, -5.f, 1e-3f) << "yaw 90 looks along +x";

  rig->Look({40.f, 0.f});
  float turned = rig->yaw;
  rig->invertLook = true;
  rig->Look({40.f, 0.f});
  EXPECT_NEAR(rig->yaw, 90.f, 1e-4f) << "inverted look turns back the same amount";
  EXPECT_GT(turned, 90.f);

  rig->SetAngles(0.f, 500.f);
  EXPECT_FLOAT_EQ(rig->tilt, rig->maxTilt);
}

TEST_F(InputTest, OrbitCameraReadsTheFramesLookDrag) {
  auto* rig = app.scene().CreateObject("cam")->AddComponent<OrbitCamera>();
  rig->SetAngles(0.f, 20.f);
  in.PointerDown({1000, 300});
  in.PointerMove({1100, 300});
  app.Step(0.016);
  EXPECT_NEAR(rig->yaw, 100.f * OrbitCamera::kLookDegreesPerPixel, 1e-4f);
}

}  // namespace
}  // namespace zv
