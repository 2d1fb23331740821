// The local character under scripted input: one dodge per press, the dodge's direction,
// and what a character in the air cannot do.
#include "characters/player_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "match/game_controller.h"
#include "match_fixture.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"

namespace zv::game {
namespace {

using namespace test;

Vec3 Flat(const Vec3& v) {
  return {v.x, 0.f, v.z};
}

// One player alone in a room, its stick and buttons set by the test.
class PlayerControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<MatchHarness>(Options(1));
    ASSERT_TRUE(h_->Start());
    h_->player(0).script = [in = input_] { return *in; };
    ASSERT_TRUE(WaitForPlay(*h_));
    pc_ = Gc(*h_, 0).localPlayer()->GetComponent<PlayerController>();
    body_ = pc_->rigidbody.get();
    ASSERT_TRUE(pc_->enabled());
  }
  // Back on the spawn spot, standing, at rest.
  void Park() {
    *input_ = {};
    h_->With(0, [&] {
      Transform& t = pc_->transform();
      t.SetPosition(Gc(*h_, 0).playerSpawnPoints[0].position);
      body_->SetVelocity(vec3::zero);
      return 0;
    });
    h_->Advance(1.2);  // outlasts a running dodge brake
    ASSERT_FALSE(pc_->inAir);
    ASSERT_LT(Magnitude(Flat(body_->velocity())), 0.05f);
  }
  Vec3 CameraRight() const { return Normalized(Flat(MainCamera(h_->player(0).app->scene())->transform().right())); }
  Vec3 CameraForward() const { return Flat(MainCamera(h_->player(0).app->scene())->transform().forward()); }

  std::unique_ptr<MatchHarness> h_;
  std::shared_ptr<InputState> input_ = std::make_shared<InputState>();
  PlayerController* pc_ = nullptr;
  Rigidbody* body_ = nullptr;
};

TEST_F(PlayerControllerTest, OneDodgePerPress) {
  struct Press {
    int framesDown, framesUp;
  };
  struct Case {
    const char* name;
    std::vector<Press> presses;
    int dodges;
  };
  const Case cases[] = {
      {"held for a second", {{60, 10}}, 1},
      {"released and pressed again", {{12, 12}, {12, 12}}, 2},
      {"three short taps", {{6, 6}, {6, 6}, {6, 6}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Park();
    const int before = pc_->dodgesStarted();
    for (const Press& p : c.presses) {
      input_->dodge = true;
      h_->Step(p.framesDown);
      input_->dodge = false;
      h_->Step(p.framesUp);
    }
    EXPECT_EQ(pc_->dodgesStarted() - before, c.dodges);
  }
}

TEST_F(PlayerControllerTest, DodgeGoesWhereTheStickMostlyPoints) {
  struct Case {
    const char* name;
    float x, y;     // stick
    bool sideways;  // along the camera's right, else along its forward
    float scale;    // the stick value the direction is multiplied by
  };
  const Case cases[] = {
      {"mostly right", 1.f, 0.2f, true, 1.f},      {"mostly left", -0.8f, 0.3f, true, -0.8f},
      {"mostly forward", 0.3f, 0.9f, false, 0.9f}, {"mostly back", 0.4f, -0.7f, false, -0.7f},
      {"no stick", 0.f, 0.f, false, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Park();
    const Vec3 axis = c.sideways ? CameraRight() : CameraForward();
    const int before = pc_->dodgesStarted();
    input_->horizontal = c.x;
    input_->vertical = c.y;
    input_->dodge = true;
    h_->Step(2);
    *input_ = {};
    ASSERT_EQ(pc_->dodgesStarted() - before, 1);
    const Vec3 v = Flat(body_->velocity());
    // The impulse (700 on 70 kg) dwarfs the stick's push over these frames.
    EXPECT_GT(Dot(Normalized(v), Normalized(axis * c.scale)), 0.97f);
    EXPECT_NEAR(Magnitude(v), 10.f * Magnitude(axis) * std::abs(c.scale), 1.5f);
  }
}

TEST_F(PlayerControllerTest, NoMoveAndNoJumpInTheAir) {
  // On the ground both work.
  Park();
  input_->vertical = 1.f;
  h_->Advance(0.5);
  EXPECT_GT(Magnitude(Flat(body_->velocity())), 3.f);
  Park();
  input_->jump = true;
  h_->Step(3);
  EXPECT_GT(body_->velocity().y, 6.f);
  // Dropped from high up, it falls straight down whatever it is told.
  Park();
  h_->With(0, [&] {
    pc_->transform().SetPosition(pc_->transform().position() + Vec3(0.f, 12.f, 0.f));
    return 0;
  });
  h_->Step(3);
  ASSERT_TRUE(pc_->inAir);
  input_->vertical = 1.f;
  input_->horizontal = 0.6f;
  input_->jump = true;
  float maxUp = -1e9f, maxFlat = 0.f;
  for (int f = 0; f < 45 && pc_->inAir; ++f) {
    h_->Step();
    maxUp = std::max(maxUp, body_->velocity().y);
    maxFlat = std::max(maxFlat, Magnitude(Flat(body_->velocity())));
  }
  EXPECT_LT(maxUp, 0.f);
  EXPECT_LT(maxFlat, 0.05f);
  EXPECT_FALSE(pc_->canJump);
}

}  // namespace
}  // namespace zv::game
