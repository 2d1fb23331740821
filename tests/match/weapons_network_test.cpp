// Weapons across clients: a launch on one client, its effect on every client's copy,
// the preconditions that refuse, the hit rules of the shots, portals, the spring trap,
// freezing, blindness, a later joiner, the vacuum's one claim and the bots' firing.
#include <gtest/gtest.h>

#include "characters/ai_controller.h"
#include "characters/player_controller.h"
#include "match/field/ball_id.h"
#include "match/game_controller.h"
#include "match/field/game_scene_layout.h"
#include "match/goalpost.h"
#include "match/field/player_id.h"
#include "platform/net/net_client.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/post_effect.h"
#include "realtime/core/server.h"
#include "rooms/room_link.h"
#include "weapons/ai_weapon_master.h"
#include "weapons/devices.h"
#include "weapons/projectile.h"
#include "weapons/weapon_level_manager.h"
#include "weapons/weapon_master.h"
#include "weapons_fixture.h"

namespace zv::game {
namespace {

using namespace test;

// Most tests line up launcher and target on x = 0; 40 m to the side keeps the ball out of the
// shot's path and away from aiming.
const Vec3 kAside{40.f, layout::kBallRadius, 0.f};
// North is towards negative z, so "ahead" means a smaller z: from z = 20, a target at z = 8 is in
// front and one at z = 30 is behind.
const Vec3 kNorth{0.f, 0.f, -1.f};

// Returns null when no goalpost has that team. The weapon cases dereference the result at once, so
// they rely on both teams having a post in the scene.
Goalpost* PostOf(Scene& s, Team t) {
  for (Goalpost* g : s.FindObjectsOfType<Goalpost>(true)) {
    if (g->team == t) return g;
  }
  return nullptr;
}

// Every client has its own scene, so the count has to run inside With, which makes that client's
// app the current one. The same T can give different counts on two clients while a message is
// under way.
template <class T>
int CountOf(WeaponRoom& r, int client) {
  return r.h().With(client, [] { return static_cast<int>(App::Current()->scene().FindObjectsOfType<T>().size()); });
}

// Each weapon that acts by a call on the character, launched by player 0 and seen on
// every client's copy.
TEST(WeaponCalls, LaunchedOnOneClientTakeEffectOnEveryClient) {
  // One row of the table. setUp may be empty and is tested before the call; wait is the time in
  // seconds between the launch and the look at the copies; seen runs inside With, so
  // App::Current() in it is the app of the client being checked.
  struct Case {
    const char* name;
    int weapon;
    std::function<void(WeaponRoom&)> setUp;
    double wait;
    std::function<bool(WeaponRoom&, int client)> seen;
  };
  const Case cases[] = {
      {"Speed", 15, {}, 0.2, [](WeaponRoom& r, int i) { return r.Pc(i, 0)->inSpeed && r.Pc(i, 0)->speed == 2625.f; }},
      {"Powercharge", 14, {}, 0.2, [](WeaponRoom& r, int i) { return r.Pc(i, 0)->inPowercharge; }},
      {"Magnet", 7, {}, 0.2, [](WeaponRoom& r, int i) { return r.Pc(i, 0)->inMagnet; }},
      {"RingShield", 8, {}, 0.2, [](WeaponRoom& r, int i) { return r.Pc(i, 0)->inRingShield; }},
      {"Dash", 6, [](WeaponRoom& r) { r.PutBall({0.f, layout::kBallRadius, 12.f}); }, 0.2,
       [](WeaponRoom& r, int i) { return r.Pc(i, 0)->inDash; }},
      {"ReverseMagnet", 19, {}, 0.2, [](WeaponRoom& r, int i) { return Ball(r.h(), i)->isReverseMagnet; }},
      {"Vacuum", 9, [](WeaponRoom& r) { r.Place(0, {0.f, 1.f, -60.f}, kNorth); }, 0.2,
       [](WeaponRoom&, int) { return PostOf(App::Current()->scene(), Team::Red)->isVacuumOn; }},
      {"GoalpostShield", 11, [](WeaponRoom& r) { r.Place(0, {0.f, 1.f, 60.f}, kNorth); }, 0.2,
       [](WeaponRoom&, int) { return PostOf(App::Current()->scene(), Team::Blue)->blockCollider->enabled(); }},
      {"Teleport", 4, {}, 0.8,
       [](WeaponRoom& r, int i) { return Distance(r.Pos(i, 0), layout::kTeleportPoints[0]) < 2.f; }},
      {"Blind", 18, {}, 1.3,
       [](WeaponRoom& r, int i) {
         // The grey view is read from each client's own local player, not from its copy of player
         // 0. With i == 1 as the expected value, client 1 must be blinded and clients 0 and 2 must
         // not.
         const bool grey = Gc(r.h(), i).localPlayer()->GetComponent<WeaponMaster>()->isBlinded();
         return r.Pc(i, 0)->speed == 1312.5f && grey == (i == 1);  // only the red player's view
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new room for each row, so no cooldown, running effect or moved character carries over from
    // the weapon before.
    WeaponRoom r;
    ASSERT_TRUE(r.ok());
    r.Place(0, {0.f, 1.f, 20.f}, kNorth);
    r.Place(1, {-30.f, 1.f, -60.f}, kNorth);
    r.Place(2, {30.f, 1.f, 60.f}, kNorth);
    r.PutBall(kAside);
    r.h().Advance(0.3);
    // The row's own placing comes after the common one has settled and overrides it. Vacuum, for
    // example, moves the launcher from z = 20 to z = -60 to be near the red goalpost.
    if (c.setUp) c.setUp(r);
    r.h().Step(2);
    // The scan follows the last move, so that the launch is judged on where everything now stands.
    r.Scan(0);
    EXPECT_TRUE(r.Fire(0, c.weapon));
    EXPECT_TRUE(r.CoolingDown(0, c.weapon)) << "no cooldown on the launcher's button";
    EXPECT_EQ(r.h().With(0, [] { return WeaponManager::instance()->weapon; }), c.weapon);
    r.h().Advance(c.wait);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(r.h().With(i, [&] { return c.seen(r, i); })) << "client " << i;
    }
    // This runs after the row's wait, so each weapon's cooldown has to last longer than that: 1.3
    // s for Blind, the longest wait in the table.
    EXPECT_FALSE(r.Press(0, c.weapon)) << "its button fired again while cooling down";
  }
}

// Swap is bracketed in time: at 0.8 s nobody has moved, at 1.3 s both have. The two stand 12 m
// apart, so a tolerance of 1.5 m cannot take one place for the other.
TEST(WeaponCalls, SwapAndShockwavesMoveTheOthers) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  const Vec3 mine{0.f, 1.f, 20.f}, theirs{0.f, 1.f, 8.f};
  r.Place(0, mine, kNorth);
  r.Place(1, theirs, kNorth);
  r.Place(2, {30.f, 1.f, 60.f}, kNorth);
  r.PutBall(kAside);
  r.h().Advance(0.5);
  r.Scan(0);
  ASSERT_TRUE(r.Fire(0, 5));
  r.h().Advance(0.8);
  EXPECT_LT(Distance(r.Pos(0, 0), mine), 1.f) << "swapped before 1 s";
  r.h().Advance(0.5);
  EXPECT_LT(Distance(r.Pos(0, 0), theirs), 1.5f) << "the launcher is not where the enemy stood";
  // Each position is read on the client that owns the character, since that client has to carry
  // out the move itself and not just show a copy of it.
  EXPECT_LT(Distance(r.Pos(1, 1), mine), 1.5f) << "the enemy's own client did not move it";

  // Shockwave: the red player 10 m away and the blue teammate are thrown, the user is not.
  r.Place(0, {0.f, 1.f, 20.f}, kNorth);
  // Both others stand 10 m from the user, the enemy ahead and the teammate to the side, so neither
  // direction nor team decides who is thrown.
  r.Place(1, {0.f, 1.f, 10.f}, kNorth);
  r.Place(2, {10.f, 1.f, 20.f}, kNorth);
  r.h().Advance(0.5);
  ASSERT_TRUE(r.Fire(0, 16));
  // A few steps let the call reach the other clients, and the speed is read while the push is
  // still fresh.
  r.h().Step(3);
  for (int p : {1, 2}) {
    EXPECT_GT(r.h().With(p, [&] { return Magnitude(r.Pc(p, p)->rigidbody->velocity()); }), 8.f) << "player " << p;
  }
  EXPECT_LT(Magnitude(r.Pc(0, 0)->rigidbody->velocity()), 3.f);
}

// Each refusal is checked twice, by the result of the launch and by the button, because a refused
// launch must not cost the player a cooldown.
TEST(WeaponLaunch, PreconditionsRefuseAndStartNoCoolDown) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  r.Place(0, {0.f, 1.f, 20.f}, kNorth);
  r.Place(1, {0.f, 1.f, 30.f}, kNorth);  // behind the launcher
  r.Place(2, {30.f, 1.f, 60.f}, kNorth);
  r.PutBall({0.f, layout::kBallRadius, 35.f});  // behind too
  r.h().Advance(0.5);
  r.Scan(0);
  for (int w : {0, 1, 2, 3, 5, 6, 17, 21}) {
    EXPECT_FALSE(r.Fire(0, w)) << "weapon " << w << " fired without its target in view";
    EXPECT_FALSE(r.CoolingDown(0, w)) << "weapon " << w;
  }
  // A refused shot must not leave a projectile behind on the launcher's client either.
  EXPECT_EQ(CountOf<Projectile>(r, 0), 0);

