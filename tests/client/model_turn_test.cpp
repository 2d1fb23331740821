// The character's model turns to face where the body runs; the body itself does not turn.
#include <gtest/gtest.h>

#include <cmath>

#include "app/client/model_turn.h"
#include "platform/core/app.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_quality.h"

namespace zv::client {
namespace {

constexpr float kDt = 1.f / 60.f;
constexpr float kPi = 3.14159265f;

class ModelTurnTest : public ::testing::Test {
 protected:
  ModelTurnTest() : scope_(app_) {
    body_ = app_.scene().CreateObject("Player");
    body_->AddComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject* model = app_.scene().CreateObject("Model", body_);
    GameObject* nose = app_.scene().CreateObject("Nose", model);
    nose->transform().SetLocalPosition({0.f, 0.f, 0.5f});
    nose_ = nose->AddComponent<MeshRenderer>();
  }
  // Moves the body by `step` per frame for `frames` frames.
  void Run(Vec3 step, int frames) {
    for (int i = 0; i < frames; ++i) {
      body_->transform().SetPosition(body_->transform().position() + step);
      turns_.Update(app_.scene(), kDt);
    }
  }
  // Where the nose is drawn, relative to the body.
  Vec3 DrawnNose() {
    Mat4 w = turns_.Turned(*nose_, nose_->transform().localToWorldMatrix());
    return Vec3(w[3]) - body_->transform().position();
  }

  App app_;
  AppScope scope_;
  GameObject* body_ = nullptr;
  MeshRenderer* nose_ = nullptr;
  ModelTurns turns_;
};

TEST_F(ModelTurnTest, FacesTheRunningDirectionSmoothlyAndTheBodyStays) {
  Quat before = body_->transform().rotation();
  Run({0.f, 0.f, 0.f}, 1);
  // running along +x at 6 m/s: a few frames in, part of the way round; after half a second, there
  Run({0.1f, 0.f, 0.f}, 3);
  float early = turns_.HeadingOf(*body_);
  EXPECT_GT(early, 0.2f);
  EXPECT_LT(early, kPi / 2 - 0.2f) << "a snap, not a turn";
  Run({0.1f, 0.f, 0.f}, 30);
  EXPECT_NEAR(turns_.HeadingOf(*body_), kPi / 2, 0.01f);
  Vec3 nose = DrawnNose();
  EXPECT_NEAR(nose.x, 0.5f, 1e-3f);
  EXPECT_NEAR(nose.z, 0.f, 1e-3f);
  // the body and its children keep their own rotation: only the drawing turns
  EXPECT_FLOAT_EQ(glm::dot(body_->transform().rotation(), before), 1.f);
  EXPECT_NEAR(nose_->transform().position().z - body_->transform().position().z, 0.5f, 1e-4f);
}

TEST_F(ModelTurnTest, StandingOrCreepingKeepsTheHeadingAndTheShortWayRoundIsTaken) {
  Run({0.f, 0.f, 0.f}, 1);
  Run({0.f, 0.f, -0.1f}, 40);  // running towards -z: heading +-pi
  EXPECT_NEAR(std::abs(turns_.HeadingOf(*body_)), kPi, 0.01f);
  // below the threshold speed, and straight up (a jump): no change
  Run({ModelTurns::kMinSpeed * kDt * 0.5f, 0.f, 0.f}, 20);
  Run({0.f, 0.2f, 0.f}, 20);
  EXPECT_NEAR(std::abs(turns_.HeadingOf(*body_)), kPi, 0.01f);
  // from facing -z to running towards -x (-pi/2): a quarter turn, not three quarters
  Run({-0.1f, 0.f, 0.f}, 2);
  float h = turns_.HeadingOf(*body_);
  EXPECT_LT(h, -kPi / 2) << "turned through +z instead of the short way";
  Run({-0.1f, 0.f, 0.f}, 40);
  EXPECT_NEAR(turns_.HeadingOf(*body_), -kPi / 2, 0.01f);
}

TEST(RenderQualityTest, LowIsPlainAndHighHasShadowsAndAntiAliasing) {
  const RenderQuality& low = RenderQualityFor(0);
  const RenderQuality& mid = RenderQualityFor(1);
  const RenderQuality& high = RenderQualityFor(2);
  EXPECT_EQ(low.shadowMapSize, 0);
  EXPECT_EQ(low.msaaSamples, 0);
  EXPECT_FALSE(low.postAntialias);
  EXPECT_FALSE(low.specular);
  EXPECT_GT(high.shadowMapSize, 0);
  // smoothed edges by the post pass: multisampling costs software GL a whole frame more
  EXPECT_TRUE(high.postAntialias || high.msaaSamples > 1);
  EXPECT_TRUE(high.specular);
  EXPECT_LE(low.segments, mid.segments);
  EXPECT_LE(mid.segments, high.segments);
  EXPECT_LE(mid.shadowMapSize, high.shadowMapSize);
  // out-of-range levels clamp
  EXPECT_EQ(RenderQualityFor(-3).shadowMapSize, low.shadowMapSize);
  EXPECT_EQ(RenderQualityFor(9).postAntialias, high.postAntialias);
}

}  // namespace
}  // namespace zv::client
