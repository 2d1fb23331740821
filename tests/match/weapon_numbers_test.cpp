// The numbers of the weapons as players meet them, each measured against the figure the
// game is meant to have (never against the constant that sets it): shockwave reach and
// impulses, Blind's delay, the bots' choice and magnet, a fired slot going cold, the
// ball portal's pull, the punch factor, the keyboard shortcuts, the cooldown overlay's
// pace, and the freeze-ball and invert shots.
#include <gtest/gtest.h>

#include "characters/ai_controller.h"
#include "characters/player_controller.h"
#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/image.h"
#include "rooms/room_link.h"
#include "weapons/ai_weapon_master.h"
#include "weapons/devices.h"
#include "weapons/projectile.h"
#include "weapons/weapon_master.h"
#include "weapons_fixture.h"

namespace zv::game {
namespace {

using namespace test;

const Vec3 kNorth{0.f, 0.f, -1.f};
const Vec3 kAside{40.f, layout::kBallRadius, 0.f};

// The push a shockwave is meant to give: stopped, then an explosion impulse of 4000 over
// 25 m with an upward modifier of 150, then 1000 along the line from `from`.
void IntendedShockwave(Rigidbody& body, const Vec3& at, const Vec3& from) {
  body.SetVelocity(vec3::zero);
  body.SetAngularVelocity(vec3::zero);
  body.AddExplosionForce(4000.f, at, 25.f, 150.f, ForceMode::Impulse);
  body.AddForce(Normalized(body.transform().position() - from) * 1000.f, ForceMode::Impulse);
}

TEST(WeaponNumbers, ShockwavesGiveTheIntendedImpulsesWithinTwentyFiveMetres) {
  struct Case {
    const char* name;
    bool ball;      // the ball shockwave: centred on the ball, pushing away from it
    float distance; // of the red player from the centre
    bool reached;
  };
  const Case cases[] = {{"shockwave at 10 m", false, 10.f, true},
                        {"shockwave at 20 m", false, 20.f, true},
                        {"shockwave at 30 m", false, 30.f, false},
                        {"ball shockwave at 12 m", true, 12.f, true},
                        {"ball shockwave at 21 m", true, 21.f, true},
                        {"ball shockwave at 28 m", true, 28.f, false}};
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  r.Place(2, {45.f, 1.f, 80.f}, kNorth);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // On the red player's own client, whose copy of it moves everyone else's; the user's
    // copy and the ball are put where the case needs them for the moment of the call.
    const Vec3 userAt = c.ball ? Vec3{-30.f, 1.f, 40.f} : Vec3{0.f, 1.f, 0.f};
    const Vec3 ballAt = c.ball ? Vec3{0.f, layout::kBallRadius, 0.f} : kAside;
    const Vec3 victimAt{0.f, 1.f, -c.distance};
    r.Place(1, victimAt, kNorth);
    r.h().Advance(0.3);
    Rigidbody* body = r.Pc(1, 1)->rigidbody.get();
    WeaponMaster* user = r.Wm(1, 0);
    BallID* ball = Ball(r.h(), 1);
    const Vec3 from = c.ball ? ballAt : userAt;
    const Vec3 at = c.ball ? ballAt + vec3::up * 1.251f : userAt + vec3::up * 0.67f;
    auto velocityAfter = [&](const std::function<void()>& push) {
      r.h().With(1, [&] {
        body->transform().SetPosition(victimAt);
        body->SetVelocity(vec3::zero);
        return 0;
      });
      r.h().Step(1);  // the body moved by hand is where physics has it
      r.h().With(1, [&] {
        body->SetVelocity(vec3::zero);
        user->transform().SetPosition(userAt);
        ball->transform().SetPosition(ballAt);
        push();
        return 0;
      });
      r.h().Step(1);
      return r.h().With(1, [&] { return body->velocity(); });
    };
    const Vec3 got = velocityAfter([&] { c.ball ? user->BallShockwaveRPC(at) : user->ShockwaveRPC(at); });
    const Vec3 meant = velocityAfter([&] { IntendedShockwave(*body, at, from); });
    if (!c.reached) {
      EXPECT_LT(Magnitude(got), 0.5f) << "pushed from beyond the reach";
      continue;
    }
    EXPECT_GT(Magnitude(meant), 1.f);
    EXPECT_LT(Distance(got, meant), 0.02f * Magnitude(meant)) << "got " << got.x << "," << got.y << "," << got.z
                                                                << " meant " << meant.x << "," << meant.y << "," << meant.z;
  }
}

TEST(WeaponNumbers, BlindTakesTheEnemysViewOneSecondAfterTheCallForItsDuration) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  WeaponMaster* user = r.Wm(1, 0);
  WeaponMaster* target = r.Wm(1, 1);
  r.h().With(1, [&] { user->BlindRPC("blue", vec3::zero, 10.f); return 0; });
  r.h().Advance(0.9);
  EXPECT_FALSE(target->isBlinded()) << "blind before the wave's second";
  r.h().Advance(0.2);
  EXPECT_TRUE(target->isBlinded());
  r.h().Advance(9.7);  // 10.8 s after the call
  EXPECT_TRUE(target->isBlinded());
  r.h().Advance(0.4);
  EXPECT_FALSE(target->isBlinded());
}