  // Vacuum: 50 m from the enemy goalpost fires, 50.01 m does not.
  GameObject* me = Gc(r.h(), 0).localPlayer();
  // For the blue launcher index 1 is the enemy goalpost and index 0 its own. Only z is changed
  // from the post's position, so the distance is exactly d.
  const Vec3 goal = Gc(r.h(), 0).goalPosts[1];
  auto at = [&](float d) {
    r.h().With(0, [&] {
      me->transform().SetPosition({goal.x, goal.y, goal.z + d});
      return 0;
    });
  };
  // The refusal comes first on purpose: a successful launch starts the cooldown, and a refusal
  // after it would prove nothing about the distance. The limit itself, 50 m, is still allowed.
  at(50.01f);
  EXPECT_FALSE(r.Fire(0, 9));
  at(50.f);
  EXPECT_TRUE(r.Fire(0, 9));
  // The goalpost shield likewise from the own goalpost.
  const Vec3 own = Gc(r.h(), 0).goalPosts[0];
  r.h().With(0, [&] {
    // The own goalpost lies on the positive z side, so the offset is subtracted to stay on the
    // pitch's side of it; for the enemy post it was added.
    me->transform().SetPosition({own.x, own.y, own.z - 50.01f});
    return 0;
  });
  EXPECT_FALSE(r.Fire(0, 11));

