#include "characters/character_motor.h"

#include "characters/extention.h"
#include "match/field/ball_id.h"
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
#include "rooms/remote_call.h"
#include "characters/ring_shield.h"

namespace zv::game {

namespace {
void PlaySound(const Ref<AudioSource>& s) {
  if (AudioSource* a = s.get()) a->Play();
}
}  // namespace

BallID* CurrentBall() {
  MatchView* match = MatchView::Instance();
  return match ? match->ballInPlay() : nullptr;
}

bool CharacterMotor::isMine() const {
  const net::NetworkView* view = GetComponent<net::NetworkView>();
  return view && view->isMine();
}

void CharacterMotor::Awake() {
  if (!rigidbody) rigidbody.Reset(GetComponent<Rigidbody>());
  if (!constantForce) constantForce.Reset(GetComponent<ConstantForce>());
}

void CharacterMotor::Enable() {
  SetEnabled(true);
  if (ConstantForce* f = constantForce.get()) f->SetEnabled(true);
}

void CharacterMotor::Disable() {
  SetEnabled(false);
  if (ConstantForce* f = constantForce.get()) f->SetEnabled(false);
}

void CharacterMotor::StopBody() {
  if (Rigidbody* body = rigidbody.get()) Extention::Freeze(*body);
}

// Besides hiding the line, this pulls both ends to the character. DashStep and MagnetStep rely on
// it: they call it first and then set only point 1, leaving point 0 here.
void CharacterMotor::HideLine(LineRenderer* line) {
  if (!line) return;
  line->gameObject().SetActive(false);
  line->SetPosition(0, transform().position());
  line->SetPosition(1, transform().position());
}

void CharacterMotor::DownForceAndJump(Rigidbody& body) {
  // Adds twice the body's weight on top of ordinary gravity and the constant down force.
  if (airTime > kAirTimeForHeavyFall) {
    body.AddForce(scene().System<PhysicsWorld>().gravity() * body.mass() * 2.f);
  }
  if (inputZ == 1.f) {
    // The request is used up even when no jump is possible, so one made in the air is not saved
    // for the landing.
    inputZ = 0.f;
    if (canJump && !inAir) {
      OnJumped();
      PlaySound(jumpSound);
      canJump = false;
      SetAnim("Jump");
      body.SetVelocity(body.velocity() + vec3::up * jump);
    }
  }
}

// Here canDodge means that the current press has already been used: it is set when a dodge starts
// and cleared by a step in which inputW is not 1.
void CharacterMotor::Dodge(Rigidbody& body, const Vec3& direction) {
  if (inputW != 1.f) {
    canDodge = false;
    return;
  }
  if (canDodge) return;
  PlaySound(dodgeSound);
  inputW = 0.f;
  canDodge = true;
  ++dodgesStarted_;
  body.AddForce(direction * dodge, ForceMode::Impulse);
  StartRoutine(DodgeBrake());
}

Routine CharacterMotor::DodgeBrake() {
  float elapsed = 0.f;
  while (elapsed < kDodgeBrakeSeconds) {
    // The braking force has the same strength at any speed and follows the current velocity, so it
    // still opposes a body that has changed direction.
    if (Rigidbody* body = rigidbody.get()) body->AddForce(-Normalized(body->velocity()) * dodge);
    co_await NextFrame();
    elapsed += app().time().deltaTime();
  }
}

void CharacterMotor::Update() {
  if (inAir) {
    airTime += app().time().deltaTime();
    canJump = false;
  } else {
    airTime = 0.f;
    canJump = true;
  }
}

void CharacterMotor::SetAnim(const std::string& animString) {
  Animation* anim = animation.get();
  if (!anim) return;
  if (AnimationState* s = anim->State(animString)) {
    s->time = 0.f;
    s->speed = 1.f;
  }
  anim->Play(animString);
}

void CharacterMotor::OnCollisionEnter(const Collision& c) {
  if (!c.gameObject) return;
  if (c.gameObject->CompareTag("Stadium")) {
    inAir = false;
    SetAnim("Land");
    PlaySound(landSound);
    if (c.contactCount() > 0) {
      const ContactPoint& p = c.GetContact(0);
      scene().Instantiate(slamTemplate, p.point + vec3::up * 0.1f, LookRotation(p.normal));
    }
  } else if (c.gameObject->CompareTag("Ball")) {
    // Only the controlling client announces the end of the dash, and it does so by remote call, so
    // other copies do not decide it from their own contacts.
    if (inDash && isMine()) {
      if (auto* view = GetComponent<net::NetworkView>()) SendCall(*view, vocab::call::DashStopRPC);
    }
    if (isMine()) OnBallTouched();
  }
}

void CharacterMotor::OnCollisionStay(const Collision& c) {
  // Leaving one stadium collider sets inAir even while the body still rests on another; this
  // contact callback puts it back to false.
  if (c.gameObject && c.gameObject->CompareTag("Stadium")) inAir = false;
}

void CharacterMotor::OnCollisionExit(const Collision& c) {
  if (c.gameObject && c.gameObject->CompareTag("Stadium")) inAir = true;
}

void CharacterMotor::DashRPC(const Vec3& position) {
  PlaySound(dashSound);
  if (GameObject* fx = scene().Instantiate(dashTemplate, position, kIdentity)) {
    fx->transform().SetParent(&transform(), true);
  }
  inDash = true;
  StopBody();
  // Cancelling first keeps a repeated dash from running two steps side by side. inDash is already
  // true during the 0.7 second delay, which holds back a bot's steering force.
  CancelInvoke("DashStep");
  InvokeRepeating("DashStep", kDashDelay, kAbilityStep, [this] { DashStep(); });
}

void CharacterMotor::DashStep() {
  BallID* ball = CurrentBall();
  if (!ball) {
    inDash = false;
    HideLine(dashLine.get());
    StopBody();
    CancelInvoke("DashStep");
    return;
  }
  HideLine(dashLine.get());
  if (!inDash) return;
  const Vec3 ballPos = ball->transform().position();
  if (LineRenderer* line = dashLine.get()) {
    line->gameObject().SetActive(true);
    line->SetPosition(1, ballPos);
  }
  // The aim is renewed on each step and includes height, so the dash follows a moving ball,
  // upwards too.
  transform().LookAt(ballPos);
  if (Rigidbody* body = rigidbody.get()) body->SetVelocity(transform().forward() * kDashSpeed);
}

void CharacterMotor::DashStopRPC() {
  HideLine(dashLine.get());
  inDash = false;
  StopBody();
  CancelInvoke("DashStep");
}

void CharacterMotor::MagnetRPC(float force) {
  inMagnet = true;
  if (ParticleSystem* fx = magnetParticle.get()) fx->Play();
  CancelInvoke("MagnetStep");
  InvokeRepeating("MagnetStep", 0.0, kAbilityStep, [this] { MagnetStep(); });
  magnetForce = force;
  const double now = app().time().time();
  magnetSpan_.Raise(now, kMagnetSeconds);
  CancelInvoke("StopMagnet");
  Invoke("StopMagnet", magnetSpan_.Remaining(now), [this] { StopMagnet(); });
}

void CharacterMotor::MagnetStep() {
  BallID* ball = CurrentBall();
  if (!ball) {
    StopMagnet();
    return;
  }
  HideLine(magnetLine.get());
  if (GameObject* mb = ball->magnetBody.get()) mb->SetActive(false);
  const Vec3 here = transform().position();
  const Vec3 ballPos = ball->transform().position();
  if (!inMagnet || !ball->playable() || Distance(here, ballPos) > kMagnetReach) return;
  if (isMine()) ClaimBallByMagnet(*ball);
  if (LineRenderer* line = magnetLine.get()) {
    line->gameObject().SetActive(true);
    line->SetPosition(1, ballPos);
  }
  if (GameObject* mb = ball->magnetBody.get()) mb->SetActive(true);
  if (Rigidbody* body = ball->rigidbody.get()) {
    body->AddForce((here - ballPos) * magnetForce * app().time().smoothDeltaTime());
  }
}

void CharacterMotor::StopMagnet() {
  inMagnet = false;
  magnetSpan_.Clear();
  CancelInvoke("StopMagnet");
  HideLine(magnetLine.get());
  if (ParticleSystem* fx = magnetParticle.get()) fx->Stop(true);
  if (BallID* ball = CurrentBall()) {
    if (GameObject* mb = ball->magnetBody.get()) mb->SetActive(false);
  }
  CancelInvoke("MagnetStep");
}

void CharacterMotor::RingShieldRPC(float duration) {
  inRingShield = true;
  const double now = app().time().time();
  ringSpan_.Raise(now, duration);
  const double left = ringSpan_.Remaining(now);
  if (RingShield* ring = ringShield.get()) ring->Play(static_cast<float>(left));
  CancelInvoke("RingStep");
  InvokeRepeating("RingStep", 0.0, kAbilityStep, [this] { RingStep(); });
  CancelInvoke("StopRingShield");
  Invoke("StopRingShield", left, [this] { StopRingShield(); });
}

void CharacterMotor::RingStep() {
  if (!inRingShield) {
    CancelInvoke("RingStep");
    return;
  }
  const PlayerID* self = GetComponent<PlayerID>();
  const Vec3 here = transform().position();
  for (Collider* c : scene().System<PhysicsWorld>().OverlapSphere(here, kRingReach)) {
    GameObject& other = c->gameObject();
    if (!other.CompareTag("Player") || other.transform().IsChildOf(transform())) continue;
    const PlayerID* id = other.GetComponentInParent<PlayerID>();
    // Without a PlayerID of its own the shield has no teammates and pushes every identified
    // player. Opponents who stay in reach are pushed again on each step.
    if (!id || (self && id->team == self->team)) continue;
    if (Rigidbody* body = c->attachedRigidbody()) {
      Extention::Freeze(*body);
      body->AddForce(Normalized(other.transform().position() - here) * kRingImpulse, ForceMode::Impulse);
    }
  }
}

void CharacterMotor::StopRingShield() {
  inRingShield = false;
  ringSpan_.Clear();
  CancelInvoke("StopRingShield");
  CancelInvoke("RingStep");
}

void CharacterMotor::TeleportRPC(const Vec3& position, const Quat& rotation) {
  PlaySound(teleportSound);
  StartRoutine(TeleportSequence(position, rotation));
}

// Position and rotation are taken by value because the routine outlives the call that started it;
// references could dangle after the first wait. The body is kinematic throughout, so physics does
// not move it around the jump.
Routine CharacterMotor::TeleportSequence(Vec3 position, Quat rotation) {
  if (ParticleSystem* fx = teleportTrail.get()) fx->Play();
  if (Rigidbody* body = rigidbody.get()) body->SetIsKinematic(true);
  co_await Wait(kTeleportHalf);
  Extention::PosRot(transform(), position, rotation);
  co_await Wait(kTeleportHalf);
  if (Rigidbody* body = rigidbody.get()) body->SetIsKinematic(false);
  if (ParticleSystem* fx = teleportTrail.get()) fx->Stop(true);
  if (isMine()) AfterTeleport();
}

void CharacterMotor::Invert(float duration) {
  if (invertSpan_.Raise(app().time().time(), duration)) StartRoutine(InvertDuration());
}

Routine CharacterMotor::InvertDuration() {
  isInverted = true;
  const bool mine = isMine();
  if (mine) MirrorControls(true);
  const Time& clock = app().time();
  while (invertSpan_.Running(clock.time())) co_await Wait(invertSpan_.Remaining(clock.time()));
  if (mine) MirrorControls(false);
  isInverted = false;
}


}  // namespace zv::game
