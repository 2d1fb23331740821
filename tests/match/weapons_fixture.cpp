/*
 * Drives a running match for the weapon tests, acting on the client that has authority over each
 * object and reading results from any client's copy. Character moves, scans and shots run inside
 * the acting player's own client, while the ball is moved wherever it is controlled at that
 * moment. A shot counts as fired when that client's launch log grows by one. The constructor
 * brings the room into play, and ok() has to be checked before anything else is used.
 */
#include "weapons_fixture.h"

#include "characters/player_controller.h"
#include "match/field/ball_id.h"
#include "match/game_controller.h"
#include "match/field/player_id.h"
#include "platform/net/network_view.h"
#include "platform/physics/rigidbody.h"
#include "rooms/room_link.h"
#include "platform/ui/button.h"
#include "weapons/field_of_view.h"
#include "weapons/weapon_master.h"

namespace zv::game::test {

// ASSERT macros can't be used in a constructor, so a failed start, a match that never gets into
// play or a master other than client 0 leaves ok_ false.
WeaponRoom::WeaponRoom(int humans) : h_(std::make_unique<MatchHarness>(Options(humans))) {
  if (!h_->Start() || !WaitForPlay(*h_) || Master(*h_) != 0) return;
  // Tests aim with the body rather than the camera.
  for (int p = 0; p < humans; ++p) {
    WeaponMaster* wm = Wm(p, p);
    h_->With(p, [&] {
      wm->fieldOfView->aim.Reset(&wm->gameObject());
      return 0;
    });
  }
  ok_ = true;
}

PlayerController* WeaponRoom::Pc(int client, int p) {
  PlayerID* id = Character(*h_, client, p);
  return id ? id->GetComponent<PlayerController>() : nullptr;
}

WeaponMaster* WeaponRoom::Wm(int client, int p) {
  PlayerID* id = Character(*h_, client, p);
  return id ? id->GetComponent<WeaponMaster>() : nullptr;
}

// Unlike Pc and Wm, this doesn't allow for a missing character: the client must already have its
// copy.
Vec3 WeaponRoom::Pos(int client, int p) { return Character(*h_, client, p)->transform().position(); }

void WeaponRoom::Place(int p, const Vec3& at, const Vec3& facing) {
  GameObject* me = Gc(*h_, p).localPlayer();
  h_->With(p, [&] {
    me->transform().SetPositionAndRotation(at, LookRotation(Normalized(facing)));
    me->GetComponent<Rigidbody>()->SetVelocity(vec3::zero);
    return 0;
  });
}

void WeaponRoom::PutBall(const Vec3& at) {
  // On the client that moves the ball now: the last toucher's, or the master's.
  int controller = 0;
  for (int i = 0; i < h_->size(); ++i) {
    BallID* b = Ball(*h_, i);
    // Clients without a ball are skipped. If none controls it, the index stays 0, the master
    // checked at construction.
    if (b && b->GetComponent<net::NetworkView>()->isMine()) controller = i;
  }
  BallID* ball = Ball(*h_, controller);
  h_->With(controller, [&] {
    ball->transform().SetPosition(at);
    ball->rigidbody->SetVelocity(vec3::zero);
    ball->rigidbody->SetAngularVelocity(vec3::zero);
    return 0;
  });
}

void WeaponRoom::Scan(int p) {
  WeaponMaster* wm = Wm(p, p);
  h_->With(p, [&] {
    wm->fieldOfView->FindVisibleTargets();
    return 0;
  });
}

bool WeaponRoom::Press(int p, int w) {
  const int before = Launches(p);
  h_->With(p, [&] {
    WeaponManager::instance()->weapons[static_cast<size_t>(w)].button->Press();
    return 0;
  });
  // Exactly one new entry counts: from 2 launches, 3 is true, while a refused press (2) or a
  // double launch (4) is false.
  return Launches(p) == before + 1;
}

int WeaponRoom::Launches(int client) const {
  return static_cast<int>(h_->player(client).app->Service<WeaponLaunchLog>().launches.size());
}

bool WeaponRoom::Fire(int p, int w) {
  const int before = Launches(p);
  h_->With(p, [&] {
    // Calls the launch handler directly, where Press goes through the button itself.
    WeaponManager::instance()->OnClickLaunchWeapon(w);
    return 0;
  });
  return Launches(p) == before + 1;
}

bool WeaponRoom::OnAll(const std::function<bool(int)>& pred) {
  for (int i = 0; i < h_->size(); ++i) {
    // The predicate runs inside each client in turn, so it can use whatever depends on the current
    // app.
    if (!h_->With(i, [&] { return pred(i); })) return false;
  }
  return true;
}

bool WeaponRoom::CoolingDown(int p, int w) {
  return h_->With(p, [&] {
    ButtonCoolDown* cd = WeaponManager::instance()->weapons[static_cast<size_t>(w)].buttonCoolDown.get();
    // A weapon without a cooldown object counts as not cooling down.
    return cd && cd->isCoolDown;
  });
}

}  // namespace zv::game::test