  // On no team nobody is an enemy, even one straight ahead.
  r.Place(0, {0.f, 1.f, 20.f}, kNorth);
  r.Place(1, {0.f, 1.f, 10.f}, kNorth);
  r.h().Advance(0.5);
  // Only the launcher's own client sees the changed team, which is enough because the launch is
  // decided there.
  r.h().With(0, [&] {
    me->GetComponent<PlayerID>()->team = Team::None;
    return 0;
  });
  r.Scan(0);
  for (int w : {1, 2, 5, 21}) EXPECT_FALSE(r.Fire(0, w)) << "weapon " << w;
  r.h().With(0, [&] {
    me->GetComponent<PlayerID>()->team = Team::Blue;
    return 0;
  });
  r.Scan(0);
  // The counter-check: the same places with the team restored do fire, so the refusals above came
  // from the missing team and not from the aim. It also shows that they left weapon 1 ready.
  EXPECT_TRUE(r.Fire(0, 1)) << "the kick had an enemy in view";
}

TEST(WeaponLaunch, BlindedPlayerLaunchesNothingUntilItEnds) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  r.h().With(1, [] {
    WeaponLevelManager::instance()->blindDuration = 10.f;  // the shortest the catalogue has
    return 0;
  });
  r.Place(1, {0.f, 1.f, -20.f}, kNorth);
  r.h().Advance(0.3);
  ASSERT_TRUE(r.Fire(1, 18));  // red blinds blue
  r.h().Advance(1.3);
  EXPECT_TRUE(r.Wm(0, 0)->isBlinded());
  EXPECT_TRUE(r.Wm(2, 2)->isBlinded());
  EXPECT_FALSE(r.Wm(1, 1)->isBlinded());
  EXPECT_FALSE(r.Fire(0, 15)) << "a blinded player launched";
  EXPECT_EQ(r.h().With(0, [] { return WeaponManager::instance()->weapon; }), 15) << "the request is still recorded";
  EXPECT_FALSE(r.CoolingDown(0, 15));
  r.h().Advance(10.2);
  EXPECT_FALSE(r.Wm(0, 0)->isBlinded());
  EXPECT_TRUE(r.Fire(0, 15));
}

