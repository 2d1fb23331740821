#include "characters/player_controller.h"

#include <cmath>

#include "characters/extention.h"
#include "characters/player_input.h"
#include "characters/ring_shield.h"
#include "match/field/ball_id.h"
#include "match/field/match_view.h"
#include "match/field/player_id.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/input/input.h"
#include "platform/input/orbit_camera.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/core/check.h"
#include "platform/core/reference_check.h"
#include "platform/render/animation.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/store/preferences_store.h"
#include "progression/player_data.h"
#include "rooms/room_link.h"
#include "rooms/remote_call.h"

namespace zv::game {

namespace {
void PlaySound(const Ref<AudioSource>& s) {
  if (AudioSource* a = s.get()) a->Play();
}
BallID* CurrentBall() {
  MatchView* match = MatchView::Instance();
  return match ? match->ballInPlay() : nullptr;
}
}  // namespace

bool PlayerController::isMine() const {
  const NetworkView* view = GetComponent<NetworkView>();
  return view && view->isMine();
}

void PlayerController::Awake() {
  if (!rigidbody) rigidbody.Reset(GetComponent<Rigidbody>());
  if (!constantForce) constantForce.Reset(GetComponent<ConstantForce>());
}

void PlayerController::Enable() {
  SetEnabled(true);
  if (ConstantForce* f = constantForce.get()) f->SetEnabled(true);
}

void PlayerController::Disable() {
  SetEnabled(false);
  if (ConstantForce* f = constantForce.get()) f->SetEnabled(false);
}

Transform* PlayerController::CameraTransform() const {
  Camera* cam = MainCamera(scene());
  return cam ? &cam->transform() : nullptr;
}

void PlayerController::StopBody() {
  if (Rigidbody* body = rigidbody.get()) Extention::Freeze(*body);
}

void PlayerController::DeclareReferences(ReferenceCheck& refs) const {
  refs.Require(rigidbody, "rigidbody");
  refs.Require(animation, "animation");
  refs.Require(constantForce, "constantForce");
  refs.Require(dashLine, "dashLine");
  refs.Require(magnetLine, "magnetLine");
}

void PlayerController::HideLine(LineRenderer* line) {
  ZV_CHECK(line, this, "no line to hide");
  line->gameObject().SetActive(false);
  line->SetPosition(0, transform().position());
  line->SetPosition(1, transform().position());
}

void PlayerController::FixedUpdate() {
  Rigidbody* body = rigidbody.get();
  ZV_CHECK(body, this, "no rigidbody to move");
  const InputState in = app().Service<PlayerInput>().Read();
  inputX = in.horizontal;
  inputY = in.vertical;
  inputZ = in.jump ? 1.f : 0.f;
  inputW = in.dodge ? 1.f : 0.f;
  Transform* cam = CameraTransform();
  const Vec3 camFwd = cam ? cam->forward() : vec3::forward;
  const Vec3 camRight = cam ? cam->right() : vec3::right;
  camForward = Normalized(camFwd * scaleForward);
  move = Normalized(inputY * camForward + inputX * camRight);

  if (!inAir && !inDash) {
    if (!isInverted && isFreeze) {
      StopBody();
    } else {
      body->AddForce(move * speed * (isInverted ? -1.f : 1.f));
    }
  }
  if (airTime > kAirTimeForHeavyFall) {
    body->AddForce(scene().System<PhysicsWorld>().gravity() * body->mass() * 2.f);
  }
  if (inputZ == 1.f) {
    inputZ = 0.f;
    if (canJump && !inAir) {
      if (isMine()) PlayerData::Instance().MissionProgress(11);
      PlaySound(jumpSound);
      canJump = false;
      SetAnim("Jump");
      body->SetVelocity(body->velocity() + vec3::up * jump);
    }
  }
  if (inputW != 1.f) {
    canDodge = false;
    return;
  }
  if (canDodge) return;
  PlaySound(dodgeSound);
  canDodge = true;
  ++dodgesStarted_;
  Vec3 dir;
  if (std::abs(inputY) > 0.5f) {
    dir = Vec3(camFwd.x, 0.f, camFwd.z) * inputY;
  } else if (std::abs(inputX) > 0.5f) {
    dir = Vec3(camRight.x, 0.f, camRight.z) * inputX;
  } else {
    dir = Vec3(camFwd.x, 0.f, camFwd.z);
  }
  body->AddForce(dir * dodge, ForceMode::Impulse);
  StartRoutine(DodgeBrake());
}

Routine PlayerController::DodgeBrake() {
  float elapsed = 0.f;
  while (elapsed < kDodgeBrakeSeconds) {
    if (Rigidbody* body = rigidbody.get()) body->AddForce(-Normalized(body->velocity()) * dodge);
    co_await NextFrame();
    elapsed += app().time().deltaTime();
  }
}

void PlayerController::Update() {
  if (inAir) {
    airTime += app().time().deltaTime();
    canJump = false;
  } else {
    airTime = 0.f;
    canJump = true;
  }
}

void PlayerController::SetAnim(const std::string& animString) {
  Animation* anim = animation.get();
  ZV_CHECK(anim, this, "no animation to play " + animString);
  if (AnimationState* s = anim->State(animString)) {
    s->time = 0.f;
    s->speed = 1.f;
  }
  anim->Play(animString);
}

void PlayerController::OnCollisionEnter(const Collision& c) {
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
    if (inDash && isMine()) {
      if (auto* view = GetComponent<NetworkView>()) SendCall(*view, vocab::call::DashStopRPC);
    }
    if (isMine()) PlayerData::Instance().MissionProgress(14);
  }
}

