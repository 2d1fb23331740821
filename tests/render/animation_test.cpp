/*
 * Plays clips on an Animation component under simulated time and checks the position or scale they
 * leave on objects. The fixture registers four clips that move x from 0 to 10 over one second and
 * differ only in name and wrap mode, so x is ten times the normalized time. Tests either call Play
 * and advance the app in 0.05 s steps, or set a state's fields by hand and call Sample, which
 * poses the object with no time passing.
 */
#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/render/animation.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

// The empty path makes the track act on the object that holds the Animation, not on a child.
AnimationClip Slide(const char* name, float length, WrapMode wrap) {
  return {name, length, wrap, {{"", TrackProperty::LocalPosition, {{0.f, {0, 0, 0}}, {length, {10, 0, 0}}}}}};
}

class AnimationTest : public ::testing::Test {
 protected:
  AnimationTest() : app(test_support::QuietApp()), scope(app) {
    obj = app.scene().CreateObject("panel");
    anim = obj->AddComponent<Animation>();
    anim->AddClip(Slide("Once", 1.f, WrapMode::Once));
    anim->AddClip(Slide("Loop", 1.f, WrapMode::Loop));
    anim->AddClip(Slide("Ping", 1.f, WrapMode::PingPong));
    anim->AddClip(Slide("Clamp", 1.f, WrapMode::ClampForever));
    // A step of zero seconds runs a frame without moving the clock, so each test starts with the
    // component set up and time still at zero.
    app.Step(0.f);
  }
  float X() const { return obj->transform().localPosition().x; }
  // Keep app declared before scope: members are built in this order and destroyed in reverse, and
  // scope refers to app.
  App app;
  AppScope scope;
  GameObject* obj;
  Animation* anim;
};

struct WrapCase {
  const char* clip;
  double seconds;
  float expectedX;
  bool stillPlaying;
};

class AnimationWrap : public AnimationTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(AnimationWrap, PoseAndStateAfterTime) {
  const auto& c = GetParam();
  ASSERT_TRUE(anim->Play(c.clip));
  app.Advance(c.seconds, 0.05);
  EXPECT_NEAR(X(), c.expectedX, 0.02f) << c.clip << " after " << c.seconds;
  EXPECT_EQ(anim->IsPlaying(c.clip), c.stillPlaying) << c.clip;
}

// Past the end, Loop at 1.25 s wraps to 0.25 (x 2.5) and Ping runs back to 0.75 (x 7.5). Once and
// Clamp both leave x at 10, but only Clamp still counts as playing.
INSTANTIATE_TEST_SUITE_P(Table, AnimationWrap,
                         ::testing::Values(WrapCase{"Once", 0.5, 5.f, true}, WrapCase{"Once", 1.5, 10.f, false},
                                           WrapCase{"Loop", 1.25, 2.5f, true}, WrapCase{"Ping", 1.25, 7.5f, true},
                                           WrapCase{"Clamp", 3.0, 10.f, true}));

TEST_F(AnimationTest, OnceRewindsWhenItEnds) {
  anim->Play("Once");
  app.Advance(1.2, 0.05);
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_FLOAT_EQ((*anim)["Once"]->time, 0.f);
}

TEST_F(AnimationTest, PlaysBackwardFromItsEnd) {
  AnimationState* s = anim->State("Once");
  s->speed = -1.f;
  // At negative speed the start time 0 is already the end, so time is moved to the length first
  // and Play must keep it. After 0.25 s the time is 0.75, hence x 7.5.
  s->time = s->length();
  anim->Play("Once");
  app.Advance(0.25, 0.05);
  EXPECT_NEAR(X(), 7.5f, 0.02f);
  app.Advance(1.0, 0.05);
  EXPECT_NEAR(X(), 0.f, 0.02f) << "ends on the first pose";
  EXPECT_FALSE(anim->IsPlaying("Once"));
}

TEST_F(AnimationTest, SpeedScalesTimeAndNormalizedTimeFollows) {
  anim->State("Loop")->speed = 2.f;
  anim->Play("Loop");
  app.Advance(0.2, 0.05);
  EXPECT_NEAR(anim->State("Loop")->time, 0.4f, 1e-3f);
  EXPECT_NEAR(anim->State("Loop")->normalizedTime(), 0.4f, 1e-3f);
}

TEST_F(AnimationTest, PlayStopsTheOthersAndUnknownNameFails) {
  anim->Play("Loop");
  anim->Play("Clamp");
  EXPECT_FALSE(anim->IsPlaying("Loop"));
  EXPECT_TRUE(anim->IsPlaying("Clamp"));
  // A failed Play returns false before disturbing anything, so the clip already running goes on.
  EXPECT_FALSE(anim->Play("Missing"));
  EXPECT_TRUE(anim->IsPlaying("Clamp"));
}

TEST_F(AnimationTest, SampleShowsAPoseWithoutPlaying) {
  AnimationState* s = anim->State("Once");
  // Without Play, a state adds to the pose only through the enabled flag and weight set here.
  s->enabled = true;
  s->weight = 1.f;
  s->SetNormalizedTime(0.3f);
  anim->Sample();
  EXPECT_NEAR(X(), 3.f, 1e-4f);
  s->SetNormalizedTime(0.f);
  anim->Sample();
  EXPECT_NEAR(X(), 0.f, 1e-4f);
}

TEST_F(AnimationTest, WeightBlendsTowardsThePose) {
  AnimationState* s = anim->State("Once");
  s->enabled = true;
  // At time 1 the clip gives x 10; half weight mixes it with the resting x of 0, giving 5.
  s->weight = 0.5f;
  s->time = 1.f;
  anim->Sample();
  EXPECT_NEAR(X(), 5.f, 1e-4f);
}

TEST_F(AnimationTest, TracksReachChildrenByPath) {
  GameObject* child = app.scene().CreateObject("Arm", obj);
  anim->AddClip({"Wave", 1.f, WrapMode::Once, {{"Arm", TrackProperty::LocalScale, {{0.f, {1, 1, 1}}, {1.f, {3, 3, 3}}}}}});
  anim->Play("Wave");
  app.Advance(0.5, 0.05);
  EXPECT_NEAR(child->transform().localScale().x, 2.f, 0.02f);
  EXPECT_NEAR(X(), 0.f, 1e-5f) << "the object itself stays";
}

}  // namespace
}  // namespace zv