TEST(WeaponShots, PunchHitsOnlyTheBallAndCreditsTheLauncher) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  r.Place(0, {0.f, 1.f, 20.f}, kNorth);
  // The red player stands at z = 14, between the launcher at 20 and the ball at 4, so the shot has
  // to pass through this character to land.
  r.Place(1, {0.f, 1.f, 14.f}, kNorth);  // in the shot's path
  r.Place(2, {30.f, 1.f, 60.f}, kNorth);
  const Vec3 ballAt{0.f, layout::kBallRadius, 4.f};
  r.PutBall(ballAt);
  // The ball belongs to the red player first; otherwise the ownership check at the end could hold
  // without the punch having done anything.
  Touch(r.h(), 1, 1);
  r.h().Advance(0.5);
  r.Scan(0);
  ASSERT_TRUE(r.Fire(0, 0));
  // No step has run since the launch, so the other client cannot know of the shot yet. Two steps
  // later it must.
  EXPECT_EQ(CountOf<Projectile>(r, 1), 0);
  r.h().Step(2);
  EXPECT_TRUE(r.OnAll([&](int i) { return CountOf<Projectile>(r, i) == 1; })) << "the shot is not on every client";
  ASSERT_TRUE(r.h().StepUntil([&] { return CountOf<Projectile>(r, 0) == 0; }, 3.0)) << "the punch never landed";
  r.h().Advance(0.5);
  EXPECT_TRUE(r.OnAll([&](int i) { return CountOf<Projectile>(r, i) == 0; })) << "a copy of the shot was left";
  EXPECT_GT(Distance(Ball(r.h(), 0)->transform().position(), ballAt), 3.f) << "the ball was not knocked away";
  // Every client has its own object for player 0, so each ball's owner is compared with the
  // character on the same client.
  EXPECT_TRUE(r.OnAll([&](int i) { return Ball(r.h(), i)->currentOwner.get() == Character(r.h(), i, 0); }));
  EXPECT_LT(r.h().With(1, [&] { return Magnitude(r.Pc(1, 1)->rigidbody->velocity()); }), 2.f)
      << "the punch pushed the character in its path";
}

TEST(WeaponShots, KickPassesTheBallAndKnocksItsTarget) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  // The ball first, so that no copy of it glides through a character on its way.
  const Vec3 ballAt{0.f, layout::kBallRadius, 12.f};
  r.PutBall(ballAt);
  r.h().Advance(1.0);
  r.Place(0, {0.f, 1.f, 20.f}, kNorth);
  // The ball at z = 12 lies between the launcher at 20 and the target at 5. The kick must go
  // through it and reach the player, the reverse of the punch.
  r.Place(1, {0.f, 1.f, 5.f}, kNorth);
  r.Place(2, {30.f, 1.f, 60.f}, kNorth);
  r.h().Advance(0.8);
  r.Scan(0);
  ASSERT_TRUE(r.Fire(0, 1));
  ASSERT_TRUE(r.h().StepUntil([&] { return CountOf<Projectile>(r, 0) == 0; }, 3.0));
  // The hit is settled on the launcher's client; the steps give the knock time to reach the
  // target's own client, where the speed is read.
  r.h().Step(2);
  EXPECT_GT(r.h().With(1, [&] { return Magnitude(r.Pc(1, 1)->rigidbody->velocity()); }), 5.f) << "target not knocked";
  EXPECT_LT(Distance(Ball(r.h(), 0)->transform().position(), ballAt), 1.f) << "the kick moved the ball";
}