void PlayerController::OnCollisionStay(const Collision& c) {
  if (c.gameObject && c.gameObject->CompareTag("Stadium")) inAir = false;
}

void PlayerController::OnCollisionExit(const Collision& c) {
  if (c.gameObject && c.gameObject->CompareTag("Stadium")) inAir = true;
}

void PlayerController::DashRPC(const Vec3& position) {
  PlaySound(dashSound);
  if (GameObject* fx = scene().Instantiate(dashTemplate, position, kIdentity)) {
    fx->transform().SetParent(&transform(), true);
  }
  inDash = true;
  StopBody();
  CancelInvoke("DashStep");
  InvokeRepeating("DashStep", kDashDelay, kAbilityStep, [this] { DashStep(); });
}

void PlayerController::DashStep() {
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
  transform().LookAt(ballPos);
  if (Rigidbody* body = rigidbody.get()) body->SetVelocity(transform().forward() * kDashSpeed);
}

void PlayerController::DashStopRPC() {
  HideLine(dashLine.get());
  inDash = false;
  StopBody();
  CancelInvoke("DashStep");
}

void PlayerController::MagnetRPC(float force) {
  inMagnet = true;
  if (ParticleSystem* fx = magnetParticle.get()) fx->Play();
  CancelInvoke("MagnetStep");
  InvokeRepeating("MagnetStep", 0.0, kAbilityStep, [this] { MagnetStep(); });
  magnetForce = force;
  Invoke("StopMagnet", kMagnetSeconds, [this] { StopMagnet(); });
}

void PlayerController::MagnetStep() {
  BallID* ball = CurrentBall();
  if (!ball) {
    inMagnet = false;
    HideLine(magnetLine.get());
    if (ParticleSystem* fx = magnetParticle.get()) fx->Stop(true);
    CancelInvoke("MagnetStep");
    return;
  }
  HideLine(magnetLine.get());
  if (GameObject* mb = ball->magnetBody.get()) mb->SetActive(false);
  const Vec3 here = transform().position();
  const Vec3 ballPos = ball->transform().position();
  if (!inMagnet || Distance(here, ballPos) > kMagnetReach) return;
  if (isMine()) {
    PlayerID* owner = ball->currentOwner.get();
    MatchView* match = MatchView::Instance();
    GameObject* local = match ? match->localPlayer() : nullptr;
    if (owner && owner->playerName != RoomLink::LocalNickName() && local) {
      auto* ballView = ball->GetComponent<NetworkView>();
      auto* localView = local->GetComponent<NetworkView>();
      if (ballView && localView) {
        SendCall(*ballView, vocab::call::ChangeBallOwner, localView->viewID());
      }
    }
  }
  if (LineRenderer* line = magnetLine.get()) {
    line->gameObject().SetActive(true);
    line->SetPosition(1, ballPos);
  }
  if (GameObject* mb = ball->magnetBody.get()) mb->SetActive(true);
  if (Rigidbody* body = ball->rigidbody.get()) {
    body->AddForce((here - ballPos) * magnetForce * app().time().smoothDeltaTime());
  }
}

