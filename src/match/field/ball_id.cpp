#include "match/field/ball_id.h"

#include "frontend/cosmetics/fades.h"
#include "match/field/match_view.h"
#include "match/field/player_id.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/animation.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "rooms/room_link.h"
#include "rooms/remote_call.h"

namespace zv::game {

wire::Array BallID::SpawnData(bool overtime) { return wire::Array{wire::Value(overtime)}; }

void BallID::Awake() {
  if (auto* view = GetComponent<NetworkView>()) {
    const wire::Array& data = view->instantiationData();
    // Missing spawn data, or a first value that yields no bool, leaves this an ordinary ball.
    const bool* flag = data.empty() ? nullptr : data[0].get<bool>();
    overtimeBall = flag && *flag;
  }
  if (!rigidbody) rigidbody.Reset(GetComponent<Rigidbody>());
  if (!constantForce) constantForce.Reset(GetComponent<ConstantForce>());
  if (!sphereCollider) sphereCollider.Reset(GetComponent<SphereCollider>());
  // Registering comes after the lookups above, so the match receives a ball whose physics
  // references are already filled.
  if (MatchView* match = MatchView::Instance()) match->RegisterBall(*this);
  if (Rigidbody* body = rigidbody.get()) body->Sleep();
}

void BallID::Start() {
  if (RoomLink::IsMasterClient()) {
    if (auto* view = GetComponent<NetworkView>()) view->TransferOwnership(RoomLink::LocalActor());
  }
  StartRoutine(WakeUpLater());
  InvokeRepeating("BlinkLights", 0.0, kBlinkInterval, [this] { BlinkLights(); });
}

Routine BallID::WakeUpLater() {
  co_await Wait(kDormantSeconds);
  if (Rigidbody* body = rigidbody.get()) {
    body->SetIsKinematic(false);
    body->SetUseGravity(true);
    body->WakeUp();
  }
  if (SphereCollider* c = sphereCollider.get()) c->SetEnabled(true);
  playable_ = true;
  isTimerOn = true;
  timer = 0.f;
}

// Darkens all the lamps, then lights one and steps on; index 5 wraps to 0, so a full round takes 6
// x 0.2 = 1.2 s.
void BallID::BlinkLights() {
  for (auto& m : lightMats) {
    if (m) m->DisableKeyword("_EMISSION");
  }
  if (auto& lit = lightMats[static_cast<size_t>(index)]) lit->EnableKeyword("_EMISSION");
  index = (index + 1) % static_cast<int>(lightMats.size());
}

void BallID::Update() {
  Rigidbody* body = rigidbody.get();
  // Reasserted every frame while frozen, so a WakeUpLater that finishes during a freeze cannot
  // leave the ball falling.
  if (isFreeze) {
    if (body) {
      body->SetVelocity(vec3::zero);
      body->SetAngularVelocity(vec3::zero);
      body->SetUseGravity(false);
      body->SetIsKinematic(true);
    }
    if (ConstantForce* f = constantForce.get()) f->SetEnabled(false);
  } else if (body) {
    body->SetIsKinematic(false);
  }
  if (isTimerOn) {
    timer += app().time().deltaTime();
    if (timer >= kFastestGoalWindow) {
      isTimerOn = false;
      // Zero lies below kFastestGoalMinSeconds, so a run-out timer cannot pass for one still
      // inside the window.
      timer = 0.f;
    }
  }
}

void BallID::LateUpdate() {
  const Vec3 p = transform().position();
  if (LineRenderer* line = projectionLine.get()) {
    line->SetPosition(0, p);
    line->SetPosition(1, {p.x, 0.f, p.z});
  }
  // At exactly z = 0 neither branch runs: colour and half keep their last values, which for a ball
  // still on the centre spot are white and Team::None.
  if (p.z > 0.f) {
    color = blueColor;
    courtArea = Team::Blue;
  } else if (p.z < 0.f) {
    color = redColor;
    courtArea = Team::Red;
  }
  auto paint = [this](const MaterialPtr& m) {
    if (!m) return;
    m->SetColor("_Color", color);
    m->SetColor("_EmissionColor", color);
  };
  paint(ballMat);
  for (auto& m : lightMats) paint(m);
}

void BallID::FixedUpdate() {
  if (!isReverseMagnet) return;
  const Vec3 ballPos = transform().position();
  auto& physics = scene().System<PhysicsWorld>();
  for (Collider* c : physics.OverlapSphere(ballPos, kReverseMagnetRadius)) {
    PlayerID* id = c->gameObject().GetComponentInParent<PlayerID>();
    // Only characters whose team matches the half the ball is in are pushed.
    if (!id || id->team != courtArea) continue;
    if (Rigidbody* body = c->attachedRigidbody()) {
      // The offset is not normalised, so the push away from the ball grows with distance: 600 at 2
      // m, 3000 at 10 m.
      body->AddForce((c->transform().position() - ballPos) * kReverseMagnetForce);
    }
  }
}

void BallID::OnCollisionEnter(const Collision& c) {
  // A sound still playing is left to finish, so rapid bounces do not restart it.
  if (AudioSource* s = ballCollisionSound.get(); s && !s->isPlaying()) s->Play();
  PlayerID* id = c.gameObject ? c.gameObject->GetComponent<PlayerID>() : nullptr;
  if (!id) return;
  auto* view = GetComponent<NetworkView>();
  auto* toucherView = id->GetComponent<NetworkView>();
  // Only the client that controls the toucher claims the ball. Another client's copy of
  // that character trails behind it and touches later, which would hand the ball's
  // stream to a client whose player never touched it.
  if (view && toucherView && toucherView->isMine()) {
    if (!view->isMine()) view->RequestOwnership();
    // Sent on each touch, even when this client already owns the ball, because the last toucher
    // can change without the network owner changing.
    SendCall(*view, vocab::call::ChangeBallOwner, toucherView->viewID());
  }
  // A character's touch ends a freeze. This must come before the push, since a kinematic body does
  // not respond to forces.
  UnFreeze();
  float multiplier = kPowerPush;
  MatchView* match = MatchView::Instance();
  // With no match, or a character without a controller, the stronger push stays; otherwise the
  // charge picks 300 or 150.
  if (const std::optional<bool> charged = match ? match->Powercharged(*id) : std::nullopt) {
    multiplier = *charged ? kPowerPush : kPlainPush;
  }
  const float toucherSpeed = c.rigidbody ? Magnitude(c.rigidbody->velocity()) : 0.f;
  if (Rigidbody* body = rigidbody.get(); body && c.contactCount() > 0) {
    // The push follows the contact normal and scales with the toucher's speed: 9 m/s gives 1350
    // plain or 2700 charged, and a standing character adds nothing.
    body->AddForce(c.GetContact(0).normal * toucherSpeed * multiplier);
  }
}

// Until the ball first leaves something tagged "Stadium", each exit switches the constant force
// off; that first stadium exit switches it on and sets isStart, which ends these checks.
void BallID::OnCollisionExit(const Collision& c) {
  if (isStart) return;
  const bool stadium = c.gameObject && c.gameObject->CompareTag("Stadium");
  if (ConstantForce* f = constantForce.get()) f->SetEnabled(stadium);
  isStart = stadium;
}

void BallID::ChangeBallOwner(int newOwnerID) {
  NetworkView* view = RoomLink::FindView(newOwnerID);
  PlayerID* id = view ? view->GetComponent<PlayerID>() : nullptr;
  if (!id) return;
  currentOwner.Reset(id);
  // Only the toucher's own team record changes. The other team's last toucher stays, so a goal
  // that follows a defender's touch can still be credited to an attacker.
  if (id->team == Team::Blue) lastTouchedBlueTeamPlayer.Reset(id);
  if (id->team == Team::Red) lastTouchedRedTeamPlayer.Reset(id);
}

void BallID::FreezeStart(float freezeDuration) {
  CancelInvoke("UnFreeze");
  isFreeze = true;
  if (Rigidbody* body = rigidbody.get()) {
    body->SetIsKinematic(true);
    body->SetUseGravity(false);
  }
  if (ConstantForce* f = constantForce.get()) f->SetEnabled(false);
  if (AudioSource* s = freezeBall.freezeLoop.get()) s->Play();
  if (GameObject* frost = freezeBall.freezeBody.get()) frost->SetActive(true);
  const double now = app().time().time();
  freezeSpan_.Raise(now, freezeDuration);
  Invoke("UnFreeze", freezeSpan_.Remaining(now), [this] { UnFreeze(); });
}

void BallID::UnFreeze() {
  freezeSpan_.Clear();
  CancelInvoke("UnFreeze");
  GameObject* frost = freezeBall.freezeBody.get();
  if (frost && frost->activeSelf()) {
    isFreeze = false;
    if (AudioSource* s = freezeBall.freezeLoop.get()) s->Stop();
    if (AudioSource* s = freezeBall.freezeExplosion.get()) s->Play();
    frost->SetActive(false);
    scene().Instantiate(freezeBall.freezeBodyPartsTemplate, transform().position(), transform().rotation());
  }
  if (Rigidbody* body = rigidbody.get()) {
    body->SetIsKinematic(false);
    body->SetUseGravity(true);
    body->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
  }
  if (ConstantForce* f = constantForce.get()) f->SetEnabled(true);
}

void BallID::Respawn(const Vec3& position, const Quat& rotation) { StartRoutine(RespawnSequence(position, rotation)); }

// Saves the ball's motion, stops it, moves it after 0.3 s and gives the same velocity and spin
// back 0.3 s later.
Routine BallID::RespawnSequence(Vec3 position, Quat rotation) {
  Rigidbody* body = rigidbody.get();
  const Vec3 v = body ? body->velocity() : vec3::zero;
  const Vec3 w = body ? body->angularVelocity() : vec3::zero;
  if (body) {
    body->SetVelocity(vec3::zero);
    body->SetAngularVelocity(vec3::zero);
  }
  if (TimedRespawn* fx = respawnEffect.get()) fx->Enable();
  co_await Wait(0.3);
  transform().SetPositionAndRotation(position, rotation);
  co_await Wait(0.3);
  // Looked up again because the pointer taken before the waits may no longer be valid.
  if ((body = rigidbody.get())) {
    body->SetVelocity(v);
    body->SetAngularVelocity(w);
  }
}

void BallID::Goal() {
  for (Ref<GameObject>* leftBehind : {&dissolveBall, &explosionEffect}) {
    if (GameObject* o = leftBehind->get()) {
      // Detaching with the world placement kept lets these effects stay where the goal happened
      // and outlive the ball.
      o->transform().SetParent(nullptr, true);
      o->SetActive(true);
    }
  }
}

void FreezeBodyScatter::Start() { StartRoutine(Scatter()); }

// Runs for about 6.2 s in all: 0.2 s before the blast, 4 s of lying about, 1 s for the particles
// to die down and 1 s for the clip.
Routine FreezeBodyScatter::Scatter() {
  if (Animation* anim = animation.get()) {
    if (AnimationState* s = anim->State("BallScatter")) {
      s->time = 0.f;
      s->speed = 1.f;
    }
  }
  auto& physics = scene().System<PhysicsWorld>();
  for (Collider* other : scene().FindObjectsOfType<Collider>()) {
    // Fragments keep colliding with the stadium but ignore other colliders present now, each other
    // included, so they land on the pitch without knocking the ball or players.
    if (other->gameObject().CompareTag("Stadium")) continue;
    for (auto& fragment : colliders) {
      if (Collider* f = fragment.get(); f && f != other) physics.IgnoreCollision(*other, *f);
    }
  }
  co_await Wait(0.2);
  const Vec3 centre = transform().position();
  for (auto& b : rigidbodies) {
    if (Rigidbody* body = b.get()) body->AddExplosionForce(5.f, centre, 25.f, 1.f, ForceMode::Impulse);
  }
  co_await Wait(4.0);
  for (ParticleSystem* fx : gameObject().GetComponentsInChildren<ParticleSystem>()) fx->Stop();
  co_await Wait(1.0);
  if (Animation* anim = animation.get()) anim->Play("BallScatter");
  co_await Wait(1.0);
  scene().Destroy(&gameObject());
}

}  // namespace zv::game
