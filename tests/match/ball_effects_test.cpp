// The ball's own effects: freeze and its end, breaking the frost by touch, the portal
// respawn keeping its motion, the court colour on the centre line, the blinking lights and
// the projection line.
#include <gtest/gtest.h>

#include <memory>

#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
#include "match/game_controller.h"
#include "match_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/core/transform.h"

namespace zv::game {
namespace {

using namespace test;

// Drops the vertical part, so falling and bouncing do not disturb comparisons of speed along the
// court.
Vec3 Flat(const Vec3& v) {
  return {v.x, 0.f, v.z};
}

// One player alone with the ball; the test moves both.
class BallEffectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<MatchHarness>(Options(1));
    ASSERT_TRUE(h_->Start());
    ASSERT_TRUE(WaitForPlay(*h_));
    // The harness owns the match; ball_ and body_ are plain pointers into its scene and are valid
    // only while h_ lives.
    ball_ = Ball(*h_, 0);
    ASSERT_NE(ball_, nullptr);
    body_ = ball_->rigidbody.get();
    // The player out of the way in a corner.
    Do([&] { Gc(*h_, 0).localPlayer()->transform().SetPosition({-40.f, 1.f, -80.f}); });
    h_->Step(2);
  }
  // With expects a callable that returns a value and runs it with client 0's app as the current
  // one; this wrapper supplies the return value for actions that have none.
  template <class F>
  void Do(F&& f) {
    h_->With(0, [&] {
      f();
      return 0;
    });
  }
  void Put(const Vec3& at, const Vec3& velocity = vec3::zero) {
    Do([&] {
      ball_->transform().SetPosition(at);
      body_->SetVelocity(velocity);
      // Spin is cleared as well, otherwise what is left from earlier motion could bend the path
      // after the move.
      body_->SetAngularVelocity(vec3::zero);
    });
  }
  bool Frozen() const {
    // A freeze is several things at once: the flag, a kinematic body without gravity, the visible
    // frost and its looping sound. All of them have to agree.
    return ball_->isFreeze && body_->isKinematic() && !body_->useGravity() &&
           ball_->freezeBall.freezeBody->activeSelf() && ball_->freezeBall.freezeLoop->isPlaying();
  }
  // Callers take this count before the frost breaks and compare afterwards, so the check is for
  // exactly one new scatter object whatever was there before.
  int Fragments() {
    return h_->With(
        0, [] { return static_cast<int>(App::Current()->scene().FindObjectsOfType<FreezeBodyScatter>().size()); });
  }
  // Not frozen any more, and the frost went as it should: fragments and the breaking sound.
  void ExpectThawed(int fragmentsBefore) {
    EXPECT_FALSE(ball_->isFreeze);
    EXPECT_FALSE(body_->isKinematic());
    EXPECT_TRUE(body_->useGravity());
    EXPECT_TRUE(ball_->constantForce->enabled());
    EXPECT_FALSE(ball_->freezeBall.freezeBody->activeSelf());
    EXPECT_FALSE(ball_->freezeBall.freezeLoop->isPlaying());
    EXPECT_TRUE(ball_->freezeBall.freezeExplosion->isPlaying());
    EXPECT_EQ(Fragments(), fragmentsBefore + 1);
  }

  std::unique_ptr<MatchHarness> h_;
  BallID* ball_ = nullptr;
  Rigidbody* body_ = nullptr;
};

TEST_F(BallEffectsTest, FreezeHoldsTheBallAndASecondFreezeRestartsTheDuration) {
  // The ball starts in the air and moving, so a freeze that failed to hold it would show as a
  // change of position.
  Put({5.f, 6.f, 10.f}, {4.f, 0.f, 0.f});
  Do([&] { ball_->FreezeStart(2.f); });
  EXPECT_FALSE(ball_->constantForce->enabled());
  h_->Step();
  EXPECT_TRUE(Frozen());
  const int fragments = Fragments();
  h_->Advance(1.5);
  EXPECT_TRUE(Frozen());
  EXPECT_LT(Distance(ball_->transform().position(), Vec3(5.f, 6.f, 10.f)), 0.05f) << "a frozen ball moved";
  Do([&] { ball_->FreezeStart(2.f); });
  h_->Advance(1.8);  // 3.3 s after the first freeze, 1.8 s after the second
  EXPECT_TRUE(Frozen()) << "the first freeze's end still ran";
  EXPECT_EQ(Fragments(), fragments);
  // 1.8 + 0.4 = 2.2 s after the second freeze, just past its 2 s.
  h_->Advance(0.4);
  ExpectThawed(fragments);
  h_->Advance(0.5);
  EXPECT_LT(ball_->transform().position().y, 5.5f) << "falls again";
}

