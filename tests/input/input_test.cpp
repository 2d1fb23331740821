#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/input/orbit_camera.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

class InputTest : public ::testing::Test {
 protected:
  // At 1920 by 1080 window pixels and the stick's own units are the same, so tests can use the
  // stick's centre and radius directly as pointer positions.
  InputTest() : app(test_support::QuietApp()), scope(app), in(app.Service<Input>()) { in.SetWindowSize(1920, 1080); }
  // Members are built in the order declared and destroyed in reverse: scope and in both depend on
  // app, so app has to stay first.
  App app;
  AppScope scope;
  Input& in;
};

// The down and up edges last for a single step, while GetKey stays true from the press until the
// step after the release.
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

// Both events fall before the same step. The two edges are reported even though the key is no
// longer held, otherwise a quick tap during a slow frame would be lost.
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

// Opposite keys cancel to 0, and two keys for the same direction, such as W and UpArrow, give 1
// and not 2.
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
  // Half a radius to the right of the centre reads as 0.5 on the horizontal axis.
  in.PointerMove(c + Vec2{in.joystick().radius() * 0.5f, 0.f});
  app.Step(0.016);
  EXPECT_NEAR(in.GetAxis("Horizontal"), 0.5f, 1e-4f);
  in.PointerMove(c + Vec2{0.f, -in.joystick().radius() * 3.f});  // far above: clamped to the rim
  // The stick already gives 1 upwards and W adds another 1; the sum has to stay at 1. Pointer y
  // grows downwards, which is why the negative offset counts as up.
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

// A desktop hides the stick. Hidden (or left with no area, as the window once did), it
// must read (0, 0): 0 / 0 there made both axes NaN and the character never moved.
TEST_F(InputTest, HiddenOrAreaLessStickLeavesTheKeysInCharge) {
  TouchJoystick& stick = in.joystick();
  const Vec2 c = stick.centre();
  const float r = stick.radius();
  struct Case {
    const char* name;
    bool shown;
    float radius;
  };
  for (const Case& k : {Case{"hidden", false, r}, Case{"no area", true, 0.f}, Case{"NaN area", true, NAN}}) {
    SCOPED_TRACE(k.name);
    stick.SetArea(c, k.radius);
    stick.SetShown(k.shown);
    in.KeyDown(Key::W);
    in.KeyDown(Key::RightArrow);
    app.Step(0.016);
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 1.f);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 1.f);
    in.KeyUp(Key::W);
    in.KeyUp(Key::RightArrow);
    app.Step(0.016);
    EXPECT_FLOAT_EQ(in.GetAxis("Vertical"), 0.f);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.f);
    EXPECT_TRUE(std::isfinite(stick.axes().x) && std::isfinite(stick.axes().y));
    // a press where the stick would be turns the camera instead
    in.PointerDown(c);
    in.PointerMove(c + Vec2{40.f, 0.f});
    app.Step(0.016);
    EXPECT_FALSE(stick.held());
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.f);
    EXPECT_EQ(in.lookDelta(), Vec2(40.f, 0.f));
    in.PointerUp();
    app.Step(0.016);
  }
  // shown again with its area, it steers
  stick.SetArea(c, r);
  stick.SetShown(true);
  in.PointerDown(c);
  in.PointerMove(c + Vec2{r * 0.5f, 0.f});
  app.Step(0.016);
  EXPECT_NEAR(in.GetAxis("Horizontal"), 0.5f, 1e-4f);
  // hiding a held stick lets go of it
  stick.SetShown(false);
  app.Step(0.016);
  EXPECT_FALSE(stick.held());
  EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 0.f);
  in.PointerUp();
}

TEST_F(InputTest, JoystickFollowsWindowScaleAndCorner) {
  in.SetWindowSize(960, 540);
  Vec2 c = in.joystick().centre() * 0.5f;  // window pixels of the stick centre
  // The window is half the reference size, so a quarter radius in window pixels is half a radius
  // in the stick's units, which gives 0.5.
  in.PointerDown(c + Vec2{0.f, -in.joystick().radius() * 0.25f});
  app.Step(0.016);
  EXPECT_NEAR(in.GetAxis("Vertical"), 0.5f, 1e-4f);
  in.PointerUp();
  in.joystick().PlaceBottomRight();
  // The centre is measured in the 1920-wide units and not in window pixels, so more than 960 means
  // the right half.
  EXPECT_GT(in.joystick().centre().x, 960.f);
}

