// The abilities weapons start on a character by remote call, seen across clients: dash,
// magnet, ring shield, teleport, inverted controls, and the skin a later joiner still sees.
#include <gtest/gtest.h>

#include <memory>

#include "characters/player_controller.h"
#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match_fixture.h"
#include "platform/input/input.h"
#include "platform/input/orbit_camera.h"
#include "platform/net/network_view.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "rooms/remote_call.h"
#include "rooms/room_link.h"

namespace zv::game {
namespace {

using namespace test;

// Drops the height, so speeds and distances compare on the ground plane and a falling or hovering
// body doesn't skew them.
Vec3 Flat(const Vec3& v) {
  return {v.x, 0.f, v.z};
}

// Three players: 0 and 2 blue, 1 red. Everyone parked away from the middle, the ball at rest.
class AbilitiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<MatchHarness>(Options(3));
    ASSERT_TRUE(h_->Start());
    for (int p = 0; p < 3; ++p) {
      // The script and the fixture share one input state: a test writes through inputs_[p] and the
      // script returns the new value the next time it is called. The lambda holds its own pointer,
      // so the state outlives inputs_, which is destroyed before the harness.
      auto in = inputs_[static_cast<size_t>(p)] = std::make_shared<InputState>();
      h_->player(p).script = [in] { return *in; };
    }
    ASSERT_TRUE(WaitForPlay(*h_));
    // PutBall moves the ball on client 0, so the cases rely on that client being the master.
    ASSERT_EQ(Master(*h_), 0);
    // these cases steer by a camera that stays put: the lean towards the ball has its own
    // tests (match_view_test)
    for (int p = 0; p < 3; ++p) {
      if (OrbitCamera* rig = Gc(*h_, p).orbitCamera()) rig->ClearSecondTarget();
    }
    // The characters stand 40 apart in a row at x = -40, 0 and 40, 85 away from the ball along z,
    // so one a case doesn't place stays out of its way.
    for (int p = 0; p < 3; ++p) Place(p, {-40.f + 40.f * static_cast<float>(p), 1.f, -85.f});
    PutBall({0.f, layout::kBallRadius, 0.f});
    h_->Advance(1.0);  // the remote copies catch up
  }
  // In these accessors client picks whose copy of the world is read and p whose character: Pc(1,
  // 0) is player 0's character as client 1 sees it. With both equal it is the player's own body.
  PlayerController* Pc(int client, int p) { return Character(*h_, client, p)->GetComponent<PlayerController>(); }
  Rigidbody* Body(int client, int p) { return Pc(client, p)->rigidbody.get(); }
  Vec3 Pos(int client, int p) { return Character(*h_, client, p)->transform().position(); }
  // Moves player p's character on its own client, at rest.
  void Place(int p, const Vec3& at) {
    GameObject* me = Gc(*h_, p).localPlayer();
    h_->With(p, [&] {
      me->transform().SetPosition(at);
      me->GetComponent<Rigidbody>()->SetVelocity(vec3::zero);
      return 0;
    });
  }
  // Works on client 0's copy, which the others follow over the network. The spin is cleared too,
  // since a ball still turning would roll away from its new spot.
  void PutBall(const Vec3& at) {
    BallID* ball = Ball(*h_, 0);
    h_->With(0, [&] {
      ball->transform().SetPosition(at);
      ball->rigidbody->SetVelocity(vec3::zero);
      ball->rigidbody->SetAngularVelocity(vec3::zero);
      return 0;
    });
  }
  // Player p's own client sends `rpc` on p's character to everyone, buffered.
  void Send(int p, const std::string& rpc, wire::Array args) {
    GameObject* me = Gc(*h_, p).localPlayer();
    h_->With(p, [&] {
      me->GetComponent<net::NetworkView>()->SendRpc(rpc, RpcTarget::AllBuffered, std::move(args));
      return 0;
    });
  }
  template <class Pred>
  bool OnAll(Pred pred) {
    // Stops at the first client that fails. The predicate runs outside any client's With, so it
    // has to reach its objects by client index, as Pc and Ball do.
    for (int i = 0; i < h_->size(); ++i) {
      if (!pred(i)) return false;
    }
    return true;
  }