TEST_F(BallEffectsTest, TouchingAFrozenBallBreaksTheFrostAtOnce) {
  Put({0.f, layout::kBallRadius, 20.f});
  h_->Step(2);
  // The freeze lasts far longer than the 1.5 s wait below, so only the touch can end it in time.
  Do([&] { ball_->FreezeStart(10.f); });
  h_->Step(2);
  ASSERT_TRUE(Frozen());
  const int fragments = Fragments();
  GameObject* me = Gc(*h_, 0).localPlayer();
  Rigidbody* runner = me->GetComponent<Rigidbody>();
  Do([&] {
    // The player starts 3 short of the ball's centre and runs straight at it at 12 a second, so
    // contact comes within about a quarter of a second.
    me->transform().SetPosition({0.f, 1.f, 17.f});
    runner->SetVelocity({0.f, 0.f, 12.f});
  });
  ASSERT_TRUE(h_->StepUntil([&] { return !ball_->isFreeze; }, 1.5)) << "the touch did not break the frost";
  ExpectThawed(fragments);
  h_->Step(5);
  EXPECT_GT(Magnitude(body_->velocity()), 1.f) << "the ball did not move off";
}

TEST_F(BallEffectsTest, RespawnMovesTheBallAndKeepsItsSpeedAndDirection) {
  // Its length is 10, from 8 and 6, so the thresholds of 8 and 5 below leave room for some loss.
  const Vec3 v{8.f, 0.f, -6.f};
  Put({-10.f, layout::kBallRadius, 30.f}, v);
  h_->Step();
  // Read after a step, because that is the motion the respawn will find; the step may already have
  // changed the velocity that was set.
  const Vec3 before = body_->velocity();
  ASSERT_GT(Magnitude(Flat(before)), 8.f);
  const Vec3 target{12.f, 5.f, -20.f};
  Do([&] { ball_->Respawn(target, kIdentity); });
  h_->Step(2);
  EXPECT_LT(Magnitude(body_->velocity()), 0.5f) << "not stopped during the effect";
  h_->Advance(0.3);
  EXPECT_LT(Distance(ball_->transform().position(), target), 0.3f);
  // Waits up to 30 frames for the motion to return and gives the frame on which it did, or -1 if
  // it never came.
  const int restored = [&] {
    for (int f = 0; f < 30; ++f) {
      h_->Step();
      if (Magnitude(Flat(body_->velocity())) > 5.f) return f;
    }
    return -1;
  }();
  ASSERT_GE(restored, 0) << "motion never came back";
  // Comparing the vectors checks direction as well as speed; equal magnitudes alone would pass a
  // ball sent off the wrong way.
  EXPECT_LT(Distance(Flat(body_->velocity()), Flat(before)), 0.5f);
}

TEST_F(BallEffectsTest, RespawnFadesTheBallOutAndBackIn) {
  auto* real = ball_->transform().Find("Look/BallBody")->gameObject().GetComponent<MeshRenderer>();
  auto* copy = ball_->transform().Find("RespawnBody")->gameObject().GetComponent<MeshRenderer>();
  ASSERT_TRUE(real && copy);
  EXPECT_TRUE(real->enabled());
  EXPECT_FALSE(copy->enabled());
  Do([&] { ball_->Respawn({12.f, 5.f, -20.f}, kIdentity); });
  // Six frames in, the fade is still under way, so the cutoff has to lie between its ends; once
  // the fade is over it is back at 1.
  h_->Step(6);
  EXPECT_FALSE(real->enabled()) << "the real ball hides while its copy fades";
  EXPECT_TRUE(copy->enabled());
  const float fading = copy->sharedMaterial()->GetFloat("_cutoff");
  EXPECT_LT(fading, 0.9f);
  EXPECT_GT(fading, 0.f);
  h_->Advance(1.5);
  EXPECT_TRUE(real->enabled()) << "back once the copy has faded in again";
  EXPECT_FALSE(copy->enabled());
  EXPECT_FLOAT_EQ(copy->sharedMaterial()->GetFloat("_cutoff"), 1.f);
}

