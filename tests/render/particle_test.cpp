/*
 * Runs a particle system under simulated time and checks how particles are born, fade, move and
 * end. The fixture makes one predictable emitter with no randomness, a one second lifetime and 20
 * births per second, so counts follow from elapsed time. Tests start it with Play, or add
 * particles directly with Emit, then advance the app and inspect the living particles. Nothing
 * plays until a test asks for it.
 */
#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/render/particle_system.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

class ParticleTest : public ::testing::Test {
 protected:
  ParticleTest() : app(test_support::QuietApp()), scope(app) {
    obj = app.scene().CreateObject("fx");
    ps = obj->AddComponent<ParticleSystem>();
    // Set before the constructor's step runs the first frame; tests rely on finding the system
    // idle.
    ps->main.playOnAwake = false;
    ps->main.startLifetime = 1.f;
    ps->randomness = 0.f;
    ps->emission.rateOverTime = 20.f;
    app.Step(0.f);
  }
  App app;
  AppScope scope;
  GameObject* obj;
  ParticleSystem* ps;
};

TEST_F(ParticleTest, EmitsAtItsRateWhilePlaying) {
  EXPECT_FALSE(ps->isPlaying());
  app.Advance(0.5, 0.05);
  EXPECT_EQ(ps->particleCount(), 0) << "not playing: nothing is born";
  ps->Play();
  app.Advance(0.5, 0.05);
  // 20 per second for 0.5 s is 10; the margin of one allows for a birth falling on either side of
  // a frame boundary.
  EXPECT_NEAR(ps->particleCount(), 10, 1);
  EXPECT_TRUE(ps->isEmitting());
}

TEST_F(ParticleTest, StopLetsParticlesFadeAndDie) {
  ps->Play();
  app.Advance(0.5, 0.05);
  ps->Stop();
  int before = ps->particleCount();
  ASSERT_GT(before, 0);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->IsAlive());
  float alphaBefore = ps->particles().front().color.a;
  // The oldest particle is at most 0.5 s old at Stop, so it is still alive at 0.8 s. The further
  // full second below outlasts even the youngest.
  app.Advance(0.3, 0.05);
  EXPECT_LE(ps->particleCount(), before) << "no new particles after Stop";
  ASSERT_GT(ps->particleCount(), 0);
  EXPECT_LT(ps->particles().front().color.a, alphaBefore) << "particles fade as they age";
  app.Advance(1.0, 0.05);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleTest, StopAndClearDropsParticlesAtOnce) {
  ps->Play();
  app.Advance(0.5, 0.05);
  ps->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleTest, StopWithChildrenReachesDescendants) {
  GameObject* child = app.scene().CreateObject("child", obj);
  auto* cps = child->AddComponent<ParticleSystem>();
  cps->main.playOnAwake = false;
  app.Step(0.f);
  // Play reaches descendants by default, as Stop does, so the child starts although its own
  // playOnAwake is off.
  ps->Play();
  EXPECT_TRUE(cps->isEmitting());
  ps->Stop(false);
  EXPECT_TRUE(cps->isEmitting()) << "without children only this system stops";
  ps->Stop();
  EXPECT_FALSE(cps->isEmitting());
}

TEST_F(ParticleTest, EmitWorksWithoutPlayingAndHonoursMax) {
  ps->main.maxParticles = 5;
  ps->Emit(20);
  EXPECT_EQ(ps->particleCount(), 5);
}

TEST_F(ParticleTest, OneShotSystemEndsAfterDurationAndCanRemoveItsObject) {
  ps->main.loop = false;
  ps->main.duration = 0.5f;
  ps->main.stopAction = ParticleStopAction::Destroy;
  ps->Play();
  // The raw pointers obj and ps dangle once the object is destroyed. The Ref turns false instead,
  // so it is all that may be used after the last Advance.
  Ref<GameObject> ref(obj);
  app.Advance(0.6, 0.05);
  EXPECT_FALSE(ps->isEmitting());
  // The last births come at about 0.5 s and live one second, so by 2.1 s in total none is left and
  // the stop action has run.
  app.Advance(1.5, 0.05);
  EXPECT_FALSE(ref) << "object removed after its last particle";
}

TEST_F(ParticleTest, StartColourChangeKeepsLivingParticles) {
  ps->endAlpha = 1.f;
  ps->main.startColor = Color::Bytes(255, 0, 0);
  ps->Emit(1);
  // A particle takes its colour at birth, so this change must affect only the next Emit.
  ps->main.startColor = Color::Bytes(0, 0, 255);
  ps->Emit(1);
  app.Step(0.1);
  ASSERT_EQ(ps->particleCount(), 2);
  EXPECT_FLOAT_EQ(ps->particles()[0].color.r, 1.f);
  EXPECT_FLOAT_EQ(ps->particles()[1].color.b, 1.f);
}

TEST_F(ParticleTest, ParticlesMoveFromTheEmitterInWorldSpace) {
  obj->transform().SetPosition({10, 0, 0});
  ps->shape.shape = ParticleShape::Cone;
  // Zero radius and zero angle shrink the cone to a line: the particle starts exactly at the
  // emitter and rises at 2 units per second, reaching 0.5 after 0.25 s.
  ps->shape.radius = 0.f;
  ps->shape.angle = 0.f;
  ps->main.startSpeed = 2.f;
  ps->Emit(1);
  EXPECT_NEAR(ps->particles()[0].position.x, 10.f, 1e-4f);
  app.Step(0.25);
  // cone along the emitter's up axis
  EXPECT_NEAR(ps->particles()[0].position.y, 0.5f, 1e-3f);
  obj->transform().SetPosition({0, 0, 0});
  // With no time passing, any shift in the particle could come only from the emitter's move.
  app.Step(0.f);
  EXPECT_NEAR(ps->particles()[0].position.x, 10.f, 1e-4f) << "world-space particles stay where they are";
}

}  // namespace
}  // namespace zv