  std::unique_ptr<MatchHarness> h_;
  std::array<std::shared_ptr<InputState>, 3> inputs_{};
};

TEST_F(AbilitiesTest, DashWaitsThenRunsAtTheBallAndStopsOnHittingIt) {
  const Vec3 start{0.f, 1.f, 30.f};
  Place(0, start);
  PutBall({0.f, layout::kBallRadius, 5.f});
  h_->Step(2);
  h_->With(0, [&] {
    Body(0, 0)->SetVelocity({0.f, 0.f, -6.f});  // running, as when the weapon is fired
    return 0;
  });
  Send(0, "DashRPC", {wire::Value(start)});
  h_->Step(2);
  EXPECT_TRUE(OnAll([&](int i) { return Pc(i, 0)->inDash; }));
  // The body was given a speed of 6 just before the call, so a value under 0.5 shows that the
  // start of the dash brakes it.
  EXPECT_LT(Magnitude(Body(0, 0)->velocity()), 0.5f) << "not stopped when the dash began";
  h_->Advance(0.6);
  EXPECT_LT(Magnitude(Flat(Body(0, 0)->velocity())), 2.f) << "dashed before 0.7 s";
  h_->Advance(0.15);
  const Vec3 v = Body(0, 0)->velocity();
  EXPECT_NEAR(Magnitude(v), PlayerController::kDashSpeed, 1.f);
  const Vec3 toBall = Ball(*h_, 0)->transform().position() - Pos(0, 0);
  // A dot product of 0.98 between unit vectors allows about 11 degrees between the dash and the
  // line to the ball.
  EXPECT_GT(Dot(Normalized(Flat(v)), Normalized(Flat(toBall))), 0.98f);
  EXPECT_TRUE(Pc(0, 0)->dashLine->gameObject().activeSelf());
  // It hits the ball: the owner's copy calls the stop for everyone.
  ASSERT_TRUE(h_->StepUntil([&] { return !Pc(0, 0)->inDash; }, 1.0)) << "the dash never stopped";
  EXPECT_LT(Magnitude(Body(0, 0)->velocity()), 0.5f);
  EXPECT_FALSE(Pc(0, 0)->dashLine->gameObject().activeSelf());
  EXPECT_LT(Distance(Pos(0, 0), Ball(*h_, 0)->transform().position()), 4.f) << "stopped away from the ball";
  h_->Advance(0.2);
  EXPECT_TRUE(OnAll([&](int i) { return !Pc(i, 0)->inDash; }));
  // A dash step left running would speed the body up again after the stop, so the speed is read
  // once more half a second later.
  h_->Advance(0.5);
  EXPECT_LT(Magnitude(Flat(Body(0, 0)->velocity())), 10.f) << "the dash step still runs";
}

TEST_F(AbilitiesTest, DashEndsWhenTheBallIsGone) {
  Place(0, {0.f, 1.f, 30.f});
  Send(0, "DashRPC", {wire::Value(Vec3(0.f, 1.f, 30.f))});
  h_->Step(2);
  h_->With(0, [&] {
    // The ball reference goes during the wait, before the dash has a target to run at. Two frames
    // and 0.8 s then pass the 0.7 s mark, where the dash has to end by itself, leaving the body
    // nearly still.
    Gc(*h_, 0).ballHolder.ballID.Reset();
    return 0;
  });
  h_->Advance(0.8);
  EXPECT_FALSE(Pc(0, 0)->inDash);
  EXPECT_LT(Magnitude(Flat(Body(0, 0)->velocity())), 1.f);
}