// The launch needs an enemy to aim at, but the shot freezes the first character it meets. The
// teammate at z = 12 stops it before the enemy at z = 4, who must stay free on every client.
TEST(WeaponShots, FreezeHitsATeammateInItsPathOnEveryClient) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  r.Place(0, {0.f, 1.f, 20.f}, kNorth);
  r.Place(2, {0.f, 1.f, 12.f}, kNorth);  // teammate in the way
  r.Place(1, {0.f, 1.f, 4.f}, kNorth);   // the enemy aimed at
  r.PutBall(kAside);
  r.h().Advance(0.5);
  r.Scan(0);
  ASSERT_TRUE(r.Fire(0, 2));
  ASSERT_TRUE(r.h().StepUntil([&] { return r.Pc(0, 2)->isFreeze; }, 3.0)) << "the teammate was not frozen";
  r.h().Step(3);
  EXPECT_TRUE(r.OnAll([&](int i) { return r.Pc(i, 2)->isFreeze && !r.Pc(i, 1)->isFreeze; }));
  EXPECT_TRUE(r.OnAll([&](int i) { return r.Wm(i, 2)->freezeBody->activeSelf(); }));
  // The body is checked on the frozen player's own client, since that is where the player's
  // movement is worked out.
  EXPECT_TRUE(r.h().With(2, [&] { return r.Pc(2, 2)->rigidbody->isKinematic(); }));
}

// The first freeze would end at 5 s and the second at 8 s. Frozen at 7.8 s and free at 8.2 s means
// that the second call replaced the first one's end; if both ends ran, the player would be freed 3
// s too early.
TEST(WeaponEffects, FreezeTwiceRunsTheSecondDurationInFull) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  WeaponMaster* wm = r.Wm(1, 1);
  r.h().With(1, [&] {
    wm->FreezeStart(5.f);
    return 0;
  });
  r.h().Advance(3.0);
  r.h().With(1, [&] {
    wm->FreezeStart(5.f);
    return 0;
  });
  r.h().Advance(4.8);  // 7.8 s after the first, 4.8 after the second
  EXPECT_TRUE(r.Pc(1, 1)->isFreeze) << "the first freeze's end still came";
  r.h().Advance(0.4);
  EXPECT_FALSE(r.Pc(1, 1)->isFreeze);
  EXPECT_FALSE(wm->freezeBody->activeSelf());
  EXPECT_FALSE(r.Pc(1, 1)->rigidbody->isKinematic());
  // An unfreeze of a character that is not frozen still frees its body.
  r.h().With(1, [&] {
    // The body is locked by hand with no freeze running, so UnFreeze must release it without first
    // asking whether the character is frozen.
    r.Pc(1, 1)->rigidbody->SetIsKinematic(true);
    wm->UnFreeze();
    return 0;
  });
  EXPECT_FALSE(r.Pc(1, 1)->rigidbody->isKinematic());
}

TEST(WeaponDevices, PlayerPortalArmsAfterTwoSecondsAndTakesTheFirstOnly) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  const Vec3 portalAt{0.f, 1.f, 20.f};
  r.Place(0, portalAt, kNorth);
  r.PutBall(kAside);
  r.h().Advance(0.3);
  ASSERT_TRUE(r.Fire(0, 12));
  r.Place(0, {0.f, 1.f, 45.f}, kNorth);  // the launcher steps away
  // Both candidates stand 3 m from the portal, on opposite sides. Which of them is taken first is
  // left open; the test asks only that it is exactly one.
  r.Place(1, {3.f, 1.f, 20.f}, kNorth);
  r.Place(2, {-3.f, 1.f, 20.f}, kNorth);
  // 1.7 s is short of the 2 s arming time, so the portal must exist on every client while both
  // players are still near it.
  r.h().Advance(1.7);
  EXPECT_TRUE(r.OnAll([&](int i) { return CountOf<Portal>(r, i) == 1; }));
  EXPECT_LT(Distance(r.Pos(1, 1), portalAt), 4.f) << "thrown before the portal was armed";
  EXPECT_LT(Distance(r.Pos(2, 2), portalAt), 4.f);
  ASSERT_TRUE(r.h().StepUntil([&] { return CountOf<Portal>(r, 0) == 0; }, 2.0)) << "nobody entered";
  r.h().Advance(0.5);
  // They started 3 m away, so more than 6 m can only mean that the portal threw them.
  const bool moved1 = Distance(r.Pos(1, 1), portalAt) > 6.f;
  const bool moved2 = Distance(r.Pos(2, 2), portalAt) > 6.f;
  EXPECT_NE(moved1, moved2) << "both or neither were thrown";
  EXPECT_TRUE(r.OnAll([&](int i) { return CountOf<Portal>(r, i) == 0; }));
}