TEST_F(InputTest, VirtualAndKeyboardButtons) {
  in.SetVirtualButton("Fire1", true);
  app.Step(0.016);
  EXPECT_TRUE(in.GetButtonDown("Fire1"));
  EXPECT_FLOAT_EQ(in.GetAxis("Fire1"), 1.f);
  EXPECT_FALSE(in.GetButton("Fire2"));
  // Fire1 now has two holders, the virtual button and the jump key. Its edges come from the
  // combined state, so a second press makes no new down edge, and the up edge waits until both
  // have let go.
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
  // The look motion is the pointer's travel since the press: 1030 - 1000 = 30 and 290 - 300 = -10.
  in.PointerMove({1030, 290});
  app.Step(0.016);
  EXPECT_EQ(in.lookDelta(), Vec2(30, -10));
  EXPECT_TRUE(in.pointerDownThisFrame());
  app.Step(0.016);
  EXPECT_EQ(in.lookDelta(), Vec2(0.f)) << "look motion is per frame";
  in.PointerUp();
  // The flag is set before the press, so this drag belongs to the interface and leaves the camera
  // alone.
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
  // Dropping held input still produces an up edge, so code that waits for a release gets one.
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
  // Snap puts the rig in its place at once, without a step. With no height and no tilt it stands
  // exactly 10 behind the target: z is 5 - 10 = -5.
  rig->Snap();
  EXPECT_NEAR(glm::length(rig->transform().position() - Vec3(5, 0, -5)), 0.f, 1e-4f) << "yaw 0 sits on -z of the target";
  EXPECT_NEAR(glm::dot(rig->transform().forward(), Vec3(0, 0, 1)), 1.f, 1e-5f);

  rig->SetAngles(90.f, 0.f);
  rig->Snap();
  EXPECT_NEAR(rig->transform().position().x, -5.f, 1e-3f) << "yaw 90 looks along +x";

  rig->Look({40.f, 0.f});
  float turned = rig->yaw;
  rig->invertLook = true;
  // The same drag is applied again with the sign reversed, so the yaw has to return to the 90 it
  // had before the first Look; turned keeps the value in between.
  rig->Look({40.f, 0.f});
  EXPECT_NEAR(rig->yaw, 90.f, 1e-4f) << "inverted look turns back the same amount";
  EXPECT_GT(turned, 90.f);

  rig->SetAngles(0.f, 500.f);
  // An angle beyond the limit is cut to maxTilt, not wrapped round.
  EXPECT_FLOAT_EQ(rig->tilt, rig->maxTilt);
}

TEST_F(InputTest, OrbitCameraReadsTheFramesLookDrag) {
  auto* rig = app.scene().CreateObject("cam")->AddComponent<OrbitCamera>();
  rig->SetAngles(0.f, 20.f);
  in.PointerDown({1000, 300});
  in.PointerMove({1100, 300});
  app.Step(0.016);
  // The rig has no target here, and the drag of 100 pixels still turns it during the step.
  EXPECT_NEAR(rig->yaw, 100.f * OrbitCamera::kLookDegreesPerPixel, 1e-4f);
}

// The rig with the ball as its second target: where the yaw ends after some seconds.
struct LeanCase {
  const char* name;
  float startYaw;
  Vec3 ball;  // from the followed character
  bool ballActive;
  float seconds;
  float wantYaw;  // NaN: anything that keeps the ball within the dead zone
};