void PlayerController::StopMagnet() {
  inMagnet = false;
  HideLine(magnetLine.get());
  if (ParticleSystem* fx = magnetParticle.get()) fx->Stop(true);
  if (BallID* ball = CurrentBall()) {
    if (GameObject* mb = ball->magnetBody.get()) mb->SetActive(false);
  }
  CancelInvoke("MagnetStep");
}

void PlayerController::RingShieldRPC(float duration) {
  inRingShield = true;
  if (RingShield* ring = ringShield.get()) ring->Play(duration);
  CancelInvoke("RingStep");
  InvokeRepeating("RingStep", 0.0, kAbilityStep, [this] { RingStep(); });
  Invoke("StopRingShield", duration, [this] { StopRingShield(); });
}

void PlayerController::RingStep() {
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
    if (!id || (self && id->team == self->team)) continue;
    if (Rigidbody* body = c->attachedRigidbody()) {
      Extention::Freeze(*body);
      body->AddForce(Normalized(other.transform().position() - here) * kRingImpulse, ForceMode::Impulse);
    }
  }
}

void PlayerController::StopRingShield() {
  inRingShield = false;
  CancelInvoke("RingStep");
}

void PlayerController::TeleportRPC(const Vec3& position, const Quat& rotation) {
  PlaySound(teleportSound);
  StartRoutine(TeleportSequence(position, rotation));
}

Routine PlayerController::TeleportSequence(Vec3 position, Quat rotation) {
  if (ParticleSystem* fx = teleportTrail.get()) fx->Play();
  if (Rigidbody* body = rigidbody.get()) body->SetIsKinematic(true);
  co_await Wait(kTeleportHalf);
  Extention::PosRot(transform(), position, rotation);
  co_await Wait(kTeleportHalf);
  if (Rigidbody* body = rigidbody.get()) body->SetIsKinematic(false);
  if (ParticleSystem* fx = teleportTrail.get()) fx->Stop(true);
  if (isMine()) {
    MatchView* match = MatchView::Instance();
    OrbitCamera* rig = match ? match->orbitCamera() : nullptr;
    if (match && rig) {
      const Vec2 look = match->localLookAngles();
      rig->SetAngles(look.x, look.y);
    }
  }
}

void PlayerController::Invert(float duration) { StartRoutine(InvertDuration(duration)); }

Routine PlayerController::InvertDuration(float duration) {
  isInverted = true;
  const bool mine = isMine();
  MatchView* match = MatchView::Instance();
  auto mirror = [&](bool on) {
    if (!mine) return;
    if (OrbitCamera* rig = match ? match->orbitCamera() : nullptr) rig->invertLook = on;
    if (GameObject* panel = match ? match->weaponPanel() : nullptr) {
      panel->transform().SetLocalScale(on ? Vec3(-1.f, 1.f, 1.f) : Vec3(1.f));
    }
    TouchJoystick& stick = app().Service<Input>().joystick();
    if (on) {
      stick.PlaceBottomRight();
    } else {
      stick.PlaceBottomLeft();
    }
  };
  mirror(true);
  co_await Wait(duration);
  match = MatchView::Instance();
  mirror(false);
  isInverted = false;
}

void PlayerModification::Awake() {
  for (auto& skin : playerSkins) {
    if (GameObject* s = skin.get()) s->SetActive(false);
  }
}

void PlayerModification::Start() {
  auto* view = GetComponent<NetworkView>();
  if (!view || !view->isMine()) return;
  skinIndex = app().Service<PreferencesStore>().GetInt("SelectedCharacterIndex", 0);
  SendCall(*view, vocab::call::ApplySkin, int32_t(skinIndex));
}

void PlayerModification::ApplySkin(int i) {
  if (i < 0 || i >= static_cast<int>(playerSkins.size())) return;
  skinIndex = i;
  if (GameObject* s = playerSkins[static_cast<size_t>(i)].get()) s->SetActive(true);
}

}  // namespace zv::game
