// Weapon calls whose numbers or positions no launch could have produced: every receiver
// drops them and counts them, so a cheating client changes nothing on anyone else's screen,
// while the same calls with the catalogue's values still take effect everywhere.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "characters/player_controller.h"
#include "match/field/player_id.h"
#include "platform/net/net_client.h"
#include "platform/net/network_view.h"
#include "rooms/remote_call.h"
#include "rooms/room_link.h"
#include "weapons/weapon_master.h"
#include "weapons_fixture.h"

namespace zv::game {
namespace {

using namespace test;

// Players 0 and 2 are blue, 1 is red; the red client cheats.
constexpr int kCheat = 1;
const Vec3 kNorth{0.f, 0.f, -1.f};

uint64_t RefusedByOthers(WeaponRoom& r) {
  return r.h().player(0).net->refusedRpcs() + r.h().player(2).net->refusedRpcs();
}

// The red client's own character view, on its own client.
net::NetworkView& CheatView(WeaponRoom& r) { return *Character(r.h(), kCheat, kCheat)->GetComponent<net::NetworkView>(); }

// A shot of `templ` spawned by the red client at `at`, sending FreezePlayerRPC on blue
// player 0 with `duration` before it ever flies.
void FreezeShot(WeaponRoom& r, const std::string& templ, const Vec3& at, float duration) {
  const int target = ViewOf(r.h(), 0);
  r.h().With(kCheat, [&] {
    GameObject* shot = RoomLink::Instantiate(templ, at, Quat{});
    if (shot) SendCall(*shot->GetComponent<net::NetworkView>(), vocab::call::FreezePlayerRPC, target, duration);
    return 0;
  });
}

bool BlueBlinded(WeaponRoom& r) { return r.Wm(0, 0)->isBlinded() || r.Wm(2, 2)->isBlinded(); }
bool RedFastOnBlue(WeaponRoom& r) { return r.Pc(0, kCheat)->inSpeed || r.Pc(2, kCheat)->inSpeed; }
bool BlueFrozen(WeaponRoom& r) { return r.Pc(0, 0)->isFreeze || r.Pc(2, 0)->isFreeze; }

TEST(WeaponBounds, OutOfCatalogueCallsChangeNothingElsewhereAndCatalogueOnesDo) {
  struct Case {
    const char* name;
    std::function<void(WeaponRoom&)> send;
    std::function<bool(WeaponRoom&)> seen;  // the effect on the blue clients
    bool takes;
  };
  const Vec3 near0{0.f, 1.f, -18.f};  // a shot right beside blue player 0
  const Vec3 underground{0.f, -50.f, -20.f};
  const Case cases[] = {
      {"BlindRPC for 1000 s", [](WeaponRoom& r) {
         SendCall(CheatView(r), vocab::call::BlindRPC, "red", r.Pos(kCheat, kCheat), 1000.f); }, BlueBlinded, false},
      {"BlindRPC naming the other team", [](WeaponRoom& r) {
         SendCall(CheatView(r), vocab::call::BlindRPC, "blue", r.Pos(kCheat, kCheat), 10.f); }, BlueBlinded, false},
      {"BlindRPC from far away", [](WeaponRoom& r) {
         SendCall(CheatView(r), vocab::call::BlindRPC, "red", Vec3{0.f, -50.f, 0.f}, 10.f); }, BlueBlinded, false},
      {"BlindRPC at level 1", [](WeaponRoom& r) {
         SendCall(CheatView(r), vocab::call::BlindRPC, "red", r.Pos(kCheat, kCheat), 10.f); }, BlueBlinded, true},
      {"SpeedRPC(1000)", [](WeaponRoom& r) { SendCall(CheatView(r), vocab::call::SpeedRPC, 1000.f); },
       RedFastOnBlue, false},
      {"SpeedRPC at level 3", [](WeaponRoom& r) { SendCall(CheatView(r), vocab::call::SpeedRPC, 9.f); },
       RedFastOnBlue, true},
      {"FreezePlayerRPC for 1000 s from underground",
       [=](WeaponRoom& r) { FreezeShot(r, "FreezePlayer", underground, 1000.f); }, BlueFrozen, false},
      {"FreezePlayerRPC at level 1 from underground",
       [=](WeaponRoom& r) { FreezeShot(r, "FreezePlayer", underground, 5.f); }, BlueFrozen, false},
      {"FreezePlayerRPC for 1000 s beside the target",
       [=](WeaponRoom& r) { FreezeShot(r, "FreezePlayer", near0, 1000.f); }, BlueFrozen, false},
      {"FreezePlayerRPC from a kick shot", [=](WeaponRoom& r) { FreezeShot(r, "Kick", near0, 5.f); }, BlueFrozen,
       false},
      {"FreezePlayerRPC at level 1 beside the target",
       [=](WeaponRoom& r) { FreezeShot(r, "FreezePlayer", near0, 5.f); }, BlueFrozen, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeaponRoom r;
    ASSERT_TRUE(r.ok());
    r.Place(0, {0.f, 1.f, -20.f}, kNorth);
    r.Place(kCheat, {0.f, 1.f, -10.f}, kNorth);
    r.h().Advance(0.3);
    const uint64_t refused = RefusedByOthers(r);
    r.h().With(kCheat, [&] {
      c.send(r);
      return 0;
    });
    r.h().Advance(1.3);  // past the blind's one-second delay
    EXPECT_EQ(c.seen(r), c.takes);
    if (c.takes) {
      EXPECT_EQ(RefusedByOthers(r), refused);
    } else {
      EXPECT_GE(RefusedByOthers(r), refused + 2) << "both blue clients drop and count it";
      EXPECT_EQ(r.Pc(0, kCheat)->speed, 1750.f) << "the red player runs at its normal speed";
    }
  }
}

}  // namespace
}  // namespace zv::game