TEST(WeaponNumbers, ShortcutKeysRequestTheirWeapons) {
  struct Case {
    Key key;
    int weapon;
  };
  const Case cases[] = {
      {Key::Alpha1, 0},       {Key::Alpha2, 1},   {Key::Alpha3, 3},   {Key::Alpha4, 2},   {Key::Alpha5, 4},
      {Key::Alpha6, 5},       {Key::Alpha7, 6},   {Key::Alpha8, 7},   {Key::Alpha9, 8},   {Key::Alpha0, 9},
      {Key::Keypad0, 10},     {Key::Keypad1, 11}, {Key::Keypad2, 12}, {Key::Keypad3, 13}, {Key::Keypad4, 14},
      {Key::Keypad5, 15},     {Key::Keypad6, 16}, {Key::Keypad7, 17}, {Key::Keypad8, 18}, {Key::Keypad9, 19},
      {Key::KeypadPlus, 20},  {Key::KeypadPeriod, 21},
  };
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  Input& in = r.h().player(0).app->Service<Input>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    // A key presses only a shown, ready slot: show this one, so the table checks the keys alone.
    r.h().With(0, [&] {
      WeaponManager* m = WeaponManager::instance();
      m->weapon = -1;
      WeaponsHUD& hud = m->weapons[static_cast<size_t>(c.weapon)];
      if (ui::Button* b = hud.button.get()) {
        for (Transform* t = &b->gameObject().transform(); t; t = t->parent()) t->gameObject().SetActive(true);
        b->SetInteractable(true);
      }
      if (ButtonCoolDown* cd = hud.buttonCoolDown.get()) cd->isCoolDown = false;
      return 0;
    });
    in.KeyDown(c.key);
    r.h().Step(1);
    in.KeyUp(c.key);
    r.h().Step(1);
    EXPECT_EQ(r.h().With(0, [] { return WeaponManager::instance()->weapon; }), c.weapon);
  }
}

TEST(WeaponNumbers, TheCooldownOverlayFillsOverTheWholeCooldown) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(r.Fire(0, 15));  // Speed at level 1: 25 s
  auto fill = [&] {
    return r.h().With(0, [] { return WeaponManager::instance()->weapons[15].buttonCoolDown->coolDownImage->fillAmount(); });
  };
  r.h().Advance(12.5);
  EXPECT_NEAR(fill(), 0.5f, 0.02f);
  r.h().Advance(12.3);
  EXPECT_TRUE(r.CoolingDown(0, 15)) << "ready before its 25 s";
  r.h().Advance(0.4);
  EXPECT_FALSE(r.CoolingDown(0, 15));
}

// Player 0 at z 20 facing the ball at `ballZ`, the others out of the way; fires `weapon`.
bool ShootAtTheBall(WeaponRoom& r, float ballZ, int weapon) {
  r.Place(0, {0.f, 1.f, 20.f}, kNorth);
  r.Place(1, {-30.f, 1.f, -60.f}, kNorth);
  r.Place(2, {30.f, 1.f, 60.f}, kNorth);
  r.PutBall({0.f, layout::kBallRadius, ballZ});
  r.h().Advance(0.5);
  r.Scan(0);
  return r.Fire(0, weapon);
}