TEST(WeaponDevices, SpringTrapFiresByItselfAtFiftyNineAndAHalfSeconds) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  r.Place(0, {0.f, 1.f, 20.f}, kNorth);
  r.PutBall(kAside);
  r.h().Advance(0.3);
  ASSERT_TRUE(r.Fire(0, 10));
  r.Place(0, {0.f, 1.f, 26.f}, kNorth);  // off the trap, still within 10 m
  auto light = [&] { return r.h().With(0, [&] { return App::Current()->scene().FindObjectOfType<LandmineBlinkLight>(); }); };
  auto beeps = [&] { return light() ? light()->beeps() : -1; };
  r.h().Advance(57.0);
  const int late = beeps();
  r.h().Advance(2.3);
  ASSERT_TRUE(r.OnAll([&](int i) { return CountOf<SpringTrap>(r, i) == 1; })) << "fired early";
  // The countdown light blinks on, ever faster, until the trap goes off.
  ASSERT_NE(light(), nullptr);
  EXPECT_TRUE(light()->isStart);
  EXPECT_GE(beeps() - late, 5) << "the light had stopped blinking before the trap went off";
  r.h().Advance(0.4);
  EXPECT_TRUE(r.OnAll([&](int i) { return CountOf<SpringTrap>(r, i) == 0; }));
  EXPECT_GT(r.h().With(0, [&] { return r.Pc(0, 0)->rigidbody->velocity().y; }), 5.f) << "the launcher was not thrown";
}

TEST(WeaponNetwork, LateJoinerReplaysTheBufferedEffects) {
  MatchHarness h(Options(2, 3));  // a place left for the later client
  ASSERT_TRUE(h.Start());
  h.Advance(0.5);
  auto fire = [&](int w) {
    h.With(0, [&] {
      // The longest the catalogue has, so both still run when the later client replays them.
      WeaponLevelManager::instance()->powerChargeDuration = 9.f;
      WeaponLevelManager::instance()->speedDuration = 9.f;
      WeaponManager::instance()->OnClickLaunchWeapon(w);
      return 0;
    });
  };
  fire(14);
  fire(15);
  h.Step(5);
  ASSERT_EQ(h.player(0).app->Service<WeaponLaunchLog>().launches.size(), 2u);
  LateJoiner late;
  ASSERT_TRUE(late.Join(h));
  const int view = ViewOf(h, 0);
  EXPECT_TRUE(late.StepWith(h, [&] {
    AppScope scope(*late.app);
    net::NetworkView* v = RoomLink::FindView(view);
    auto* pc = v ? v->GetComponent<PlayerController>() : nullptr;
    return pc && pc->inPowercharge && pc->inSpeed && pc->speed == 2625.f;
  })) << "the later client does not show the running effects";
}