TEST_F(InputTest, OrbitCameraLeansTowardsItsSecondTargetOutsideTheDeadZone) {
  // NaN serves as the marker for cases without one exact end yaw; it compares unequal even to
  // itself, so the loop tests for it with isnan.
  const float kInside = std::numeric_limits<float>::quiet_NaN();
  // Bearings are measured from +z towards +x: {20, 0, 0} lies at 90 degrees and {5, 0, 20} at
  // about 14. For the case across 180 the ball lies at about -150, which is 210, so from a yaw of
  // 150 the short way is 60 degrees up and not 300 down.
  const LeanCase cases[] = {
      {"ball ahead stays put", 0.f, {0.f, 0.f, 20.f}, true, 2.f, 0.f},
      {"ball within the dead zone stays put", 0.f, {5.f, 0.f, 20.f}, true, 2.f, 0.f},
      {"ball to the right comes into frame", 0.f, {20.f, 0.f, 0.f}, true, 2.f, kInside},
      {"ball behind comes into frame", 0.f, {0.f, 3.f, -25.f}, true, 2.f, kInside},
      {"turns the short way across 180", 150.f, {-10.f, 0.f, -17.3f}, true, 2.f, kInside},
      {"ball at the feet leaves the yaw alone", 0.f, {2.f, 0.f, 0.5f}, true, 2.f, 0.f},
      {"a ball out of play is not followed", 0.f, {20.f, 0.f, 0.f}, false, 2.f, 0.f},
  };
  for (const LeanCase& c : cases) {
    Scene& scene = app.scene();
    GameObject* me = scene.CreateObject("me");
    me->transform().SetPosition({3.f, 1.f, -4.f});
    GameObject* ball = scene.CreateObject("ball");
    ball->transform().SetPosition(me->transform().position() + c.ball);
    ball->SetActive(c.ballActive);
    GameObject* camObj = scene.CreateObject("cam");
    auto* rig = camObj->AddComponent<OrbitCamera>();
    rig->height = 0.f;
    rig->SetTarget(me);
    rig->SetSecondTarget(ball);
    rig->SetAngles(c.startYaw, 20.f);
    rig->Snap();
    // Placing the view starts the hold as well, so its length is added to the run; otherwise the
    // lean would get less than c.seconds to finish.
    for (int f = 0; f < static_cast<int>((OrbitCamera::kLeanHoldAfterLook + c.seconds) * 60.f); ++f) app.Step(1.0 / 60.0);
    const float bearing = glm::degrees(std::atan2(c.ball.x, c.ball.z));
    // The remainder folds the difference into -180 to 180, so a yaw of 210 and a bearing of -150
    // count as the same direction.
    const float off = std::remainder(bearing - rig->yaw, 360.f);
    if (std::isnan(c.wantYaw)) {
      // the short way round, just far enough to bring the ball to the dead zone's edge
      const float needed = std::abs(std::remainder(bearing - c.startYaw, 360.f)) - OrbitCamera::kLeanDeadZone;
      // The lean stops at the edge of the dead zone and does not centre the ball. The second check
      // compares the angle turned with the short way: going the long way would end at the other
      // edge and show a different angle.
      EXPECT_NEAR(std::abs(off), OrbitCamera::kLeanDeadZone, 0.5f) << c.name << ": yaw " << rig->yaw;
      EXPECT_NEAR(std::abs(std::remainder(rig->yaw - c.startYaw, 360.f)), needed, 0.5f) << c.name;
    } else {
      EXPECT_NEAR(std::remainder(rig->yaw - c.wantYaw, 360.f), 0.f, 1e-3f) << c.name;
    }
    EXPECT_NEAR(rig->tilt, 20.f, 1e-4f) << c.name << ": the lean turns the yaw only";
    // Each case builds its own objects; they are removed here so that the next case starts without
    // this rig and ball.
    scene.Destroy(me);
    scene.Destroy(ball);
    scene.Destroy(camObj);
    app.Step(1.0 / 60.0);
  }
}

TEST_F(InputTest, OrbitCameraHoldsTheLeanAfterALookDrag) {
  GameObject* me = app.scene().CreateObject("me");
  GameObject* ball = app.scene().CreateObject("ball");
  ball->transform().SetPosition({20.f, 0.f, 0.f});
  auto* rig = app.scene().CreateObject("cam")->AddComponent<OrbitCamera>();
  rig->SetTarget(me);
  rig->SetSecondTarget(ball);
  rig->SetAngles(0.f, 20.f);
  rig->Snap();
  // The ball lies at a bearing of 90 degrees. These 60 frames are one second, still inside the
  // hold; the 60 after them run past it.
  for (int f = 0; f < 60; ++f) app.Step(1.0 / 60.0);
  EXPECT_FLOAT_EQ(rig->yaw, 0.f) << "a placed view holds before it leans";
  for (int f = 0; f < 60; ++f) app.Step(1.0 / 60.0);
  EXPECT_GT(rig->yaw, 10.f) << "then it turns towards the ball";
  // A manual look starts the hold again, so the rig must not pull back at once.
  rig->Look({-40.f, 0.f});  // the player looks away from the ball, on purpose
  const float looked = rig->yaw;
  for (int f = 0; f < 60; ++f) app.Step(1.0 / 60.0);
  EXPECT_FLOAT_EQ(rig->yaw, looked) << "a second after the drag the player's choice holds";
  for (int f = 0; f < 150; ++f) app.Step(1.0 / 60.0);
  EXPECT_GT(rig->yaw, 90.f - OrbitCamera::kLeanDeadZone - 1.f) << "then the ball is brought back into frame";
  rig->ClearSecondTarget();
  const float settled = rig->yaw;
  // The ball jumps to the opposite side after the target was cleared; a rig that still followed it
  // would turn away from the settled yaw.
  ball->transform().SetPosition({-20.f, 0.f, 0.f});
  for (int f = 0; f < 120; ++f) app.Step(1.0 / 60.0);
  EXPECT_FLOAT_EQ(rig->yaw, settled) << "without a second target the rig only follows";
}

}  // namespace
}  // namespace zv
