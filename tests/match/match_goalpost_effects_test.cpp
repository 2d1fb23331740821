// What a goalpost does besides counting goals: the blast after a goal, the vacuum that
// pulls the ball in, and the block shield that takes one ball hit and breaks on the second.
#include <gtest/gtest.h>

#include <set>

#include "characters/player_controller.h"
#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/goalpost.h"
#include "match_fixture.h"
#include "platform/audio/audio_source.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/line_renderer.h"

namespace zv::game {
namespace {

using namespace test;

Goalpost* PostOf(MatchHarness& h, int i, Team t) {
  return h.With(i, [&]() -> Goalpost* {
    for (Goalpost* g : App::Current()->scene().FindObjectsOfType<Goalpost>()) {
      if (g->team == t) return g;
    }
    return nullptr;
  });
}

Rigidbody* BodyOf(GameObject* obj) {
  return obj ? obj->GetComponent<Rigidbody>() : nullptr;
}

std::string ClipOf(const AudioSource* s) {
  return s && s->clip ? s->clip->name : std::string("<none>");
}

int CountOf(MatchHarness& h, int i, const std::function<int(Scene&)>& count) {
  return h.With(i, [&] { return count(App::Current()->scene()); });
}

int Shatters(MatchHarness& h, int i) {
  return CountOf(h, i, [](Scene& s) { return static_cast<int>(s.FindObjectsOfType<GoalpostBlockShatter>().size()); });
}

// Puts the ball at rest on the master (its stream's writer) at `at`.
void PutBall(MatchHarness& h, const Vec3& at, const Vec3& velocity = vec3::zero) {
  const int m = Master(h);
  BallID* ball = Ball(h, m);
  ASSERT_NE(ball, nullptr);
  h.With(m, [&] {
    ball->transform().SetPosition(at);
    ball->rigidbody->SetVelocity(velocity);
    ball->rigidbody->SetAngularVelocity(vec3::zero);
    return 0;
  });
}

TEST(GoalpostEffects, BlastStopsEveryCharacterThenThrowsItAwayAndUp) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  Touch(h, master, 0);
  h.Step(3);
  const Vec3 blastAt = PostOf(h, master, Team::Red)->explosionPosition;
  PlaceBallInGoal(h, Team::Red, {0.f, 0.f, 3.f});

  // Each client: 0.3 s after its "Goal" the character is sent sideways fast; at 0.4 s the
  // blast must first stop that motion and then push it away from the blast centre.
  std::array<int, 2> sinceGoal{-1, -1};
  std::array<Vec3, 2> before{}, after{};
  const int kick = static_cast<int>(0.3 / kDt), check = static_cast<int>(0.5 / kDt);
  for (int f = 0; f < 240 && (sinceGoal[0] < check || sinceGoal[1] < check); ++f) {
    h.Step();
    for (int i = 0; i < 2; ++i) {
      int& n = sinceGoal[static_cast<size_t>(i)];
      if (n < 0 && !Gc(h, i).isReset) continue;
      ++n;
      Rigidbody* body = BodyOf(Gc(h, i).localPlayer());
      ASSERT_NE(body, nullptr);
      if (n == kick) {
        h.With(i, [&] {
          body->SetVelocity({60.f, 0.f, 0.f});
          return 0;
        });
      }
      if (n == kick + 3) before[static_cast<size_t>(i)] = body->velocity();
      if (n == check) after[static_cast<size_t>(i)] = body->velocity();
    }
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("client " + std::to_string(i));
    ASSERT_GE(sinceGoal[static_cast<size_t>(i)], check) << "no goal arrived";
    EXPECT_GT(before[static_cast<size_t>(i)].x, 40.f) << "the blast came before 0.4 s";
    const Vec3 v = after[static_cast<size_t>(i)];
    const Vec3 pos = Gc(h, i).localPlayer()->transform().position();
    const Vec3 away = Normalized(pos - (blastAt - Vec3(0.f, Goalpost::kBlastUpwards, 0.f)));
    EXPECT_GT(v.y, 5.f) << "thrown upward";
    EXPECT_GT(Dot(Normalized(v), away), 0.9f) << "the sideways run was not stopped first";
    EXPECT_GT(Magnitude(v), 20.f);
  }
}

TEST(GoalpostEffects, VacuumPullsANearBallAndTakesItForItsLauncher) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);  // writes the ball's stream, so its pull is what everyone sees
  Goalpost* post = PostOf(h, master, Team::Red);
  ASSERT_NE(post, nullptr);
  LineRenderer* line = post->vacuumLine.get();
  ASSERT_NE(line, nullptr);
  const Vec3 mouth = post->transform().position();
  const float side = mouth.z > 0.f ? 1.f : -1.f;
  const Vec3 near{8.f, layout::kBallRadius, mouth.z - side * (post->vacuumRadius - 15.f)};
  const Vec3 far{8.f, layout::kBallRadius, mouth.z - side * (post->vacuumRadius + 15.f)};

  // The other team's player owns the ball; the vacuum claims it for its launcher, the master's player.
  const int other = master == 0 ? 1 : 0;
  Touch(h, master, other);
  h.Step(3);
  ASSERT_EQ(Ball(h, master)->currentOwner.get(), Character(h, master, other));

  struct Case {
    const char* name;
    Vec3 at;
    bool pulled;
  };
  const Case cases[] = {{"beyond the radius", far, false}, {"inside the radius", near, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutBall(h, c.at);
    h.Step(2);
    h.With(master, [&] {
      post->EnableVacuum(1.0f, Character(h, master, master));
      return 0;
    });
    EXPECT_TRUE(post->isVacuumOn);
    const float startGap = Distance(Ball(h, master)->transform().position(), mouth);
    h.Advance(0.5);
    const Vec3 ballPos = Ball(h, master)->transform().position();
    const float gap = Distance(ballPos, mouth);
    if (c.pulled) {
      EXPECT_LT(gap, startGap - 0.5f);
      EXPECT_TRUE(line->gameObject().activeSelf());
      EXPECT_LT(Distance(line->GetPosition(0), mouth), 1e-3f);
      EXPECT_LT(Distance(line->GetPosition(1), ballPos), 1.f);
      for (int i = 0; i < h.size(); ++i) {
        EXPECT_EQ(Ball(h, i)->currentOwner.get(), Character(h, i, master)) << "client " << i;
      }
    } else {
      EXPECT_NEAR(gap, startGap, 0.05f);
      EXPECT_FALSE(line->gameObject().activeSelf());
      EXPECT_EQ(Ball(h, master)->currentOwner.get(), Character(h, master, other));
    }
    // Over after its duration: nothing pulls any more and the line is gone.
    h.Advance(0.6);
    EXPECT_FALSE(post->isVacuumOn);
    EXPECT_FALSE(line->gameObject().activeSelf());
    PutBall(h, near);
    h.Step(2);
    const float restGap = Distance(Ball(h, master)->transform().position(), mouth);
    h.Advance(0.4);
    EXPECT_NEAR(Distance(Ball(h, master)->transform().position(), mouth), restGap, 0.05f);
  }

  // With the ball gone the vacuum switches itself off.
  h.With(master, [&] {
    post->EnableVacuum(5.f);
    Gc(h, master).ballHolder.ballID.Reset();
    return 0;
  });
  h.Step(3);
  EXPECT_FALSE(post->isVacuumOn);
  EXPECT_FALSE(line->gameObject().activeSelf());
}

