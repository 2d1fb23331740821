#include "weapons/weapon_carrier.h"

#include "characters/character_motor.h"

#include <limits>

#include "characters/extention.h"
#include "match/field/ball_id.h"
#include "match/game_controller.h"
#include "match/goalpost.h"
#include "match/network_sync.h"
#include "match/field/player_id.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_system.h"
#include "rooms/remote_call.h"
#include "rooms/room_link.h"
#include "weapons/devices.h"
#include "weapons/field_of_view.h"
#include "weapons/projectile.h"
#include "weapons/weapon_level_manager.h"

namespace zv::game {

namespace {
// Accepts null because a subclass may leave any sound of MoverParts unset.
void PlaySound(AudioSource* s) {
  if (s) s->Play();
}
GameController* Gc() { return GameController::Instance(); }
const WeaponLevelManager& Levels() {
  static const WeaponLevelManager fallback;  // level-1 numbers when a scene has none
  const WeaponLevelManager* m = WeaponLevelManager::instance();
  return m ? *m : fallback;
}
// Null when no goalpost has this team; both handlers that use it then do nothing.
Goalpost* GoalpostOf(Scene& s, Team team) {
  for (Goalpost* g : s.FindObjectsOfType<Goalpost>(true)) {
    if (g->team == team) return g;
  }
  return nullptr;
}
}  // namespace

// Fills only the references that are still empty, so ones assigned beforehand are kept.
void WeaponCarrier::Awake() {
  if (!playerID) playerID.Reset(GetComponent<PlayerID>());
  if (!fieldOfView) fieldOfView.Reset(gameObject().GetComponentInChildren<FieldOfView>(true));
}

net::NetworkView* WeaponCarrier::ControllerView() const { return GetComponent<net::NetworkView>(); }

bool WeaponCarrier::IsMine() const {
  const net::NetworkView* v = ControllerView();
  return v && v->isMine();
}

// ---------------------------------------------------------------- targeting

Transform* WeaponCarrier::FindBall() const {
  const FieldOfView* fov = fieldOfView.get();
  if (!fov) return nullptr;
  // The list comes from the field of view's periodic scan, so a target can be up to one scan
  // interval old, and an entry whose object has gone since is skipped. The first ball in the list
  // wins, not the nearest.
  for (const auto& t : fov->visibleTargets) {
    if (t && t->GetComponent<NetworkBall>()) return &t->transform();
  }
  return nullptr;
}

Transform* WeaponCarrier::FindNearestEnemyPlayer() const {
  const FieldOfView* fov = fieldOfView.get();
  const PlayerID* me = playerID.get();
  if (!fov || !me || fov->visibleTargets.empty()) return nullptr;
  Team enemy;
  if (me->team == Team::Blue) {
    enemy = Team::Red;
  } else if (me->team == Team::Red) {
    enemy = Team::Blue;
  } else {
    // A character on neither team has no enemies, so the weapons that need an enemy cannot be
    // launched by it.
    return nullptr;
  }
  std::vector<Transform*> enemies;
  for (const auto& t : fov->visibleTargets) {
    const PlayerID* id = t ? t->GetComponent<PlayerID>() : nullptr;
    if (id && id->team == enemy) enemies.push_back(&t->transform());
  }
  if (enemies.size() == 1) return enemies.front();
  // Reached with no enemies or with several; an empty list gives null.
  return FindNearest(enemies);
}

// Compares squared distances, which order the same way and save the root. Offsets of (3, 0, 4) and
// (6, 0, 0) give 25 and 36, so the first wins. The strict comparison keeps the earlier candidate
// on a tie.
Transform* WeaponCarrier::FindNearest(const std::vector<Transform*>& candidates) const {
  float best = std::numeric_limits<float>::infinity();
  Transform* result = nullptr;
  const Vec3 here = transform().position();
  for (Transform* t : candidates) {
    const Vec3 d = t->position() - here;
    const float sq = Dot(d, d);
    if (sq < best) {
      best = sq;
      result = t;
    }
  }
  return result;
}

// Measures the distance to goal post number one for Blue and number two for the rest. Whatever
// cannot be measured counts as infinitely far, so the callers' reach test refuses the launch
// without a case of its own.
float WeaponCarrier::CheckDistance(int one, int two) const {
  const GameController* gc = Gc();
  if (!gc) return std::numeric_limits<float>::infinity();
  const bool blue = playerID && playerID->team == Team::Blue;
  const int i = blue ? one : two;
  if (i < 0 || i > 1) return std::numeric_limits<float>::infinity();
  return Distance(transform().position(), gc->goalPosts[static_cast<size_t>(i)]);
}

// ---------------------------------------------------------------- launches

void WeaponCarrier::Done(Weapons w) {
  const std::string who = playerID ? playerID->playerName : gameObject().name();
  app().Service<WeaponLaunchLog>().launches.push_back({who, w});
  Launched(w);
}

// The common path of the weapons that need no spawned object. It holds the ownership test, so
// launches that end in Send need not repeat it.
bool WeaponCarrier::Send(Weapons w, const auto& call, auto&&... args) {
  net::NetworkView* view = ControllerView();
  if (!view || !view->isMine()) return false;
  SendCall(*view, call, std::forward<decltype(args)>(args)...);
  Done(w);
  return true;
}

bool WeaponCarrier::LaunchShot(Weapons w, const std::string& templ, Transform* target, bool fullCameraForward) {
  if (!IsMine()) return false;
  GameObject* shot = SpawnNetworked(templ, transform().position(), ShotRotation(fullCameraForward), {});
  if (!shot) return false;
  if (auto* p = shot->GetComponent<Projectile>()) {
    p->self.Reset(&gameObject());
    // Aiming at the target replaces the spawn rotation, so ShotRotation decides the heading only
    // for shots without a target.
    if (target) {
      shot->transform().LookAt(target->position());
      p->followTarget.Reset(&target->gameObject());
    }
    // Enabled last, because the projectile's Start and FixedUpdate read self and followTarget. A
    // kick started without its target would ignore the collisions with it, and a homing shot would
    // explode on its first step.
    p->SetEnabled(true);
  }
  Done(w);
  return true;
}

// As in the other aimed launches, a missing target stops the expression before LaunchShot, so
// nothing is spawned or logged.
bool WeaponCarrier::Punch() {
  Transform* t = FindBall();
  return t && LaunchShot(Weapons::Punch, punchTemplate, t, false);
}
bool WeaponCarrier::Kick() {
  Transform* t = FindNearestEnemyPlayer();
  return t && LaunchShot(Weapons::Kick, kickTemplate, t, false);
}
bool WeaponCarrier::FreezePlayer() {
  Transform* t = FindNearestEnemyPlayer();
  return t && LaunchShot(Weapons::FreezePlayer, freezePlayerTemplate, t, false);
}
bool WeaponCarrier::FreezeBall() {
  Transform* t = FindBall();
  return t && LaunchShot(Weapons::FreezeBall, freezeBallTemplate, t, false);
}
bool WeaponCarrier::InvertControls() {
  Transform* t = FindNearestEnemyPlayer();
  return t && LaunchShot(Weapons::InvertControls, invertTemplate, t, true);
}
bool WeaponCarrier::BallPortal() { return LaunchShot(Weapons::BallPortal, ballPortalTemplate, nullptr, false); }
bool WeaponCarrier::WallBlock() { return LaunchShot(Weapons::WallBlock, wallBlockTemplate, nullptr, false); }

bool WeaponCarrier::Teleport() {
  const Vec3 p = TeleportPoint();
  // Faces the character toward the origin of the field, with the height left out so that it stays
  // upright. From (30, 1, -40) the offset is (-30, 0, 40), which normalizes to (-0.6, 0, 0.8). At
  // the origin itself there is no direction to normalize, hence the identity.
  const Vec3 toCentre{-p.x, 0.f, -p.z};
  const Quat rot = Magnitude(toCentre) > 1e-3f ? LookRotation(Normalized(toCentre)) : kIdentity;
  return Send(Weapons::Teleport, vocab::call::TeleportRPC, p, rot);
}

bool WeaponCarrier::SwapPlayer() {
  Transform* t = FindNearestEnemyPlayer();
  // The target travels as a view id, so one without a view cannot be swapped with.
  const net::NetworkView* v = t ? t->gameObject().GetComponent<net::NetworkView>() : nullptr;
  return v && Send(Weapons::SwapPlayer, vocab::call::SwapRPC, v->viewID());
}

bool WeaponCarrier::Dash() {
  // The ball only has to be in view; what is sent is the character's own position.
  return FindBall() && Send(Weapons::Dash, vocab::call::DashRPC, transform().position());
}

bool WeaponCarrier::Magnet() { return Send(Weapons::Magnet, vocab::call::MagnetRPC, MagnetForceToSend()); }

bool WeaponCarrier::RingShield() { return Send(Weapons::RingShield, vocab::call::RingShieldRPC, Levels().ringDuration); }

bool WeaponCarrier::Vacuum() {
  // The vacuum works on the opposing goal: Blue is measured against post 1 and Red against post 0.
  // The team sent is the launcher's, and VacuumRPC turns it into the other side's goalpost, so 1
  // from a Red character selects Blue's.
  if (CheckDistance(1, 0) > kGoalpostReach) return false;
  const int32_t team = playerID && playerID->team == Team::Red ? 1 : 0;
  return Send(Weapons::Vacuum, vocab::call::VacuumRPC, team, VacuumDurationToSend());
}

bool WeaponCarrier::SpringTrap() {
  if (!IsMine()) return false;
  if (!SpawnNetworked(springTrapTemplate, transform().position(), kIdentity, {})) return false;
  Done(Weapons::SpringTrap);
  return true;
}

bool WeaponCarrier::GoalpostShield() {
  // The opposite choice to Vacuum: Blue is measured against post 0 and Red against post 1, and the
  // number sent names the launcher's own goalpost, so 1 selects Red's in GoalpostBlockRPC.
  if (CheckDistance(0, 1) > kGoalpostReach) return false;
  const int32_t goalpost = playerID && playerID->team == Team::Red ? 1 : 0;
  return Send(Weapons::GoalpostShield, vocab::call::GoalpostBlockRPC, goalpost);
}

bool WeaponCarrier::PlayerPortal() {
  // Spawning launches do not pass through Send, so they test ownership themselves.
  if (!IsMine()) return false;
  const float life = PlayerPortalLifeTime();
  const net::NetworkView* me = ControllerView();
  // The id -1 stands for a portal with no maker.
  const int maker = SetsPortalMaker() && me ? me->viewID() : -1;
  GameObject* portal =
      SpawnNetworked(playerPortalTemplate, transform().position(), kIdentity, Portal::SpawnData(life, maker));
  if (!portal) return false;
  Done(Weapons::PlayerPortal);
  return true;
}

bool WeaponCarrier::Powercharge() {
  return Send(Weapons::Powercharge, vocab::call::PowerChargeRPC, Levels().powerChargeDuration);
}
bool WeaponCarrier::Speed() { return Send(Weapons::Speed, vocab::call::SpeedRPC, Levels().speedDuration); }
bool WeaponCarrier::Shockwave() {
  return Send(Weapons::Shockwave, vocab::call::ShockwaveRPC, transform().position() + vec3::up * kShockwaveRaise);
}
bool WeaponCarrier::BallShockwave() {
  // The ball must be in view to launch, but BallShockwaveRPC takes the current ball of its own
  // client, so no id is sent.
  Transform* t = FindBall();
  return t && Send(Weapons::BallShockwave, vocab::call::BallShockwaveRPC, t->position() + vec3::up * kBallShockwaveRaise);
}
bool WeaponCarrier::Blind() {
  const std::string team(TeamName(playerID ? playerID->team : Team::None));
  return Send(Weapons::Blind, vocab::call::BlindRPC, team, transform().position(), Levels().blindDuration);
}
bool WeaponCarrier::ReverseMagnet() {
  return Send(Weapons::ReverseMagnet, vocab::call::ReverseMagnetRPC, Levels().reverseMagnetDuration);
}

bool WeaponCarrier::Launch(int weaponIndex) {
  // Recorded before the launch is tried, so it also holds requests that were refused or out of
  // range.
  weapon = weaponIndex;
  switch (weaponIndex) {
    case 0: return Punch();
    case 1: return Kick();
    case 2: return FreezePlayer();
    case 3: return FreezeBall();
    case 4: return Teleport();
    case 5: return SwapPlayer();
    case 6: return Dash();
    case 7: return Magnet();
    case 8: return RingShield();
    case 9: return Vacuum();
    case 10: return SpringTrap();
    case 11: return GoalpostShield();
    case 12: return PlayerPortal();
    case 13: return BallPortal();
    case 14: return Powercharge();
    case 15: return Speed();
    case 16: return Shockwave();
    case 17: return BallShockwave();
    case 18: return Blind();
    case 19: return ReverseMagnet();
    case 20: return WallBlock();
    case 21: return InvertControls();
    default: return false;
  }
}

// ---------------------------------------------------------------- handlers

void WeaponCarrier::SwapRPC(int instanceID) {
  PlaySound(Mover().swapPlayerSound);
  StartRoutine(SwapProgress(instanceID));
}

Routine WeaponCarrier::SwapProgress(int instanceID) {
  net::NetworkView* view = RoomLink::FindView(instanceID);
  // An unknown id ends the swap before any mark appears, although SwapRPC has already played the
  // sound.
  if (!view) co_return;
  Ref<GameObject> other(&view->gameObject());
  // Turns the mark's forward axis straight up. Parenting the marks with their world pose kept lets
  // them follow both characters during the delay.
  const Quat up = LookRotation(vec3::up, vec3::forward);
  if (GameObject* mark = scene().Instantiate(swapPlayerTargetTemplate, other->transform().position() - vec3::up * kSwapMarkDrop, up)) {
    mark->transform().SetParent(&other->transform(), true);
  }
  if (GameObject* mark = scene().Instantiate(swapPlayerTemplate, transform().position() - vec3::up * kSwapMarkDrop, up)) {
    mark->transform().SetParent(&transform(), true);
  }
  co_await Wait(kSwapDelay);
  GameObject* o = other.get();
  // The other character may have gone during the wait, so the reference is checked again before
  // use.
  if (!o) co_return;
  // Both poses are read after the delay and before either is written. The characters trade the
  // places they hold at that moment, and without the saved copies both would end up on the same
  // spot.
  const Vec3 otherPos = o->transform().position();
  const Quat otherRot = o->transform().rotation();
  const Vec3 myPos = transform().position();
  const Quat myRot = transform().rotation();
  Extention::PosRot(transform(), otherPos, otherRot);
  Extention::PosRot(o->transform(), myPos, myRot);
}

void WeaponCarrier::VacuumRPC(int team, float duration) {
  if (Goalpost* g = GoalpostOf(scene(), team != 0 ? Team::Blue : Team::Red)) g->EnableVacuum(duration, playerID.get());
}

void WeaponCarrier::GoalpostBlockRPC(int goalpost) {
  if (Goalpost* g = GoalpostOf(scene(), goalpost != 0 ? Team::Red : Team::Blue)) g->EnableBlock();
}

void WeaponCarrier::PowerChargeRPC(float duration) {
  PlaySound(Mover().powerChargeSound);
  if (powerChargeSpan_.Raise(app().time().time(), duration)) StartRoutine(PowerChargeDuration());
}

Routine WeaponCarrier::Outlast(const EffectSpan& span) {
  const Time& clock = app().time();
  while (span.Running(clock.time())) co_await Wait(span.Remaining(clock.time()));
}

Routine WeaponCarrier::PowerChargeDuration() {
  if (ParticleSystem* fx = powerCharge.get()) fx->Play();
  if (bool* f = Mover().inPowercharge) *f = true;
  co_await Outlast(powerChargeSpan_);
  if (ParticleSystem* fx = powerCharge.get()) fx->Stop(true);
  if (bool* f = Mover().inPowercharge) *f = false;
}

void WeaponCarrier::SpeedRPC(float duration) {
  PlaySound(Mover().speedSound);
  if (speedSpan_.Raise(app().time().time(), duration)) StartRoutine(SpeedDuration());
}

Routine WeaponCarrier::SpeedDuration() {
  if (ParticleSystem* fx = speed.get()) fx->Play();
  MoverParts m = Mover();
  if (m.inSpeed) *m.inSpeed = true;
  if (m.speed) *m.speed = kSpeedBoost;
  co_await Outlast(speedSpan_);
  if (ParticleSystem* fx = speed.get()) fx->Stop(true);
  m = Mover();
  if (m.inSpeed) *m.inSpeed = false;
  if (m.speed) *m.speed = kNormalSpeed;
}

void WeaponCarrier::ShockwavePush(const Vec3& explosionPosition, const Vec3& from) {
  for (Collider* c : scene().System<PhysicsWorld>().OverlapSphere(explosionPosition, kShockwaveRadius)) {
    GameObject& obj = c->gameObject();
    // Only colliders on the object that holds the PlayerID count, and the launching character is
    // spared, also when the wave starts at the ball.
    if (!obj.GetComponent<PlayerID>() || &obj == &gameObject()) continue;
    Rigidbody* body = c->attachedRigidbody();
    if (!body) continue;
    Extention::Freeze(*body);
    body->AddExplosionForce(kShockwaveForce, explosionPosition, kShockwaveRadius, kShockwaveUpwards, ForceMode::Impulse);
    // A second impulse on top of the explosion, straight away from the character or ball at the
    // centre. The explosion point is raised above that centre, so the two do not point in quite
    // the same direction.
    body->AddForce(Normalized(obj.transform().position() - from) * kShockwavePush, ForceMode::Impulse);
  }
}

void WeaponCarrier::ShockwaveRPC(const Vec3& explosionPosition) {
  PlaySound(Mover().shockwaveSound);
  if (ParticleSystem* fx = shockwave.get()) fx->Play();
  scene().Instantiate("ShockwaveRing", explosionPosition, kIdentity);
  // The explosion point comes with the call, while the push starts from where this copy of the
  // character stands now.
  ShockwavePush(explosionPosition, transform().position());
}

void WeaponCarrier::BallShockwaveRPC(const Vec3& explosionPosition) {
  BallID* ball = CurrentBall();
  if (!ball) return;
  if (ParticleSystem* fx = ball->shockwave.get()) fx->Play();
  PlaySound(ball->ballShockwaveSound.get());
  scene().Instantiate("ShockwaveRing", explosionPosition, kIdentity);
  ShockwavePush(explosionPosition, ball->transform().position());
}

void WeaponCarrier::BlindRPC(const std::string& team, const Vec3& pos, float duration) {
  scene().Instantiate(blindTemplate, pos, kIdentity);
  StartRoutine(BlindDuration(team, duration));
}

Routine WeaponCarrier::BlindDuration(std::string team, float duration) {
  // The user's own slow-down spans the delay and the blindness it causes.
  const bool slows = blindUserSpan_.Raise(app().time().time(), kBlindDelay + duration);
  if (slows) {
    if (float* s = Mover().speed) *s = kBlindUserSpeed;
  }
  std::vector<Ref<WeaponCarrier>> targets;
  for (PlayerID* id : scene().FindObjectsOfType<PlayerID>()) {
    if (TeamName(id->team) == team) continue;
    if (auto* carrier = id->GetComponent<WeaponCarrier>()) targets.emplace_back(carrier);
  }
  co_await Wait(kBlindDelay);
  PlaySound(Mover().blindSound);
  for (auto& t : targets) {
    if (WeaponCarrier* c = t.get()) c->RaiseBlind(duration);
  }
  if (!slows) co_return;
  co_await Outlast(blindUserSpan_);
  if (float* s = Mover().speed) *s = kNormalSpeed;
}

void WeaponCarrier::RaiseBlind(float duration) {
  if (blindSpan_.Raise(app().time().time(), duration)) StartRoutine(Blinded());
}

Routine WeaponCarrier::Blinded() {
  SetBlind(true);
  co_await Outlast(blindSpan_);
  SetBlind(false);
}

void WeaponCarrier::ReverseMagnetRPC(float duration) {
  BallID* ball = CurrentBall();
  if (ball && ball->reverseMagnetSpan.Raise(app().time().time(), duration)) StartRoutine(ReverseMagnetDuration(Ref<BallID>(ball)));
}

Routine WeaponCarrier::ReverseMagnetDuration(Ref<BallID> ball) {
  if (ParticleSystem* fx = ball->reverseWave.get()) fx->Play();
  ball->isReverseMagnet = true;
  PlaySound(ball->reverseMagnetSound.get());
  const Time& clock = app().time();
  while (ball && ball->reverseMagnetSpan.Running(clock.time())) co_await Wait(ball->reverseMagnetSpan.Remaining(clock.time()));
  BallID* b = ball.get();
  if (!b) co_return;
  if (AudioSource* s = b->reverseMagnetSound.get()) s->Stop();
  b->isReverseMagnet = false;
  if (ParticleSystem* fx = b->reverseWave.get()) fx->Stop(true);
}

void WeaponCarrier::FreezeStart(float freezeDuration) {
  CancelInvoke("UnFreeze");
  MoverParts m = Mover();
  if (m.isFreeze) *m.isFreeze = true;
  const double now = app().time().time();
  freezeSpan_.Raise(now, freezeDuration);
  Invoke("UnFreeze", freezeSpan_.Remaining(now), [this] { UnFreeze(); });
  if (GameObject* frost = freezeBody.get()) frost->SetActive(true);
  if (m.body) {
    m.body->SetIsKinematic(true);
    m.body->SetUseGravity(false);
  }
  if (m.constantForce) m.constantForce->SetEnabled(false);
}

void WeaponCarrier::UnFreeze() {
  freezeSpan_.Clear();
  CancelInvoke("UnFreeze");
  MoverParts m = Mover();
  if (m.isFreeze && *m.isFreeze) {
    *m.isFreeze = false;
    if (GameObject* frost = freezeBody.get()) frost->SetActive(false);
    scene().Instantiate(freezeBodyPartsTemplate, transform().position(), transform().rotation());
  }
  if (m.body) {
    m.body->SetIsKinematic(false);
    m.body->SetUseGravity(true);
  }
  if (m.constantForce) m.constantForce->SetEnabled(true);
}

}  // namespace zv::game