TEST_F(BallEffectsTest, CentreLineKeepsTheColourAndHalfItHad) {
  // The freeze keeps physics from moving the ball, which allows the exact comparison of z below.
  Do([&] { ball_->FreezeStart(60.f); });  // held still wherever it is put
  struct Case {
    const char* name;
    float z;
    Color color;
    Team half;
  };
  // The order of the cases matters: each starts with the colour and half the previous one left.
  // Exactly on the line, at z = 0, neither may change, so the same position is expected blue once
  // and red once.
  const Case cases[] = {
      {"blue half", 5.f, BallID::blueColor, Team::Blue},
      {"on the line, coming from blue", 0.f, BallID::blueColor, Team::Blue},
      {"red half", -0.01f, BallID::redColor, Team::Red},
      {"on the line, coming from red", 0.f, BallID::redColor, Team::Red},
      {"back to blue", 0.01f, BallID::blueColor, Team::Blue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Do([&] { ball_->transform().SetPosition({3.f, 4.f, c.z}); });
    h_->Step(2);
    ASSERT_EQ(ball_->transform().position().z, c.z);
    EXPECT_EQ(ball_->color, c.color);
    EXPECT_EQ(ball_->courtArea, c.half);
    EXPECT_EQ(ball_->ballMat->GetColor("_Color"), c.color);
    EXPECT_EQ(ball_->ballMat->GetColor("_EmissionColor"), c.color);
    for (const MaterialPtr& m : ball_->lightMats) EXPECT_EQ(m->GetColor("_Color"), c.color);
  }
}

TEST_F(BallEffectsTest, OneLightIsLitAtATimeAndItMovesOnEveryFifthOfASecond) {
  // Gives the index of the lit light if exactly one is lit, otherwise a negative number that
  // carries the count: none gives -1 and two give -3. The message below turns it back, as -1 -
  // (-3) = 2.
  auto lit = [&] {
    int found = -1, count = 0;
    for (size_t i = 0; i < ball_->lightMats.size(); ++i) {
      if (ball_->lightMats[i]->IsKeywordEnabled("_EMISSION")) {
        found = static_cast<int>(i);
        ++count;
      }
    }
    return count == 1 ? found : -1 - count;
  };
  ASSERT_GE(lit(), 0);
  int current = lit(), framesLit = 0, changes = 0;
  for (int f = 0; f < 150; ++f) {  // 2.5 s
    h_->Step();
    const int now = lit();
    ASSERT_GE(now, 0) << "lights lit at frame " << f << ": " << -1 - now;
    if (now == current) {
      ++framesLit;
      continue;
    }
    // The next light follows in order, and after index 5 comes 0 again.
    EXPECT_EQ(now, (current + 1) % 6) << "skipped a light";
    // The first change is not timed, because the test began somewhere in the middle of that
    // light's turn.
    if (changes > 0) {
      // Changes can only fall on frame boundaries, so the measured time may differ from the
      // interval by about a frame.
      EXPECT_NEAR(framesLit * kDt, BallID::kBlinkInterval, 1.5 * kDt);
    }
    current = now;
    framesLit = 1;
    ++changes;
  }
  // 2.5 s holds 12 intervals of 0.2 s; one fewer is accepted because of where the run starts and
  // how frames round.
  EXPECT_GE(changes, 11);  // more than one round of the six
}

TEST_F(BallEffectsTest, ProjectionLineDropsFromTheBallToTheFloor) {
  LineRenderer* line = ball_->projectionLine.get();
  ASSERT_NE(line, nullptr);
  // The ball is set moving so that both ends of the line have to be renewed every frame.
  Put({7.f, 9.f, -15.f}, {3.f, 2.f, 1.f});
  for (int f = 0; f < 20; ++f) {
    h_->Step();
    const Vec3 p = ball_->transform().position();
    EXPECT_LT(Distance(line->GetPosition(0), p), 1e-4f);
    // The lower end keeps the ball's x and z and lies at height 0, straight below it.
    EXPECT_LT(Distance(line->GetPosition(1), Vec3(p.x, 0.f, p.z)), 1e-4f);
  }
}

}  // namespace
}  // namespace zv::game