TEST(GoalpostEffects, BlockShieldTakesOneHitBreaksOnTheSecondAndDropsAfterFiveSeconds) {
  MatchHarness h(Options(2));
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  const int master = Master(h);
  Touch(h, master, 0);
  h.Step(3);
  Goalpost* post = PostOf(h, master, Team::Red);
  Forcefield_Mobile* field = post->energyShield.get();
  ASSERT_NE(field, nullptr);
  GameObject* shield = field->shield.get();
  ASSERT_NE(shield, nullptr);
  h.With(master, [&] {
    post->EnableBlock();
    return 0;
  });
  EXPECT_TRUE(post->blockCollider->enabled());
  EXPECT_TRUE(shield->activeSelf());
  EXPECT_EQ(field->collisionCount, 0);
  EXPECT_EQ(ClipOf(post->blockSound.get()), "Block");
  EXPECT_TRUE(post->blockSound->isPlaying());
  const int piecesBefore = Shatters(h, master);

  const float side = post->transform().position().z > 0.f ? 1.f : -1.f;
  auto shoot = [&] {
    // From the field straight into the mouth, fast.
    PutBall(h, {0.f, layout::kBallRadius + 1.f, side * (layout::kGoalMouthZ - 8.f)}, {0.f, 0.f, side * 30.f});
    h.Advance(0.6);
  };
  shoot();
  EXPECT_EQ(field->collisionCount, 1);
  EXPECT_TRUE(shield->activeSelf()) << "broke on the first hit";
  EXPECT_EQ(Shatters(h, master), piecesBefore);
  EXPECT_EQ(RoomInt(h, master, "BlueTeamScore"), 0) << "the ball went through the shield";

  shoot();
  EXPECT_EQ(field->collisionCount, 0);
  EXPECT_FALSE(shield->activeSelf());
  EXPECT_EQ(Shatters(h, master), piecesBefore + 1);
  EXPECT_EQ(ClipOf(post->blockSound.get()), "FrostExplosion");
  // The barrier itself stands until the five seconds are over.
  EXPECT_TRUE(post->blockCollider->enabled());
  shoot();
  EXPECT_EQ(RoomInt(h, master, "BlueTeamScore"), 0);
  const GoalpostBlockShatter* pieces =
      h.With(master, [] { return App::Current()->scene().FindObjectsOfType<GoalpostBlockShatter>().back(); });
  EXPECT_LT(Distance(pieces->transform().position(), field->transform().position()), 0.5f);

  // The first raise's five seconds end it; raised again, it falls after 5 s by itself,
  // leaving a set of pieces.
  ASSERT_TRUE(h.StepUntil([&] { return !post->blockCollider->enabled(); }, Goalpost::kBlockSeconds));
  h.With(master, [&] {
    post->EnableBlock();
    return 0;
  });
  h.Advance(Goalpost::kBlockSeconds - 0.2);
  EXPECT_TRUE(post->blockCollider->enabled());
  EXPECT_TRUE(shield->activeSelf());
  auto shatterIds = [&] {
    return h.With(master, [] {
      std::set<uint64_t> ids;
      for (auto* p : App::Current()->scene().FindObjectsOfType<GoalpostBlockShatter>()) ids.insert(p->gameObject().id());
      return ids;
    });
  };
  const std::set<uint64_t> before = shatterIds();
  h.Advance(0.4);
  EXPECT_FALSE(post->blockCollider->enabled());
  EXPECT_FALSE(shield->activeSelf());
  int fresh = 0;
  for (uint64_t id : shatterIds()) fresh += before.count(id) ? 0 : 1;
  EXPECT_EQ(fresh, 1) << "dropping the shield leaves one set of pieces";
  EXPECT_EQ(ClipOf(post->blockSound.get()), "FrostExplosion");
  EXPECT_TRUE(post->blockSound->isPlaying());
}

}  // namespace
}  // namespace zv::game