TEST(WeaponNumbers, APunchGivesTheBallEightTenthsOfTheShotsSpeedInImpulse) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(ShootAtTheBall(r, 6.f, 0));
  auto shots = [&] { return r.h().With(0, [] { return App::Current()->scene().FindObjectsOfType<Projectile>().size(); }); };
  ASSERT_TRUE(r.h().StepUntil([&] { return shots() == 0; }, 3.0));
  r.h().Step(1);
  BallID* ball = Ball(r.h(), 0);
  const float mass = ball->rigidbody->mass();
  const float speed = r.h().With(0, [&] { return Magnitude(ball->rigidbody->velocity()); });
  // A shot flies at 30 m/s into a ball at rest.
  EXPECT_NEAR(speed, 0.8f * 30.f / mass, 0.15f * 0.8f * 30.f / mass);
}

// The three-player bot room: players 0 to 2, one red bot.
struct BotRoom {
  MatchHarness h{Options(3, 4)};
  AIWeaponMaster* bot = nullptr;  // the master's
  int master = -1;
  bool Start(std::vector<WeaponData> weapons) {
    AIParticipant b = Bot("Zed", Team::Red, 3);
    b.weaponData = std::move(weapons);
    if (!h.Start()) return false;
    AddBots(h, {b});
    if (!WaitForPlay(h)) return false;
    master = Master(h);
    bot = h.With(master, [] { return App::Current()->scene().FindObjectOfType<AIWeaponMaster>(); });
    return bot != nullptr;
  }
  double Now() { return h.player(master).app->time().time(); }
};

TEST(WeaponNumbers, ABotChoosesItsSlotEveryFifteenSeconds) {
  BotRoom r;
  ASSERT_TRUE(r.Start({{"", Weapons::Punch, 1}, {"", Weapons::Speed, 1}}));
  const double setUp = r.bot->setUpAt;
  r.h.Advance(setUp + 1.0 - r.Now());
  r.bot->weaponToFire = 99;  // no slot: only the next choice gives it one
  r.h.Advance(setUp + 14.8 - r.Now());
  EXPECT_EQ(r.bot->weaponToFire, 99) << "chose again before 15 s";
  r.h.Advance(0.4);
  EXPECT_GE(r.bot->weaponToFire, 0);
  EXPECT_LT(r.bot->weaponToFire, 2);
}

TEST(WeaponNumbers, ABotsMagnetPullsWithTwoThousandOnEveryCopy) {
  BotRoom r;
  ASSERT_TRUE(r.Start({{"", Weapons::Magnet, 3}}));  // a level that would give a human 3000
  ASSERT_TRUE(r.h.With(r.master, [&] { return r.bot->Launch(static_cast<int>(Weapons::Magnet)); }));
  r.h.Advance(0.3);
  for (int i = 0; i < 3; ++i) {
    AIController* ai = r.h.With(i, [] { return App::Current()->scene().FindObjectOfType<AIController>(); });
    ASSERT_NE(ai, nullptr) << "client " << i;
    EXPECT_TRUE(ai->inMagnet) << "client " << i;
    EXPECT_EQ(ai->magnetForce, 2000.f) << "client " << i;
  }
}

TEST(WeaponNumbers, AFiredBotSlotGoesColdUntilItsCooldownHasRun) {
  BotRoom r;
  ASSERT_TRUE(r.Start({{"", Weapons::Speed, 1}}));  // 25 s
  auto launches = [&] { return r.h.player(r.master).app->Service<WeaponLaunchLog>().launches.size(); };
  r.h.With(r.master, [&] {
    r.bot->StopAll();  // the test fires it by hand
    r.bot->isWeaponActive[0] = true;
    r.bot->weaponCoolDownTimer[0] = 0.f;
    r.bot->weaponToFire = 0;
    r.bot->FireWeapon();
    return 0;
  });
  ASSERT_EQ(launches(), 1u);
  EXPECT_FALSE(r.bot->isWeaponActive[0]);
  r.h.Advance(24.5);
  r.h.With(r.master, [&] { r.bot->FireWeapon(); return 0; });
  EXPECT_EQ(launches(), 1u) << "fired again within its cooldown";
  r.h.Advance(1.0);
  EXPECT_TRUE(r.bot->isWeaponActive[0]);
}

