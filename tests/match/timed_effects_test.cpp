// Every timed effect raised a second time while it runs: it lasts until the later of
// the two ends, on every client, whichever of the two raises ends last.
#include <gtest/gtest.h>

#include <functional>

#include "characters/player_controller.h"
#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/goalpost.h"
#include "match_fixture.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "weapons/weapon_master.h"

namespace zv::game {
namespace {

using namespace test;

constexpr int kClients = 3;  // players 0 and 2 blue, 1 red

PlayerController* Pc(int p) { return nullptr == App::Current() ? nullptr : nullptr; }

struct Copies {
  MatchHarness& h;
  int client;
  PlayerID* Of(int p) const { return Character(h, client, p); }
  PlayerController* Pc(int p) const { return Of(p)->GetComponent<PlayerController>(); }
  WeaponMaster* Wm(int p) const { return Of(p)->GetComponent<WeaponMaster>(); }
  Goalpost* Post(Team t) const {
    for (Goalpost* g : App::Current()->scene().FindObjectsOfType<Goalpost>(true)) {
      if (g->team == t) return g;
    }
    return nullptr;
  }
  BallID* ball() const { return Ball(h, client); }
};

struct Case {
  const char* name;
  // Seconds from a raise to the effect's start (Blind's wave takes one).
  double delay;
  // Fixed by the weapon (0: the call carries the duration).
  double fixed;
  // Runs a raise of `duration` seconds as the call's handler on one client's copies.
  std::function<void(const Copies&, float duration)> raise;
  // Whether the effect is on, as that client sees it.
  std::function<bool(const Copies&)> on;
  // The clients whose copy shows the effect (the grey view is the target's own alone).
  int onlyClient = -1;
};

class TimedEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<MatchHarness>(Options(kClients));
    ASSERT_TRUE(h_->Start());
    ASSERT_TRUE(WaitForPlay(*h_));
    // The ball aside and at rest, away from every character, so nothing touches it.
    const int m = Master(*h_);
    h_->With(m, [&] {
      BallID* b = Ball(*h_, m);
      b->transform().SetPosition({45.f, layout::kBallRadius, 0.f});
      b->rigidbody->SetVelocity(vec3::zero);
      return 0;
    });
  }
  void RaiseEverywhere(const Case& c, float duration) {
    for (int i = 0; i < kClients; ++i) h_->With(i, [&] { c.raise(Copies{*h_, i}, duration); return 0; });
  }
  // The clients where the effect is on, as a bit set.
  int OnWhere(const Case& c) {
    int bits = 0;
    for (int i = 0; i < kClients; ++i) {
      if (c.onlyClient >= 0 && i != c.onlyClient) continue;
      if (h_->With(i, [&] { return c.on(Copies{*h_, i}); })) bits |= 1 << i;
    }
    return bits;
  }
  int All(const Case& c) const { return c.onlyClient >= 0 ? 1 << c.onlyClient : (1 << kClients) - 1; }
  std::unique_ptr<MatchHarness> h_;
};

const Vec3 kWavePos{0.f, 1.f, 0.f};

const Case kCases[] = {
    {"blind (the enemy's view)", WeaponCarrier::kBlindDelay, 0,
     [](const Copies& c, float d) { c.Wm(0)->BlindRPC("blue", kWavePos, d); },
     [](const Copies& c) { return c.Wm(1)->isBlinded(); }, 1},
    {"blind (the user's slow-down)", 0, 0,
     [](const Copies& c, float d) {
       // the slow-down spans the wave's delay, so the call carries one second less
       c.Wm(0)->BlindRPC("blue", kWavePos, d - static_cast<float>(WeaponCarrier::kBlindDelay));
     },
     [](const Copies& c) { return c.Pc(0)->speed == WeaponCarrier::kBlindUserSpeed; }},
    {"invert controls", 0, 0, [](const Copies& c, float d) { c.Pc(2)->Invert(d); },
     [](const Copies& c) { return c.Pc(2)->isInverted; }},
    {"goalpost shield", 0, Goalpost::kBlockSeconds, [](const Copies& c, float) { c.Post(Team::Blue)->EnableBlock(); },
     [](const Copies& c) { return c.Post(Team::Blue)->blockCollider->enabled(); }},
    {"vacuum", 0, 0, [](const Copies& c, float d) { c.Post(Team::Red)->EnableVacuum(d); },
     [](const Copies& c) { return c.Post(Team::Red)->isVacuumOn; }},
    {"magnet", 0, PlayerController::kMagnetSeconds, [](const Copies& c, float) { c.Pc(1)->MagnetRPC(1.f); },
     [](const Copies& c) { return c.Pc(1)->inMagnet; }},
    {"ring shield", 0, 0, [](const Copies& c, float d) { c.Pc(0)->RingShieldRPC(d); },
     [](const Copies& c) { return c.Pc(0)->inRingShield; }},
    {"freeze (a character)", 0, 0, [](const Copies& c, float d) { c.Wm(2)->FreezeStart(d); },
     [](const Copies& c) { return c.Pc(2)->isFreeze; }},
    {"freeze (the ball)", 0, 0, [](const Copies& c, float d) { c.ball()->FreezeStart(d); },
     [](const Copies& c) { return c.ball()->isFreeze; }},
    {"speed", 0, 0, [](const Copies& c, float d) { c.Wm(2)->SpeedRPC(d); },
     [](const Copies& c) { return c.Pc(2)->inSpeed && c.Pc(2)->speed == WeaponCarrier::kSpeedBoost; }},
    {"power charge", 0, 0, [](const Copies& c, float d) { c.Wm(1)->PowerChargeRPC(d); },
     [](const Copies& c) { return c.Pc(1)->inPowercharge; }},
    {"reverse magnet", 0, 0, [](const Copies& c, float d) { c.Wm(0)->ReverseMagnetRPC(d); },
     [](const Copies& c) { return c.ball()->isReverseMagnet; }},
};

// Raised at 0 for `first` seconds and at `gap` for `second`: on until the later end,
// off just after it, on every client.
TEST_F(TimedEffects, ARaiseWhileItRunsEndsAtTheLaterOfTheTwoEnds) {
  constexpr double kGap = 2.0, kMargin = 0.25;
  for (const Case& c : kCases) {
    // A long second raise carries the effect on; a short one leaves the first end.
    struct Order {
      const char* name;
      double first, second;
    };
    const Order orders[] = {{"the second ends later", 4.0, 4.0}, {"the first ends later", 6.0, 1.5}};
    for (const Order& o : orders) {
      if (c.fixed > 0 && o.first != o.second) continue;  // one duration: only the later second end
      SCOPED_TRACE(std::string(c.name) + ", " + o.name);
      const double first = c.fixed > 0 ? c.fixed : o.first, second = c.fixed > 0 ? c.fixed : o.second;
      const double end = c.delay + std::max(first, kGap + second);
      RaiseEverywhere(c, static_cast<float>(first));
      h_->Advance(kGap);
      RaiseEverywhere(c, static_cast<float>(second));
      h_->Advance(end - kGap - kMargin);
      EXPECT_EQ(OnWhere(c), All(c)) << "ended before the later end (clients as bits)";
      h_->Advance(2 * kMargin);
      EXPECT_EQ(OnWhere(c), 0) << "still on after the later end";
      h_->Advance(0.5);
    }
  }
}

}  // namespace
}  // namespace zv::game
