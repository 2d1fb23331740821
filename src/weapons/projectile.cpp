/*
 * Carries a launched shot from its first physics step to its effect. Start limits what the body
 * can touch; then a homing shot is steered until a contact or the loss of its target ends it, and
 * a straight shot flies until its timer runs out. Each of these endings raises hasCollided first,
 * so the shot takes effect once, and only the copy whose view is local sends a call and destroys
 * the object. The handler of that call plays the impact and applies the change to its own client's
 * ball or character.
 */
#include "weapons/projectile.h"

#include "characters/ai_controller.h"
#include "characters/extention.h"
#include "characters/player_controller.h"
#include "match/field/ball_id.h"
#include "match/game_controller.h"
#include "match/network_sync.h"
#include "match/field/player_id.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_system.h"
#include "progression/player_data.h"
#include "rooms/remote_call.h"
#include "rooms/room_link.h"
#include "weapons/devices.h"
#include "weapons/weapon_carrier.h"
#include "weapons/weapon_level_manager.h"

namespace zv::game {

namespace {
// Gives callers a reference they need not test: in a scene without a manager the default-built one
// answers. It is static, so the reference stays valid.
const WeaponLevelManager& Levels() {
  static const WeaponLevelManager fallback;
  const WeaponLevelManager* m = WeaponLevelManager::instance();
  return m ? *m : fallback;
}
// Calls carry a view id because a pointer means nothing on another client. An id with no view here
// gives null, which the handlers test for.
GameObject* ObjectOfView(int viewId) {
  net::NetworkView* v = RoomLink::FindView(viewId);
  return v ? &v->gameObject() : nullptr;
}
// These two fly without a target. FixedUpdate exempts them from its lost-target exit and no
// contact callback matches them, so StraightFlight alone ends them.
bool Straight(Weapons w) { return w == Weapons::BallPortal || w == Weapons::WallBlock; }
}  // namespace

// Also false when there is no view, so code past this test may dereference the view, as Spend and
// StraightFlight do.
bool Projectile::IsMine() const {
  const net::NetworkView* v = GetComponent<net::NetworkView>();
  return v && v->isMine();
}

void Projectile::Start() {
  if (!rigidbody) rigidbody.Reset(GetComponent<Rigidbody>());
  if (Collider* c = collider.get()) c->SetEnabled(true);
  // LaunchShot sets self before it enables the shot. A copy that gets here without one falls back
  // to the local player.
  if (!self) {
    GameController* gc = GameController::Instance();
    if (gc) self.Reset(gc->localPlayer());
  }
  Collider* mine = collider.get();
  auto& physics = scene().System<PhysicsWorld>();
  // Solid shots are filtered by collider pair, because a contact refused in the callback would
  // already have deflected the body. The pairs are set once, so a collider created later is not
  // covered; OnCollisionEnter still tests the weapon itself.
  if (mine && (weapons == Weapons::Punch || weapons == Weapons::Kick)) {
    const GameObject* target = followTarget.get();
    for (Collider* other : scene().FindObjectsOfType<Collider>(true)) {
      if (other == mine) continue;
      const bool ball = other->gameObject().CompareTag("Ball");
      bool ignore;
      if (weapons == Weapons::Punch) {
        // A punch passes through everything not tagged Ball, walls and characters included.
        ignore = !ball;
      } else {
        const PlayerID* id = other->gameObject().GetComponentInParent<PlayerID>();
        // A kick passes through balls and through every character but its target, while colliders
        // with no PlayerID above them still block it. Without a target the comparison is with
        // null, so every character is ignored.
        ignore = ball || (id && &id->gameObject() != target);
      }
      if (ignore) physics.IgnoreCollision(*mine, *other);
    }
  }
  if (Straight(weapons)) {
    if (Rigidbody* b = rigidbody.get()) b->SetVelocity(transform().forward() * followSpeed);
    StartRoutine(StraightFlight());
  }
}

Routine Projectile::StraightFlight() {
  // At the default followSpeed of 30 the shot covers about 30 m in this second, which decides how
  // far ahead the portal or the wall appears.
  co_await Wait(kStraightFlight);
  if (hasCollided) co_return;
  hasCollided = true;
  if (!IsMine()) co_return;
  auto* view = GetComponent<net::NetworkView>();
  if (weapons == Weapons::BallPortal) {
    SendCall(*view, vocab::call::SpawnBallPortalRPC, view->ownerActorNr(), Levels().ballPortalDuration);
  } else {
    SendCall(*view, vocab::call::SpawnWallBlockRPC, Levels().wallBlockDuration);
  }
  Remove();
}

void Projectile::FixedUpdate() {
  Rigidbody* b = rigidbody.get();
  // A homing shot whose target is unset or gone ends here with a plain explosion. Later steps
  // return here too, with Spend doing nothing, so such a copy is no longer driven forward.
  if (!followTarget && !Straight(weapons)) {
    Spend([this](net::NetworkView& view) { SendCall(view, vocab::call::ExplosionRPC); });
    return;
  }
  // The velocity follows the heading set in the previous step, and LookAt then prepares the next
  // one. Renewing it each step holds the speed at followSpeed.
  if (b) b->SetVelocity(transform().forward() * followSpeed);
  if (GameObject* t = followTarget.get()) transform().LookAt(t->transform().position());
}

// The flag goes up before the ownership test, so a second contact finds it set on every copy. The
// callback runs before Remove because it sends through the view that Remove destroys. A callback
// that returns without sending still uses up the shot.
void Projectile::Spend(auto&& sendWhenMine) {
  if (hasCollided) return;
  hasCollided = true;
  if (!IsMine()) return;
  sendWhenMine(*GetComponent<net::NetworkView>());
  Remove();
}

void Projectile::Remove() { RoomLink::Destroy(&gameObject()); }


void Projectile::OnCollisionEnter(const Collision& c) {
  GameObject* other = c.gameObject;
  if (!other || hasCollided) return;
  // The speed before the step: the contact itself may have slowed the body down.
  const float speedAtContact = Magnitude(c.relativeVelocity);
  if (other->GetComponentInParent<NetworkBall>()) {
    if (weapons != Weapons::Punch) return;
    BallID* ball = other->GetComponentInParent<BallID>();
    Spend([&](net::NetworkView& view) {
      auto* ballView = ball ? ball->GetComponent<net::NetworkView>() : nullptr;
      if (!ballView) return;
      if (!ballView->isMine()) ballView->RequestOwnership();
      if (auto* selfView = self ? self->GetComponent<net::NetworkView>() : nullptr) {
        SendCall(*ballView, vocab::call::ChangeBallOwner, selfView->viewID());
      }
      // The push points from the shot to the ball, away from the side that was hit. A contact at
      // 30 m/s gives an impulse of 30 x 0.8 = 24; the kick below uses the same formula with 25,
      // which gives 750.
      const Vec3 force = Normalized(ball->transform().position() - transform().position()) * speedAtContact * kPunchForce;
      SendCall(view, vocab::call::PunchRPC, force);
    });
    return;
  }
  if (PlayerID* id = other->GetComponentInParent<PlayerID>()) {
    if (weapons != Weapons::Kick) return;
    Spend([&](net::NetworkView& view) {
      auto* targetView = id->GetComponent<net::NetworkView>();
      if (!targetView) return;
      const Vec3 force = Normalized(id->transform().position() - transform().position()) * speedAtContact * kKickForce;
      SendCall(view, vocab::call::KickRPC, force, targetView->viewID());
    });
  }
}

void Projectile::OnTriggerEnter(Collider& other) {
  if (hasCollided) return;
  GameObject& obj = other.gameObject();
  if (obj.GetComponentInParent<NetworkBall>()) {
    if (weapons != Weapons::FreezeBall) return;
    Spend([](net::NetworkView& view) { SendCall(view, vocab::call::FreezeBallRPC, Levels().freezeBallDuration); });
    return;
  }
  PlayerID* id = obj.GetComponentInParent<PlayerID>();
  // The shot is spawned at the shooter's own position, so without the self test it could be spent
  // on the shooter at once.
  if (!id || &id->gameObject() == self.get()) return;
  auto* targetView = id->GetComponent<net::NetworkView>();
  // Returning before Spend leaves the shot in flight, unlike a kick, which is used up even on a
  // target without a view.
  if (!targetView) return;
  const int32_t target = targetView->viewID();
  if (weapons == Weapons::InvertControls) {
    Spend([&](net::NetworkView& view) { SendCall(view, vocab::call::InvertRPC, target, Levels().invertDuration); });
  } else if (weapons == Weapons::FreezePlayer) {
    Spend([&](net::NetworkView& view) {
      // Inside the callback, so the mission advances on the owner's client alone, and only when
      // the shooter has a PlayerController.
      if (self && self->GetComponent<PlayerController>()) PlayerData::Instance().MissionProgress(2);
      SendCall(view, vocab::call::FreezePlayerRPC, target, Levels().freezePlayerDuration);
    });
  }
}

// ---------------------------------------------------------------- handlers

void Projectile::DropFlightEffect() {
  // Relies on the order of the children: child 0 is the flight effect, and once it is detached the
  // next child becomes child 0, which Explosion and SpawnWallBlockRPC then take.
  if (transform().childCount() == 0) return;
  GameObject& flight = transform().GetChild(0)->gameObject();
  flight.transform().SetParent(nullptr, true);
  bool fadesItself = false;
  for (ParticleSystem* ps : flight.GetComponentsInChildren<ParticleSystem>(true)) {
    ps->main.loop = false;
    ps->main.stopAction = ParticleStopAction::Destroy;
    ps->Stop(false);
    if (&ps->gameObject() == &flight) {
      fadesItself = true;
    } else {
      // Nested systems become objects of their own, so the end of the flight root cannot cut their
      // fade short.
      ps->transform().SetParent(nullptr, true);
    }
  }
  // A root with no particle system has no stop action to remove it, so it is destroyed here, after
  // its nested systems have left it.
  if (!fadesItself) scene().Destroy(&flight);
}

void Projectile::Explosion() {
  DropFlightEffect();
  if (transform().childCount() == 0) return;
  GameObject& impact = transform().GetChild(0)->gameObject();
  // Detached so that the impact outlives the shot, which its owner removes right after sending the
  // call.
  impact.transform().SetParent(nullptr, true);
  impact.SetActive(true);
}

void Projectile::ExplosionRPC() { Explosion(); }

void Projectile::PunchRPC(const Vec3& force) {
  Explosion();
  BallID* ball = CurrentBall();
  if (!ball) return;
  ball->UnFreeze();
  if (Rigidbody* b = ball->rigidbody.get()) {
    Extention::Freeze(*b);
    b->AddForce(force, ForceMode::Impulse);
  }
}

void Projectile::KickRPC(const Vec3& force, int instanceID) {
  Explosion();
  GameObject* obj = ObjectOfView(instanceID);
  if (!obj) return;
  // Must come before the impulse: a frozen character's body is kinematic and would not respond to
  // a force.
  if (auto* carrier = obj->GetComponent<WeaponCarrier>()) carrier->UnFreeze();
  if (auto* b = obj->GetComponent<Rigidbody>()) {
    Extention::Freeze(*b);
    b->AddForce(force, ForceMode::Impulse);
  }
}

void Projectile::FreezeBallRPC(float freezeDuration) {
  Explosion();
  if (BallID* ball = CurrentBall()) ball->FreezeStart(freezeDuration);
}

void Projectile::FreezePlayerRPC(int instanceID, float freezeDuration) {
  Explosion();
  GameObject* obj = ObjectOfView(instanceID);
  if (auto* carrier = obj ? obj->GetComponent<WeaponCarrier>() : nullptr) carrier->FreezeStart(freezeDuration);
}

void Projectile::InvertRPC(int instanceID, float duration) {
  Explosion();
  GameObject* obj = ObjectOfView(instanceID);
  if (!obj) return;
  if (auto* pc = obj->GetComponent<PlayerController>()) {
    pc->Invert(duration);
  } else if (auto* ai = obj->GetComponent<AIController>()) {
    ai->Invert(duration);
  }
}

void Projectile::SpawnBallPortalRPC(int instanceID, float duration) {
  DropFlightEffect();
  // The portal is a networked object of its own, spawned by the client it belongs to
  // (the master for a bot's): the network layer addresses only whole spawned objects.
  const bool mine = instanceID == RoomLink::LocalActor() || (instanceID == 0 && RoomLink::IsMasterClient());
  // One client passes for each shot: with instanceID 3 it is the client of actor 3, with 0 the
  // master.
  if (!mine) return;
  const auto* selfView = self ? self->GetComponent<net::NetworkView>() : nullptr;
  wire::Array data = Portal::SpawnData(duration, selfView ? selfView->viewID() : -1);
  const Vec3 at = transform().position();
  if (instanceID == 0) {
    RoomLink::InstantiateRoomObject("BallPortal", at, kIdentity, 0, std::move(data));
  } else {
    RoomLink::Instantiate("BallPortal", at, kIdentity, 0, std::move(data));
  }
}

void Projectile::SpawnWallBlockRPC(float duration) {
  DropFlightEffect();
  if (transform().childCount() == 0) return;
  GameObject& wall = transform().GetChild(0)->gameObject();
  // Each client detaches its own copy of the wall, which then outlives the shot and is removed by
  // the delayed Destroy, without a further call.
  wall.transform().SetParent(nullptr, true);
  wall.SetActive(true);
  scene().Destroy(&wall, duration);
}

}  // namespace zv::game