TEST(WeaponNumbers, ABallPortalPullsTheBallFromTenMetresAndNoFurther) {
  struct Case {
    float distance;
    bool pulled;
  };
  for (const Case& c : {Case{8.f, true}, Case{12.f, false}}) {
    SCOPED_TRACE(c.distance);
    WeaponRoom r;
    ASSERT_TRUE(r.ok());
    r.Place(0, {-40.f, 1.f, 60.f}, kNorth);
    r.Place(1, {40.f, 1.f, -60.f}, kNorth);
    r.Place(2, {40.f, 1.f, 60.f}, kNorth);
    const Vec3 portalAt{0.f, layout::kBallRadius, 0.f};
    const Vec3 ballAt = portalAt + Vec3{c.distance, 0.f, 0.f};
    r.PutBall(ballAt);
    r.h().Advance(0.3);
    r.h().With(0, [&] {
      RoomLink::InstantiateRoomObject("BallPortal", portalAt, kIdentity, 0, Portal::SpawnData(10.f, -1));
      return 0;
    });
    // The pull is strong: a ball in reach is on its way, or through, within a frame or two.
    bool pulled = false;
    for (int f = 0; f < 24 && !pulled; ++f) {
      r.h().Step(1);
      pulled = r.h().With(0, [&] {
        BallID* ball = Ball(r.h(), 0);
        const auto portals = App::Current()->scene().FindObjectsOfType<Portal>();
        const bool through = portals.empty() || portals[0]->hasTriggered;
        return through || Dot(ball->rigidbody->velocity(), Normalized(portalAt - ball->transform().position())) > 1.f;
      });
    }
    EXPECT_EQ(pulled, c.pulled);
  }
}

TEST(WeaponNumbers, AFreezeBallShotHoldsTheBallOnEveryClientForFiveSeconds) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  ASSERT_TRUE(ShootAtTheBall(r, 8.f, 3));
  ASSERT_TRUE(r.h().StepUntil([&] { return Ball(r.h(), 0)->isFreeze; }, 3.0)) << "the shot never froze the ball";
  r.h().Advance(0.2);
  EXPECT_TRUE(r.OnAll([&](int i) { return Ball(r.h(), i)->isFreeze; }));
  r.h().Advance(4.5);  // 4.7 s after the hit
  EXPECT_TRUE(r.OnAll([&](int i) { return Ball(r.h(), i)->isFreeze; })) << "thawed before five seconds";
  r.h().Advance(0.6);
  EXPECT_TRUE(r.OnAll([&](int i) { return !Ball(r.h(), i)->isFreeze; })) << "still frozen after five seconds";
}

TEST(WeaponNumbers, AnInvertShotTurnsTheEnemysControlsForTenSecondsAndSparesTheLauncher) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  r.Place(0, {0.f, 1.f, 20.f}, kNorth);
  r.Place(1, {0.f, 1.f, 8.f}, kNorth);
  r.Place(2, {30.f, 1.f, 60.f}, kNorth);
  r.PutBall(kAside);
  r.h().Advance(0.5);
  r.Scan(0);
  ASSERT_TRUE(r.Fire(0, 21));
  ASSERT_TRUE(r.h().StepUntil([&] { return r.Pc(1, 1)->isInverted; }, 3.0)) << "the shot never inverted its target";
  r.h().Advance(0.2);
  EXPECT_TRUE(r.OnAll([&](int i) { return r.Pc(i, 1)->isInverted && !r.Pc(i, 0)->isInverted; }));
  r.h().Advance(9.5);  // 9.7 s after the hit
  EXPECT_TRUE(r.OnAll([&](int i) { return r.Pc(i, 1)->isInverted; })) << "ended before ten seconds";
  r.h().Advance(0.6);
  EXPECT_TRUE(r.OnAll([&](int i) { return !r.Pc(i, 1)->isInverted; })) << "still inverted after ten seconds";
}