TEST_F(AbilitiesTest, MagnetPullsANearBallTakesItAndEndsAfterTenSeconds) {
  Place(0, {0.f, 1.f, 40.f});
  struct Case {
    const char* name;
    float gap;
    bool pulled;
  };
  const Case cases[] = {{"out of reach", 30.f, false}, {"within reach", 15.f, true}};
  Touch(*h_, 0, 1);  // the red player owns the ball
  h_->Step(3);
  Send(0, "MagnetRPC", {wire::Value(2000.f)});  // level 1
  h_->Step(2);
  EXPECT_TRUE(OnAll([&](int i) { return Pc(i, 0)->inMagnet; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutBall({0.f, layout::kBallRadius, 40.f - c.gap});
    h_->Step(2);
    const float before = Distance(Flat(Pos(0, 0)), Flat(Ball(*h_, 0)->transform().position()));
    h_->Advance(0.3);
    const float after = Distance(Flat(Pos(0, 0)), Flat(Ball(*h_, 0)->transform().position()));
    BallID* ball = Ball(*h_, 0);
    if (c.pulled) {
      EXPECT_LT(after, before - 0.5f);
      EXPECT_TRUE(ball->magnetBody->activeSelf());
      EXPECT_TRUE(Pc(0, 0)->magnetLine->gameObject().activeSelf());
      EXPECT_TRUE(OnAll([&](int i) { return Ball(*h_, i)->currentOwner.get() == Character(*h_, i, 0); }));
    } else {
      EXPECT_NEAR(after, before, 0.05f);
      EXPECT_FALSE(ball->magnetBody->activeSelf());
      EXPECT_FALSE(Pc(0, 0)->magnetLine->gameObject().activeSelf());
      EXPECT_TRUE(OnAll([&](int i) { return Ball(*h_, i)->currentOwner.get() == Character(*h_, i, 1); }));
    }
  }
  h_->Advance(10.0 - 1.0);  // about 9.7 s in
  EXPECT_TRUE(Pc(0, 0)->inMagnet);
  h_->Advance(0.6);
  EXPECT_TRUE(OnAll([&](int i) { return !Pc(i, 0)->inMagnet; }));
  EXPECT_FALSE(Pc(0, 0)->magnetLine->gameObject().activeSelf());
  EXPECT_FALSE(Ball(*h_, 0)->magnetBody->activeSelf());
}

TEST_F(AbilitiesTest, RingShieldPushesNearEnemiesAwayUntilItsDurationEnds) {
  const Vec3 centre{0.f, 1.f, 30.f};
  Place(0, centre);
  h_->Advance(1.0);
  auto surround = [&] {
    Place(1, centre + Vec3(3.f, 0.f, 0.f));   // red: an enemy
    Place(2, centre + Vec3(-3.f, 0.f, 0.f));  // blue: a team mate
    h_->Step();
  };
  surround();
  Send(0, "RingShieldRPC", {wire::Value(5.f)});  // level 1
  h_->Step(4);
  EXPECT_TRUE(OnAll([&](int i) { return Pc(i, 0)->inRingShield; }));
  // Each client pushes its own copies; the pushed player's own client shows it.
  const Vec3 enemy = Body(1, 1)->velocity();
  EXPECT_GT(Dot(Flat(enemy), Vec3(1.f, 0.f, 0.f)), 30.f) << "the enemy was not pushed away";
  EXPECT_LT(Magnitude(Flat(Body(2, 2)->velocity())), 1.f) << "a team mate was pushed";
  h_->Advance(5.1);
  EXPECT_TRUE(OnAll([&](int i) { return !Pc(i, 0)->inRingShield; }));
  surround();
  h_->Step(4);
  EXPECT_LT(Magnitude(Flat(Body(1, 1)->velocity())), 1.f) << "pushed after the shield ended";
}

TEST_F(AbilitiesTest, TeleportHoldsTheBodyMovesItAtPointTwoAndFreesItAtPointFour) {
  const Vec3 from{10.f, 1.f, 20.f};
  Place(0, from);
  h_->Advance(0.5);
  OrbitCamera* ownCam = Gc(*h_, 0).orbitCamera();
  OrbitCamera* otherCam = Gc(*h_, 1).orbitCamera();
  ASSERT_NE(ownCam, nullptr);
  ASSERT_NE(otherCam, nullptr);
  // Both cameras get angles of their own first, so a turn shows on the teleported player's camera
  // and an unwanted one would show on the other.
  h_->With(0, [&] {
    ownCam->SetAngles(123.f, 5.f);
    return 0;
  });
  h_->With(1, [&] {
    otherCam->SetAngles(77.f, 6.f);
    return 0;
  });
  const Vec3 to = Gc(*h_, 0).teleportSpawnPoints[0];
  const Quat turn = Euler(0.f, 90.f, 0.f);
  Send(0, "TeleportRPC", {wire::Value(to), wire::Value(turn)});
  // The checks fall on either side of the two marks. Counting this frame, they come at about 0.17
  // s and 0.27 s around the move at 0.2 s, then 0.37 s and 0.47 s around the release at 0.4 s.
  h_->Step();
  EXPECT_TRUE(Body(0, 0)->isKinematic());
  h_->Advance(0.15);
  EXPECT_LT(Distance(Pos(0, 0), from), 0.3f) << "moved before 0.2 s";
  h_->Advance(0.1);
  EXPECT_LT(Distance(Pos(0, 0), to), 0.3f);
  EXPECT_TRUE(Body(0, 0)->isKinematic());
  h_->Advance(0.1);  // 0.35 s
  EXPECT_TRUE(Body(0, 0)->isKinematic());
  h_->Advance(0.1);  // 0.45 s
  EXPECT_FALSE(Body(0, 0)->isKinematic());
  // Only the teleported player's own camera turns, to its team's look angles.
  const Vec2 look = Gc(*h_, 0).lookAngles[0];
  EXPECT_FLOAT_EQ(ownCam->yaw, look.x);
  EXPECT_FLOAT_EQ(ownCam->tilt, look.y);
  EXPECT_FLOAT_EQ(otherCam->yaw, 77.f);
  EXPECT_FLOAT_EQ(otherCam->tilt, 6.f);
}

TEST_F(AbilitiesTest, InvertedControlsRunAgainstTheStickAndMoveTheJoystickRight) {
  // Each run starts from the same spot and settles for 0.3 s before the stick goes fully forward.
  // The speed is read before another frame is stepped, so letting go of the stick hasn't slowed it
  // yet.
  auto run = [&](int frames) {
    Place(0, {0.f, 1.f, 30.f});
    h_->Advance(0.3);
    inputs_[0]->vertical = 1.f;
    h_->Step(frames);
    inputs_[0]->vertical = 0.f;
    return Flat(Body(0, 0)->velocity());
  };
  // Reads the camera anew at each call, so a run is compared with where the camera looks at that
  // moment.
  auto forward = [&] { return Normalized(Flat(MainCamera(h_->player(0).app->scene())->transform().forward())); };
  TouchJoystick& stick = h_->player(0).app->Service<Input>().joystick();
  TouchJoystick& otherStick = h_->player(1).app->Service<Input>().joystick();
  ASSERT_FALSE(stick.onRight());
  // The run with normal controls sets the reference: the same input has to give more than 2 along
  // the camera's forward now and less than -2 while inverted.
  EXPECT_GT(Dot(run(20), forward()), 2.f);

  // Started on every copy, as the inverting projectile does; only the owner's HUD flips.
  for (int i = 0; i < 2; ++i) {
    h_->With(i, [&] {
      Pc(i, 0)->Invert(2.f);
      return 0;
    });
  }
  EXPECT_TRUE(Pc(0, 0)->isInverted);
  EXPECT_TRUE(stick.onRight());
  EXPECT_FALSE(otherStick.onRight());
  EXPECT_EQ(Gc(*h_, 0).powerHUD->transform().localScale(), Vec3(-1.f, 1.f, 1.f));
  EXPECT_TRUE(Gc(*h_, 0).orbitCamera()->invertLook);
  EXPECT_FALSE(Gc(*h_, 1).orbitCamera()->invertLook);
  EXPECT_LT(Dot(run(20), forward()), -2.f) << "not opposite to the stick";
  // The inverted run took 0.3 s and 20 frames, about 0.63 s, so 1.5 s more makes about 2.13 s.
  h_->Advance(1.5);  // past the 2 s
  EXPECT_FALSE(Pc(0, 0)->isInverted);
  EXPECT_FALSE(stick.onRight());
  EXPECT_EQ(Gc(*h_, 0).powerHUD->transform().localScale(), Vec3(1.f));
  EXPECT_FALSE(Gc(*h_, 0).orbitCamera()->invertLook);
  EXPECT_GT(Dot(run(20), forward()), 2.f);
}

// Whether a character's copy shows skin `skin` and no other.
bool ShowsOnly(PlayerID* id, int skin) {
  auto* mod = id->GetComponent<PlayerModification>();
  if (!mod || mod->skinIndex != skin) return false;
  for (size_t k = 0; k < mod->playerSkins.size(); ++k) {
    // A model may be active only at the chosen index, so an old look left on beside the new one
    // fails as surely as a missing one.
    if (mod->playerSkins[k]->activeSelf() != (static_cast<int>(k) == skin)) return false;
  }
  return true;
}

TEST(PlayerSkins, EveryCopyAndALaterJoinerShowTheChosenSkin) {
  MatchHarness h(Options(2, 3));
  ASSERT_TRUE(h.Start());
  h.Advance(0.5);
  // The harness gives player p skin p.
  const int p = 1;
  for (int i = 0; i < h.size(); ++i) EXPECT_TRUE(ShowsOnly(Character(h, i, p), p)) << "client " << i;

  LateJoiner late;
  ASSERT_TRUE(late.Join(h));
  const int view = ViewOf(h, p);
  PlayerID* copy = nullptr;
  // The joiner builds its copies as network messages arrive, so the view is looked up after each
  // step until it exists. The scope makes the joiner's app current, and the lookup searches its
  // room rather than a harness client's.
  ASSERT_TRUE(late.StepWith(h, [&] {
    AppScope scope(*late.app);
    NetworkView* v = RoomLink::FindView(view);
    copy = v ? v->GetComponent<PlayerID>() : nullptr;
    return copy != nullptr;
  }));
  // The predicate never holds, so this runs to its limit and gives the skin time to be applied
  // after the copy appears. The false result is expected and ignored.
  late.StepWith(
      h, [] { return false; }, 10);
  EXPECT_TRUE(ShowsOnly(copy, p));
}

// A second choice (the owner's call sent again, as after a change of look) replaces the
// first: one model on every copy, not two.
TEST(PlayerSkins, ASecondChoiceReplacesTheFirstOnEveryCopy) {
  MatchHarness h(Options(2, 3));
  ASSERT_TRUE(h.Start());
  h.Advance(0.5);
  const int p = 1, next = 4;
  h.With(p, [&] {
    // Sent from the owner's own copy. Player 1 already wears skin 1, so a copy that only switched
    // skin 4 on would show two models and fail ShowsOnly.
    SendCall(*Character(h, p, p)->GetComponent<net::NetworkView>(), vocab::call::ApplySkin, int32_t(next));
    return 0;
  });
  h.Advance(0.5);
  for (int i = 0; i < h.size(); ++i) EXPECT_TRUE(ShowsOnly(Character(h, i, p), next)) << "client " << i;
}

}  // namespace
}  // namespace zv::game
