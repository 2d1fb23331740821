#pragma once
// The ball: registers itself with the match, follows who touched it last per team, takes
// the kick of a character running into it, shows the half it is in, runs the 30 s
// fastest-goal window, and carries the freeze, respawn, goal and reverse-magnet effects.
#include <array>

#include "common/effect_span.h"
#include "common/team.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/net/wire/value.h"
#include "platform/render/color.h"
#include "platform/render/material.h"

namespace zv {
class Animation;
class AudioSource;
class Collider;
class ConstantForce;
class LineRenderer;
class ParticleSystem;
class Rigidbody;
class SphereCollider;
}  // namespace zv

namespace zv::game {

class PlayerID;
class TimedRespawn;


struct BallFreezeProps {
  Ref<GameObject> freezeBody;
  std::string freezeBodyPartsTemplate = "FrostFragments";
  Ref<AudioSource> freezeLoop;
  Ref<AudioSource> freezeExplosion;
};

class BallID : public Component {
 public:
  // Ball colours by half; shared by every ball.
  static constexpr Color blueColor = Color::Bytes(37, 203, 229, 255);
  static constexpr Color redColor = Color::Bytes(244, 163, 97, 255);
  // Seconds asleep, collider off, after a ball appears.
  static constexpr double kDormantSeconds = 3.0;
  // Past its dormant start: pulls may act on it (a collider-less ball pulled hard flies
  // through the floor).
  bool playable() const { return playable_; }
  static constexpr double kBlinkInterval = 0.2;
  static constexpr float kFastestGoalWindow = 30.f;
  static constexpr float kPlainPush = 150.f;
  static constexpr float kPowerPush = 300.f;
  static constexpr float kReverseMagnetRadius = 25.f;
  static constexpr float kReverseMagnetForce = 300.f;

  Ref<Rigidbody> rigidbody;
  Ref<ConstantForce> constantForce;
  Ref<SphereCollider> sphereCollider;
  Ref<LineRenderer> projectionLine;
  Ref<AudioSource> ballCollisionSound;
  Ref<AudioSource> ballPortalTriggerSound;
  Ref<AudioSource> ballShockwaveSound;
  Ref<AudioSource> reverseMagnetSound;
  Ref<GameObject> magnetBody;
  BallFreezeProps freezeBall;
  Ref<GameObject> dissolveBall;
  Ref<GameObject> explosionEffect;
  Ref<TimedRespawn> respawnEffect;
  Ref<ParticleSystem> shockwave;
  Ref<ParticleSystem> reverseWave;
  std::array<MaterialPtr, 6> lightMats{};
  MaterialPtr ballMat;
  int index = 0;
  Color color = Color::White();  // a new ball on the centre spot shows its own white
  Team courtArea = Team::None;
  bool isStart = false;
  bool isFreeze = false;
  bool isReverseMagnet = false;
  // When the reverse magnet on this ball ends; the launchers' routines follow it.
  EffectSpan reverseMagnetSpan;
  float timer = 0.f;
  bool isTimerOn = false;
  Ref<PlayerID> currentOwner;
  Ref<PlayerID> lastTouchedRedTeamPlayer;
  Ref<PlayerID> lastTouchedBlueTeamPlayer;
  // Spawned for overtime (its spawn data says so), so the overtime reset keeps it.
  bool overtimeBall = false;
  static wire::Array SpawnData(bool overtime);

  void ChangeBallOwner(int newOwnerID);
  void FreezeStart(float freezeDuration);
  void UnFreeze();
  void Respawn(const Vec3& position, const Quat& rotation);
  void Goal();

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& c) override;
  void OnCollisionExit(const Collision& c) override;

 private:
  Routine WakeUpLater();
  EffectSpan freezeSpan_;
  Routine RespawnSequence(Vec3 position, Quat rotation);
  void BlinkLights();
  bool playable_ = false;
};

// The broken frost layer: scatters, fades and goes.
class FreezeBodyScatter : public Component {
 public:
  Ref<Animation> animation;
  std::vector<Ref<Collider>> colliders;
  std::vector<Ref<Rigidbody>> rigidbodies;

 protected:
  void Start() override;

 private:
  Routine Scatter();
};

}  // namespace zv::game