// Through a ball portal the ball comes out somewhere between 2 and 30 m up.
TEST(WeaponNumbers, ABallPortalSendsTheBallOutBetweenTwoAndEighteenMetresUp) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  r.Place(0, {-40.f, 1.f, 60.f}, kNorth);
  r.Place(1, {40.f, 1.f, -60.f}, kNorth);
  r.Place(2, {40.f, 1.f, 60.f}, kNorth);
  std::vector<float> exits;
  for (int k = 0; k < 12; ++k) {
    const Vec3 at{0.f, layout::kBallRadius, 0.f};
    r.PutBall(at);
    r.h().Step(2);
    r.h().With(0, [&] {
      RoomLink::InstantiateRoomObject("BallPortal", at, kIdentity, 0, Portal::SpawnData(10.f, -1));
      return 0;
    });
    // The ball is moved in one step, 0.3 s after it went in.
    Vec3 last = Ball(r.h(), 0)->transform().position();
    for (int f = 0; f < 90; ++f) {
      r.h().Step(1);
      const Vec3 now = Ball(r.h(), 0)->transform().position();
      if (Distance(now, last) > 5.f) {
        exits.push_back(now.y);
        break;
      }
      last = now;
    }
    r.h().Advance(0.5);
  }
  ASSERT_GE(exits.size(), 10u) << "the ball hardly went through";
  for (float y : exits) {
    EXPECT_GE(y, 2.f - 0.1f);
    EXPECT_LE(y, 18.f) << "the drop stays below the walls' tops";
  }
  EXPECT_GT(*std::max_element(exits.begin(), exits.end()), 12.f) << "never high up";
  EXPECT_LT(*std::min_element(exits.begin(), exits.end()), 12.f) << "never low";
}

// The ring shield throws an enemy within 5 m of its user and none further out.
TEST(WeaponNumbers, TheRingShieldThrowsEnemiesWithinFiveMetres) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  r.Place(0, {0.f, 1.f, 0.f}, kNorth);
  r.Place(2, {45.f, 1.f, 80.f}, kNorth);
  r.PutBall(kAside);
  r.h().Advance(1.5);  // the user's copy on the enemy's client has caught up
  struct Case {
    float distance;
    bool thrown;
  };
  for (const Case& c : {Case{4.f, true}, Case{6.5f, false}}) {
    SCOPED_TRACE(c.distance);
    const Vec3 user = r.Pos(1, 0);
    r.Place(1, user + Vec3{c.distance, 0.f, 0.f}, kNorth);
    r.h().Step(2);
    r.h().With(1, [&] { r.Pc(1, 0)->RingShieldRPC(0.3f); return 0; });
    float fastest = 0.f;
    for (int f = 0; f < 12; ++f) {
      r.h().Step(1);
      fastest = std::max(fastest, r.h().With(1, [&] { return Magnitude(r.Pc(1, 1)->rigidbody->velocity()); }));
    }
    EXPECT_EQ(fastest > 3.f, c.thrown) << "fastest " << fastest;
    r.h().Advance(1.0);
  }
}

// A wall block flies one second straight ahead (20 m), stands there on every client for its
// seven seconds at level 1, then goes.
TEST(WeaponNumbers, AWallBlockStandsAheadOfItsLauncherForSevenSeconds) {
  WeaponRoom r;
  ASSERT_TRUE(r.ok());
  const Vec3 from{0.f, 1.f, 40.f};
  r.Place(0, from, kNorth);
  r.Place(1, {-40.f, 1.f, -60.f}, kNorth);
  r.Place(2, {40.f, 1.f, 60.f}, kNorth);
  r.PutBall(kAside);
  r.h().Advance(0.3);
  ASSERT_TRUE(r.Fire(0, 20));
  auto walls = [&](int i) {
    return r.h().With(i, [] {
      std::vector<Vec3> at;
      for (WallBlockWall* w : App::Current()->scene().FindObjectsOfType<WallBlockWall>()) at.push_back(w->transform().position());
      return at;
    });
  };
  r.h().Advance(0.8);
  EXPECT_TRUE(r.OnAll([&](int i) { return walls(i).empty(); })) << "the wall stood before its flight ended";
  r.h().Advance(0.5);
  for (int i = 0; i < 3; ++i) {
    const auto at = walls(i);
    ASSERT_EQ(at.size(), 1u) << "client " << i;
    // One second at 20 m/s along the launcher's view.
    EXPECT_NEAR(Distance(Vec3(at[0].x, 0.f, at[0].z), Vec3(from.x, 0.f, from.z)), 20.f, 2.f) << "client " << i;
  }
  r.h().Advance(6.5);  // 6.8 s after it stood
  EXPECT_TRUE(r.OnAll([&](int i) { return walls(i).size() == 1; })) << "gone before seven seconds";
  r.h().Advance(0.6);
  EXPECT_TRUE(r.OnAll([&](int i) { return walls(i).empty(); })) << "still standing after seven seconds";
}

}  // namespace
}  // namespace zv::game
