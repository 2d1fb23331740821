#include "match/goalpost.h"

#include "platform/core/reference_check.h"

#include <algorithm>

#include "characters/extention.h"
#include "match/field/ball_id.h"
#include "match/field/match_rules.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/network_sync.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "rooms/room_link.h"
#include "rooms/utilit.h"
#include "rooms/remote_call.h"

namespace zv::game {

namespace {
// One source plays both shield sounds, so each use names its clip.
void PlayClip(AudioSource* source, const char* clipName) {
  if (!source) return;
  // An unknown clip name leaves the source's current clip in place, and that one is played.
  if (AudioClipPtr clip = source->app().Service<AudioClips>().Find(clipName)) source->clip = clip;
  source->Play();
}
}  // namespace

void Goalpost::Awake() {
}

void Goalpost::DeclareReferences(ReferenceCheck& refs) const {
  refs.Require(collider, "collider");
  refs.Require(blockCollider, "blockCollider");
  refs.Require(energyShield, "energyShield");
  refs.Require(blockSound, "blockSound");
  refs.Require(vacuumParticle, "vacuumParticle");
  refs.Require(vacuumLine, "vacuumLine");
}

// The goal volume goes first and the ball second; swapped, the question would be whether the goal
// fits inside the ball.
bool Goalpost::IsInside(const Collider& enterableCollider, const Collider& enteringCollider) {
  const Bounds volume = enterableCollider.bounds();
  const Bounds ball = enteringCollider.bounds();
  return IsBallInside(volume, ball);
}

void Goalpost::OnTriggerStay(Collider& other) { DetectGoal(other); }

void Goalpost::DetectGoal(Collider& ballCollider) {
  GameController* gc = GameController::Instance();
  if (!gc || gc->isMatchComplete) return;
  // A scored ball is removed only at the end of the frame, and a long frame runs many
  // physics steps: without this it would score again in each of them.
  if (gc->isReset) return;
  if (!ballCollider.GetComponent<NetworkBall>()) return;
  BoxCollider* volume = collider.get();
  if (!volume || !IsInside(*volume, ballCollider)) return;
  // Scoring writes shared room properties, so one client has to decide. If several did, a single
  // ball would raise the score several times.
  if (!RoomLink::IsMasterClient()) return;
  BallID* ball = ballCollider.GetComponent<BallID>();
  if (!ball) return;

  // Gives -1 for a missing player or one without a network view, so the events and the Goal call
  // can carry "nobody" as a plain number.
  auto viewIdOf = [](const PlayerID* id) {
    const NetworkView* v = id ? id->GetComponent<NetworkView>() : nullptr;
    return v ? v->viewID() : -1;
  };
  PlayerID* owner = ball->currentOwner.get();
  // The attackers are the team opposite this goalpost: a ball in the Blue goal looks up the last
  // Red player to touch it.
  PlayerID* attackerToucher = (team == Team::Blue ? ball->lastTouchedRedTeamPlayer : ball->lastTouchedBlueTeamPlayer).get();
  ScorerCandidate candidate{owner != nullptr, owner ? owner->team : Team::None};
  PlayerID* scorer = nullptr;
  // CreditGoal picks between the ball's current owner and the last attacker to touch it. With
  // Nobody, scorer stays null, the view id becomes -1 and the name comes from
  // UncreditedScorerName.
  switch (CreditGoal(team, candidate, attackerToucher != nullptr)) {
    case Credit::CurrentOwner: scorer = owner; break;
    case Credit::LastAttackerToucher: scorer = attackerToucher; break;
    case Credit::Nobody: break;
  }
  const int scorerView = scorer ? viewIdOf(scorer) : -1;
  const std::string scorerName = scorer ? scorer->playerName : std::string(UncreditedScorerName(team));

  // The point goes to the side opposite the goalpost. A ball in the Blue goal with Red on 2 writes
  // 3 to RedTeamScore; a score not yet set counts as 0.
  const auto& key = team == Team::Blue ? vocab::room::RedTeamScore : vocab::room::BlueTeamScore;
  const int32_t newScore = RoomLink::Room(key, 0) + 1;
  if (gc->isMatchComplete) return;
  RoomLink::SetRoomProperties({Prop(key, newScore)});
  // The first-goal test needs totals that include this goal, so the scores are read after the
  // write. 1-0 and 0-1 match; a second goal gives 2-0 or 1-1 and does not.
  const int red = RoomLink::Room(vocab::room::RedTeamScore, 0);
  const int blue = RoomLink::Room(vocab::room::BlueTeamScore, 0);
  const int ownerView = viewIdOf(owner);
  if ((red == 1 && blue == 0) || (red == 0 && blue == 1)) {
    Utilit::RaiseEvent(Utilit::addPlayerScore, {ownerView, kAwardPoints, int32_t(kFirstGoal), scorerView});
  }
  // Both ends of the window count, and this award is independent of the one above, so one goal can
  // raise both.
  if (ball->timer >= kFastestGoalMinSeconds && ball->timer <= kFastestGoalMaxSeconds) {
    Utilit::RaiseEvent(Utilit::addPlayerScore, {ownerView, kAwardPoints, int32_t(kFastestGoal), scorerView});
  }
  // Checked again here because the score and awards have just gone out: once the match is
  // complete, the Goal call is not sent.
  if (gc->isMatchComplete) return;
  if (auto* view = GetComponent<NetworkView>()) {
    SendCall(*view, vocab::call::Goal, scorerView, scorerName);
  }
}

// Receives the scorer's view id, or -1, and the name chosen by DetectGoal. The ball's own Goal
// runs before the controller drops it, and the blast starts even when there is no controller or
// ball.
void Goalpost::GoalRPC(int instanceID, const std::string& scorerName) {
  GameController* gc = GameController::Instance();
  if (gc) {
    if (BallID* ball = gc->ballHolder.ballID.get()) {
      ball->Goal();
      // Forgotten at once, so no second goal from the same ball before it is gone.
      gc->RemoveBall(*ball);
    }
    gc->Goal(instanceID, scorerName);
  }
  StartRoutine(Blast());
}

Routine Goalpost::Blast() {
  co_await Wait(kBlastDelay);
  auto& physics = scene().System<PhysicsWorld>();
  for (Collider* c : physics.OverlapSphere(explosionPosition, kBlastReach)) {
    // The sphere also catches scenery and loose objects; a collider counts when it or one of its
    // parents carries a PlayerID.
    if (!c->gameObject().GetComponentInParent<PlayerID>()) continue;
    if (Rigidbody* body = c->attachedRigidbody()) {
      // The body is frozen before the push, so the explosion force is added after the freeze and
      // not wiped out by it.
      Extention::Freeze(*body);
      body->AddExplosionForce(kBlastForce, explosionPosition, kBlastRadius, kBlastUpwards);
    }
  }
}

void Goalpost::EnableVacuum(float duration, PlayerID* launcher) {
  isVacuumOn = true;
  vacuumLauncher_.Reset(launcher);
  vacuumClaimed_ = false;
  if (ParticleSystem* fx = vacuumParticle.get()) fx->Play();
  CancelInvoke("PullStep");
  InvokeRepeating("PullStep", 0.0, kPullStep, [this] { PullStep(); });
  const double now = app().time().time();
  vacuumSpan_.Raise(now, duration);
  CancelInvoke("DisableVacuum");
  Invoke("DisableVacuum", vacuumSpan_.Remaining(now), [this] { DisableVacuum(); });
}

void Goalpost::PullStep() {
  GameController* gc = GameController::Instance();
  BallID* ball = gc ? gc->ballHolder.ballID.get() : nullptr;
  if (!ball) {
    DisableVacuum();
    return;
  }
  if (!isVacuumOn) return;
  const Vec3 here = transform().position();
  LineRenderer* line = vacuumLine.get();
  if (line) {
    line->gameObject().SetActive(false);
    line->SetPosition(0, here);
    line->SetPosition(1, here);
  }
  const Vec3 ballPos = ball->transform().position();
  if (Distance(here, ballPos) > vacuumRadius) return;
  PlayerID* launcher = vacuumLauncher_.get();
  auto* launcherView = launcher ? launcher->GetComponent<NetworkView>() : nullptr;
  if (!vacuumClaimed_ && launcherView && launcherView->isMine() && ball->currentOwner.get() != launcher) {
    if (auto* ballView = ball->GetComponent<NetworkView>()) {
      SendCall(*ballView, vocab::call::ChangeBallOwner, launcherView->viewID());
      vacuumClaimed_ = true;
    }
  }
  if (line) {
    line->gameObject().SetActive(true);
    line->SetPosition(1, ballPos);
  }
  if (Rigidbody* body = ball->playable() ? ball->rigidbody.get() : nullptr) {
    body->AddForce((here - ballPos) * vacuumForce * app().time().smoothDeltaTime());
  }
}

void Goalpost::DisableVacuum() {
  isVacuumOn = false;
  vacuumSpan_.Clear();
  CancelInvoke("DisableVacuum");
  if (LineRenderer* line = vacuumLine.get()) {
    line->gameObject().SetActive(false);
    line->SetPosition(0, transform().position());
    line->SetPosition(1, transform().position());
  }
  if (ParticleSystem* fx = vacuumParticle.get()) fx->Stop(true);
  CancelInvoke("PullStep");
}

void Goalpost::EnableBlock() {
  if (BoxCollider* block = blockCollider.get()) block->SetEnabled(true);
  PlayClip(blockSound.get(), "Block");
  if (Forcefield_Mobile* shield = energyShield.get()) {
    shield->collisionCount = 0;
    if (GameObject* s = shield->shield.get()) s->SetActive(true);
  }
  const double now = app().time().time();
  blockSpan_.Raise(now, kBlockSeconds);
  CancelInvoke("DisableBlock");
  Invoke("DisableBlock", blockSpan_.Remaining(now), [this] { DisableBlock(); });
}

void Goalpost::DisableBlock() {
  blockSpan_.Clear();
  if (BoxCollider* block = blockCollider.get()) block->SetEnabled(false);
  PlayClip(blockSound.get(), "FrostExplosion");
  if (Forcefield_Mobile* shield = energyShield.get()) {
    if (GameObject* s = shield->shield.get()) s->SetActive(false);
    scene().Instantiate(shield->brokenWallTemplate, shield->transform().position(), transform().rotation());
  }
}

// At least one slot is made even when interpolators is zero or negative, because Hit takes curProp
// modulo the slot count.
void Forcefield_Mobile::Awake() { shaderProps.assign(static_cast<size_t>(std::max(1, interpolators)), Vec4(0.f)); }

void Forcefield_Mobile::OnCollisionEnter(const Collision& c) {
  if (!CollisionEnter || !c.gameObject || !c.gameObject->CompareTag("Ball")) return;
  // With kBreakHits at 2, the first ball hit leaves the count at 1 and the second breaks the
  // shield and starts the count afresh.
  if (++collisionCount >= kBreakHits) {
    collisionCount = 0;
    scene().Instantiate(brokenWallTemplate, transform().position(), transform().rotation());
    PlayClip(blockSound.get(), "FrostExplosion");
    if (GameObject* s = shield.get()) s->SetActive(false);
  }
  for (const ContactPoint& p : c.contacts) Hit(p.point, 1.f);
}

void Forcefield_Mobile::Hit(const Vec3& worldPoint, float strength) {
  // Hit resets curTime, so of several contacts in one collision the first makes a ripple and the
  // rest are dropped while ReactSpeed is above zero.
  if (curTime < ReactSpeed || shaderProps.empty()) return;
  Vec3 local = transform().InverseTransformPoint(worldPoint);
  const Vec3 s = transform().localScale();
  // InverseTransformPoint divides by the scale; multiplying it back keeps ripple distances even on
  // a stretched shield.
  if (FixNonUniformScale && !(s.x == s.y && s.y == s.z)) local *= s;
  shaderProps[static_cast<size_t>(curProp)] = Vec4(local, std::clamp(strength, 0.f, 1.f));
  // The slots form a ring: with 8 of them, slot 7 is followed by slot 0, overwriting the oldest
  // ripple.
  curProp = (curProp + 1) % static_cast<int>(shaderProps.size());
  curTime = 0.f;
}

void Forcefield_Mobile::Update() {
  const float dt = app().time().deltaTime();
  curTime += dt;
  for (size_t i = 0; i < shaderProps.size(); ++i) {
    Vec4& slot = shaderProps[i];
    if (slot.w <= 0.f) continue;
    // The target lies just below zero so that the strength really reaches 0 instead of creeping
    // towards it. At 0.02 s and DecaySpeed 2, strength 1 drops to about 0.96. The final 0 is still
    // sent to the material before the slot is skipped.
    slot.w = std::clamp(Lerp(slot.w, -0.0001f, dt * DecaySpeed), 0.f, 1.f);
    if (mat) mat->SetVector("_Pos_" + std::to_string(i), slot);
  }
}

void GoalpostBlockShatter::Start() { StartRoutine(Shatter()); }

Routine GoalpostBlockShatter::Shatter() {
  // The pieces hang for a moment, are thrown along this object's forward axis, and are destroyed
  // with it about 5.1 s after Start.
  co_await Wait(0.1);
  const Vec3 push = transform().forward() * 10.f;
  for (auto& b : rigidbodies) {
    if (Rigidbody* body = b.get()) body->AddForce(push, ForceMode::Impulse);
  }
  co_await Wait(5.0);
  scene().Destroy(&gameObject());
}

}  // namespace zv::game
