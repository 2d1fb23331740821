#include "weapons/devices.h"

#include <cmath>

#include "characters/extention.h"
#include "characters/player_controller.h"
#include "platform/core/random.h"
#include "match/field/ball_id.h"
#include "match/game_controller.h"
#include "match/field/game_scene_layout.h"
#include "match/field/player_id.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/store/preferences_store.h"
#include "progression/player_data.h"
#include "rooms/remote_call.h"
#include "rooms/room_link.h"
#include "weapons/weapon_carrier.h"

namespace zv::game {

namespace {
bool IsMineView(const Component& c) {
  const net::NetworkView* v = c.GetComponent<net::NetworkView>();
  return v && v->isMine();
}
// The places a portal may throw to: over the whole pitch, from low to under the walls'
// top, so what comes out (a ball keeps its speed) falls back inside the stadium.
constexpr float kExitLow = 2.f;
constexpr float kExitHigh = layout::kWallHeight - 2.f;
// Kept from the walls: the ball's radius, a character's half width, and a little more.
constexpr float kBallExitMargin = layout::kBallRadius + 0.5f;
constexpr float kCharacterExitMargin = layout::kCharacterRadius + 0.5f;
constexpr int kPlayerPortalMission = 10;
constexpr int kPortalCharacter = 6;
constexpr int kBallPortalMission = 4;
}  // namespace

// ---------------------------------------------------------------- Portal

wire::Array Portal::SpawnData(float lifeTime, int selfViewId) {
  // Start reads these by position and exact type, a float and then an int32_t, so both sides must
  // change together.
  return {wire::Value(lifeTime), wire::Value(int32_t(selfViewId))};
}

bool Portal::IsMine() const { return IsMineView(*this); }

void Portal::Awake() {
  if (!collider) collider.Reset(GetComponent<Collider>());
}

// Sets the portal up in order: spawn data first, because the expiry timer needs lifeTime, then the
// pull, the expiry and the delayed arming.
void Portal::Start() {
  // Every copy takes its life time and maker from the spawn, so all copies agree.
  if (const auto* view = GetComponent<net::NetworkView>()) {
    const wire::Array& data = view->instantiationData();
    // With missing data the portal keeps its default life of 10 s and has no maker.
    if (data.size() >= 2) {
      if (const float* f = data[0].get<float>()) lifeTime = *f;
      // A negative id means no maker. An id whose view can't be found also leaves `self` unset.
      if (const int32_t* id = data[1].get<int32_t>(); id && *id >= 0) {
        if (net::NetworkView* maker = RoomLink::FindView(*id)) self.Reset(&maker->gameObject());
      }
    }
  }
  // A ball portal's collider is turned on at once, while a player portal's is turned on by Arm
  // after 2 s. Both start pulling immediately.
  if (weapons == Weapons::BallPortal) {
    if (Collider* c = collider.get()) c->SetEnabled(true);
    InvokeRepeating("BallPull", 0.0, kPullStep, [this] { BallPull(); });
  } else {
    InvokeRepeating("CharacterPull", 0.0, kPullStep, [this] { CharacterPull(); });
  }
  Invoke("Expire", lifeTime, [this] {
    // The owner removes the portal over the network; other copies remove just their own object
    // when their timer runs out.
    if (IsMine()) {
      RoomLink::Destroy(&gameObject());
    } else {
      scene().Destroy(&gameObject());
    }
  });
  StartRoutine(Arm());
}

Routine Portal::Arm() {
  co_await Wait(kArmDelay);
  if (Collider* c = collider.get()) c->SetEnabled(true);
}

void Portal::BallPull() {
  BallID* ball = CurrentBall();
  if (!ball || !ball->playable()) return;
  const Vec3 here = transform().position();
  const Vec3 at = ball->transform().position();
  if (Distance(here, at) > kPullReach) return;
  if (Rigidbody* b = ball->rigidbody.get()) {
    b->AddForce((here - at) * kPullStrength * app().time().smoothDeltaTime(), ForceMode::Impulse);
  }
}

void Portal::CharacterPull() {
  const Vec3 here = transform().position();
  for (Collider* c : scene().System<PhysicsWorld>().OverlapSphere(here, kPullReach)) {
    GameObject& obj = c->gameObject();
    if (!obj.GetComponent<PlayerID>()) continue;
    const Vec3 at = obj.transform().position();
    // The sphere query goes by colliders, which can touch the sphere while the object's own
    // position lies beyond the reach, so the distance is tested again.
    if (Distance(here, at) > kPullReach) continue;
    if (Rigidbody* b = obj.GetComponent<Rigidbody>()) {
      b->AddForce((here - at) * kPullStrength * app().time().smoothDeltaTime(), ForceMode::Impulse);
    }
  }
}

std::pair<Vec3, Quat> Portal::RandomPlace(float wallMargin) {
  Random& r = App::Current()->Service<Random>();
  const float x = layout::kHalfWidth - wallMargin, z = layout::kHalfLength - wallMargin;
  const Vec3 p{r.Range(-x, x), r.Range(kExitLow, kExitHigh), r.Range(-z, z)};
  // A uniformly random rotation from a random unit quaternion.
  const float u1 = r.Range(0.f, 1.f), u2 = r.Range(0.f, 6.2831853f), u3 = r.Range(0.f, 6.2831853f);
  const float a = std::sqrt(1.f - u1), b = std::sqrt(u1);
  const Quat q{a * std::cos(u2), a * std::sin(u2), b * std::sin(u3), b * std::cos(u3)};
  return {p, glm::normalize(q)};
}

void Portal::OnTriggerEnter(Collider& other) {
  if (hasTriggered) return;
  GameObject& obj = other.gameObject();
  GameController* gc = GameController::Instance();
  if (weapons == Weapons::BallPortal) {
    if (!obj.GetComponentInParent<BallID>()) return;
    hasTriggered = true;
    CancelInvoke("BallPull");
    if (!IsMine()) return;
    if (self && self->GetComponent<PlayerController>()) PlayerData::Instance().MissionProgress(kBallPortalMission);
    BallID* ball = obj.GetComponentInParent<BallID>();
    GameObject* credited = gc && gc->localPlayer() ? gc->localPlayer() : self.get();
    auto* ballView = ball->GetComponent<net::NetworkView>();
    auto* creditView = credited ? credited->GetComponent<net::NetworkView>() : nullptr;
    if (ballView && creditView) SendCall(*ballView, vocab::call::ChangeBallOwner, creditView->viewID());
    const auto [pos, rot] = RandomPlace(kBallExitMargin);
    SendCall(*GetComponent<net::NetworkView>(), vocab::call::BallPortalRPC, pos, rot);
    RoomLink::Destroy(&gameObject());
    return;
  }
  PlayerID* id = obj.GetComponentInParent<PlayerID>();
  if (!id) return;
  hasTriggered = true;
  CancelInvoke("CharacterPull");
  if (!IsMine()) return;
  if (self && self->GetComponent<PlayerController>() &&
      app().Service<PreferencesStore>().GetInt("SelectedCharacterIndex", 0) == kPortalCharacter) {
    PlayerData::Instance().MissionProgress(kPlayerPortalMission);
  }
  auto* entered = id->GetComponent<net::NetworkView>();
  if (!entered) return;
  const auto [pos, rot] = RandomPlace(kCharacterExitMargin);
  SendCall(*GetComponent<net::NetworkView>(), vocab::call::PlayerPortalRPC, entered->viewID(), pos, rot);
  RoomLink::Destroy(&gameObject());
}

// Detaches the particles so that they outlive the portal, stops them looping, and has them destroy
// their object once they end. It has to run before the portal is destroyed, or they would go with
// it.
void Portal::StopVisual() {
  ParticleSystem* fx = portalParticles.get();
  if (!fx) return;
  fx->transform().SetParent(nullptr, true);
  fx->main.loop = false;
  fx->main.stopAction = ParticleStopAction::Destroy;
  fx->Stop(true);
}

// instanceID is the view id of the player who entered. The effect is stopped even if that view is
// gone, in which case nobody is moved.
void Portal::PlayerPortalRPC(int instanceID, const Vec3& newPosition, const Quat& newRotation) {
  StopVisual();
  net::NetworkView* v = RoomLink::FindView(instanceID);
  if (!v) return;
  GameObject& obj = v->gameObject();
  if (auto* b = obj.GetComponent<Rigidbody>()) Extention::Freeze(*b);
  Extention::PosRot(obj.transform(), newPosition, newRotation);
  if (auto* carrier = obj.GetComponent<WeaponCarrier>()) {
    MoverParts m = carrier->Mover();
    if (m.portalTriggerSound) m.portalTriggerSound->Play();
    // Mover returns pointers into the controller, so this ends the dash on the player itself and
    // not on a copy.
    if (m.inDash) *m.inDash = false;
  }
}

void Portal::BallPortalRPC(const Vec3& newPosition, const Quat& newRotation) {
  StopVisual();
  BallID* ball = CurrentBall();
  if (!ball) return;
  ball->Respawn(newPosition, newRotation);
  if (AudioSource* s = ball->ballPortalTriggerSound.get()) s->Play();
}

// ---------------------------------------------------------------- spring trap

void SpringTrap::Awake() {
  // Teammates see the trap from the first moment; everyone once it has started.
  if (MeshRenderer* mesh = springTrapMesh.get()) {
    const auto* view = GetComponent<net::NetworkView>();
    GameController* gc = GameController::Instance();
    // Outside a room the owner's team is taken as None.
    const Team owner = view && RoomLink::InRoom() ? RoomLink::PlayerTeam(view->ownerActorNr()) : Team::None;
    mesh->gameObject().SetActive(gc && gc->team == TeamName(owner));
  }
  // Makes the second collider ignore everything that exists at this moment except the trap itself
  // and objects tagged Stadium, so it rests on the stadium without blocking players or the ball.
  // Colliders created later are not covered by this pass.
  if (Collider* sub = subCollider.get()) {
    auto& physics = scene().System<PhysicsWorld>();
    for (Collider* other : scene().FindObjectsOfType<Collider>(true)) {
      if (other != sub && &other->gameObject() != &gameObject() && !other->gameObject().CompareTag("Stadium")) {
        physics.IgnoreCollision(*sub, *other);
      }
    }
  }
}

// Starts the 59.5 s fuse, which ends in the same Timer as a player's touch; whichever comes first
// sets off the trap.
void SpringTrap::Start() {
  Invoke("Timer", kFuse, [this] { Timer(); });
  if (MeshRenderer* mesh = springTrapMesh.get()) mesh->gameObject().SetActive(true);
  StartRoutine(ArmLater());
}

Routine SpringTrap::ArmLater() {
  co_await Wait(kArmDelay);
  if (Collider* c = triggerableCollider.get()) c->SetEnabled(true);
}

void SpringTrap::OnTriggerEnter(Collider& other) {
  if (other.gameObject().CompareTag("Player")) Timer();
}

// Runs on every copy, but copies that don't own the trap merely note that it has gone off and
// leave the blast to SpringTrapRPC.
void SpringTrap::Timer() {
  if (hasTriggered) return;
  hasTriggered = true;
  if (!IsMineView(*this)) return;
  // The owner's position travels with the call, so all copies centre the blast on the same point.
  SendCall(*GetComponent<net::NetworkView>(), vocab::call::SpringTrapRPC, transform().position());
  RoomLink::Destroy(&gameObject());
}

void SpringTrap::SpringTrapRPC(const Vec3& explosionPosition) {
  if (GameObject* fx = explosion.get()) {
    // Detaching keeps the explosion alive after the trap is destroyed. With no parent, the local
    // scale set next is also its size in the world.
    fx->transform().SetParent(nullptr, true);
    fx->transform().SetLocalScale(Vec3(3.f));
    fx->SetActive(true);
  }
  if (AudioSource* s = springSound.get()) s->Play();
  const Vec3 here = transform().position();
  for (Collider* c : scene().System<PhysicsWorld>().OverlapSphere(explosionPosition, kReach)) {
    GameObject& obj = c->gameObject();
    if (!obj.GetComponent<PlayerID>()) continue;
    if (auto* carrier = obj.GetComponent<WeaponCarrier>()) carrier->UnFreeze();
    Rigidbody* b = c->attachedRigidbody();
    if (!b) continue;
    Extention::Freeze(*b);
    b->AddExplosionForce(kBlastForce, explosionPosition, kReach, kBlastUpwards, ForceMode::Impulse);
    // Adds a push of fixed strength on top of the blast: the direction has unit length, so the
    // impulse is 1000 at any distance within reach.
    b->AddForce(Normalized(obj.transform().position() - here) * kPush, ForceMode::Impulse);
  }
}

// ---------------------------------------------------------------- countdown light

void LandmineBlinkLight::Start() {
  InvokeRepeating("RingStep", 0.0, kRingStep, [this] { RingStep(); });
  StartRoutine(Blink());
}

// Puts out all four lights and then lights one, so a single lamp runs round the ring. At 0.4 s a
// step, a full turn takes 1.6 s. `index` must stay within 0 to 3, as it is used as a subscript
// before it is advanced.
void LandmineBlinkLight::RingStep() {
  for (auto& m : lightMats) {
    if (m) m->DisableKeyword("_EMISSION");
  }
  if (lightMats[static_cast<size_t>(index)]) lightMats[static_cast<size_t>(index)]->EnableKeyword("_EMISSION");
  index = index == 3 ? 0 : index + 1;
}

// Beeps and flashes faster and faster, with each on and off period tied to `time`. From 0.5 in
// steps of 0.01 it beeps 50 times and lasts about 0.5 + 12.75 + 12.25 = 25.5 s, plus frame delays.
Routine LandmineBlinkLight::Blink() {
  co_await Wait(time);
  while (true) {
    ++beeps_;
    if (AudioSource* s = timeBeep.get()) s->Play();
    if (mainLightMat) mainLightMat->EnableKeyword("_EMISSION");
    co_await Wait(time);
    if (mainLightMat) mainLightMat->DisableKeyword("_EMISSION");
    // Rounding to thousandths stops the error of repeated subtraction from building up. Without it
    // the last value could end just above zero and cause one more beep.
    time = std::round((time - 0.01) * 1000.0) / 1000.0;
    if (time <= 0.0) {
      isStart = false;
      co_return;
    }
    co_await Wait(time);
  }
}

void LandmineBlinkLight::Update() {
  if (isStart) timer += app().time().deltaTime();
}

// ---------------------------------------------------------------- ring shield

// ---------------------------------------------------------------- force field

void Forcefield::Start() {
  if (!mat && Field) {
    if (auto* mr = Field->GetComponent<MeshRenderer>()) mat = mr->sharedMaterial();
  }
  // At least one slot is kept, because Hit takes a remainder by the size. Starting curTime at
  // ReactSpeed lets the very first hit through.
  shaderPos.assign(static_cast<size_t>(std::max(interpolators, 1)), Vec4(0.f));
  curTime = ReactSpeed;
}

// Hit restarts the reaction time, so with a positive ReactSpeed just the first contact of a
// collision makes a ripple and the others are dropped.
void Forcefield::HitAll(const Collision& c) {
  for (const ContactPoint& p : c.contacts) Hit(p.point, 0.f, 1.f);
}
void Forcefield::OnCollisionEnter(const Collision& c) {
  if (CollisionEnter) HitAll(c);
}
void Forcefield::OnCollisionStay(const Collision& c) {
  if (CollisionStay) HitAll(c);
}
void Forcefield::OnCollisionExit(const Collision& c) {
  if (CollisionExit) HitAll(c);
}

// Records a hit in a ring of slots, replacing the oldest once all are used; with 24 slots, 23 is
// followed by 0. Hits that come within ReactSpeed of the last one, or before Start has made the
// slots, are ignored.
void Forcefield::Hit(const Vec3& worldPoint, float power, float strength) {
  if (curTime < ReactSpeed || shaderPos.empty()) return;
  const Transform& space = Field ? Field->transform() : transform();
  Vec3 local = space.InverseTransformPoint(worldPoint);
  const Vec3 s = space.lossyScale();
  const float tol = 1e-3f;
  if (FixNonUniformScale && (std::abs(s.x - s.y) > tol || std::abs(s.y - s.z) > tol)) local = local * s;
  // The first three numbers hold the point in the field's space and the fourth the remaining
  // strength. Update sends the slot to the material, and a strength of 0 would never be sent.
  shaderPos[static_cast<size_t>(curProp)] = Vec4(local, std::clamp(strength, 0.f, 1.f));
  if (mat) mat->SetFloat("_Pow_" + std::to_string(curProp), power);
  curProp = (curProp + 1) % static_cast<int>(shaderPos.size());
  curTime = 0.f;
}

void Forcefield::Update() {
  const float dt = app().time().deltaTime();
  curTime += dt;
  for (size_t i = 0; i < shaderPos.size(); ++i) {
    Vec4& slot = shaderPos[i];
    if (slot.w <= 0.f) continue;
    // Decays toward slightly below zero, since aiming at zero itself would only creep closer. Once
    // the value crosses zero it is clamped, sent a last time, and then skipped. With dt = 0.02 and
    // DecaySpeed 2, a strength of 1 drops to about 0.96.
    slot.w = std::clamp(slot.w + (-0.0001f - slot.w) * dt * DecaySpeed, 0.f, 1.f);
    if (mat) mat->SetVector("_Pos_" + std::to_string(i), slot);
  }
}

// ---------------------------------------------------------------- expanding ring

void ExpandingRing::Update() {
  age_ += app().time().deltaTime();
  // The lower bound avoids dividing by zero when `seconds` is 0. Halfway through, with endScale
  // 25, the ring is at scale 13 and its alpha is 0.35.
  const float k = std::clamp(age_ / std::max(seconds, 1e-3f), 0.f, 1.f);
  const float scale = 1.f + (endScale - 1.f) * k;
  transform().SetLocalScale({scale, transform().localScale().y, scale});
  if (material) {
    Color c = material->color();
    c.a = 0.7f * (1.f - k);
    material->SetColor(c);
  }
  if (k >= 1.f) scene().Destroy(&gameObject());
}

}  // namespace zv::game