TEST(WeaponNetwork, VacuumClaimsTheBallOnceForItsLauncher) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  r.h().With(0, [] {
    WeaponLevelManager::instance()->vacuumDuration = 5.f;
    return 0;
  });
  r.Place(0, {0.f, 1.f, -60.f}, kNorth);
  r.PutBall({10.f, layout::kBallRadius, -70.f});
  Touch(r.h(), 1, 1);  // the red player owns the ball
  r.h().Advance(0.5);
  realtime::Room* room = r.h().hub()->server().FindRoom("Tormivale_v4.0", r.h().options().roomName);
  ASSERT_NE(room, nullptr);
  const size_t buffered = room->bufferedCallCount();
  std::vector<PlayerID*> last(3, nullptr);
  std::vector<int> changes(3, 0);
  for (int i = 0; i < 3; ++i) last[static_cast<size_t>(i)] = Ball(r.h(), i)->currentOwner.get();
  ASSERT_TRUE(r.Fire(0, 9));
  for (int f = 0; f < 240; ++f) {
    r.h().Step();
    for (int i = 0; i < 3; ++i) {
      PlayerID* now = Ball(r.h(), i)->currentOwner.get();
      if (now != last[static_cast<size_t>(i)]) ++changes[static_cast<size_t>(i)];
      last[static_cast<size_t>(i)] = now;
    }
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_LE(changes[static_cast<size_t>(i)], 1) << "client " << i;
    EXPECT_EQ(Ball(r.h(), i)->currentOwner.get(), Character(r.h(), i, 0)) << "client " << i;
  }
  EXPECT_LE(room->bufferedCallCount(), buffered + 2) << "the vacuum and one claim at most";
}

TEST(BotWeapons, SlotsFromTheBotListAndFiringEveryFiveSeconds) {
  MatchHarness h(Options(2, 4));
  AIParticipant a = Bot("BotA", Team::Blue, 2);
  a.weaponData = {{"", Weapons::Kick, 2}, {"", Weapons::Speed, 1}};
  AIParticipant b = Bot("BotB", Team::Red, 3);
  b.weaponData = {{"", Weapons::Speed, 0}};  // a level outside 1..3: ready at once
  ASSERT_TRUE(h.Start());
  AddBots(h, {a, b});
  ASSERT_TRUE(WaitForPlay(h));
  const int m = Master(h);
  auto bots = h.With(m, [] { return App::Current()->scene().FindObjectsOfType<AIWeaponMaster>(); });
  ASSERT_EQ(bots.size(), 2u);
  AIWeaponMaster* botA = nullptr;
  AIWeaponMaster* botB = nullptr;
  for (AIWeaponMaster* w : bots) (w->playerID->playerName == "BotA" ? botA : botB) = w;
  ASSERT_TRUE(botA && botB);
  EXPECT_EQ(botA->weaponCoolDown, (std::vector<int>{20, 25}));
  EXPECT_EQ(botA->duration, (std::vector<int>{-1, 5}));
  EXPECT_EQ(botA->weaponIndex, (std::vector<int>{1, 15}));
  EXPECT_EQ(botB->weaponCoolDown, (std::vector<int>{0}));
  // Every copy keeps the slots, ready for a new master; only the master fires them.
  const int other = m == 0 ? 1 : 0;
  for (AIWeaponMaster* w : h.With(other, [] { return App::Current()->scene().FindObjectsOfType<AIWeaponMaster>(); })) {
    EXPECT_EQ(w->weaponIndex, w->playerID->playerName == "BotA" ? botA->weaponIndex : botB->weaponIndex);
  }

  // Bot B's Speed fires at each 5 s tick after set-up: never sooner, never twice in 5 s.
  auto& log = h.player(m).app->Service<WeaponLaunchLog>();
  std::vector<double> times;
  size_t seen = log.launches.size();
  const double start = h.player(m).app->time().time();
  while (h.player(m).app->time().time() - start < 31.0) {
    h.Step();
    for (; seen < log.launches.size(); ++seen) {
      if (log.launches[seen].participant == "BotB") times.push_back(h.player(m).app->time().time());
    }
  }
  ASSERT_GE(times.size(), 4u) << "bot B hardly fired";
  EXPECT_GE(times[0] - botB->setUpAt, 4.99) << "fired before 5 s";
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 4.99) << "twice within 5 s";
  // The end of the match stops the firing.
  h.With(m, [&] {
    for (AIWeaponMaster* w : App::Current()->scene().FindObjectsOfType<AIWeaponMaster>()) w->StopAll();
    return 0;
  });
  const size_t stopped = log.launches.size();
  h.Advance(11.0);
  EXPECT_EQ(log.launches.size(), stopped);
  EXPECT_TRUE(h.player(other).app->Service<WeaponLaunchLog>().launches.empty()) << "a copy of a bot fired";
}

}  // namespace
}  // namespace zv::game
