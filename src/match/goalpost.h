#pragma once
// A team's goalpost: detects the whole ball inside its volume on the master client,
// credits the scorer, raises the score and the awards, and tells everyone "Goal"; also
// the vacuum that pulls the ball in and the block shield that closes it for 5 s.
#include <string>
#include <vector>

#include "common/effect_span.h"
#include "common/team.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/render/material.h"

namespace zv {
class AudioSource;
class BoxCollider;
class Collider;
class LineRenderer;
class ParticleSystem;
class Rigidbody;
}  // namespace zv

namespace zv::game {

// The shield's visual, its ball-hit counter and the hit ripples.
class Forcefield_Mobile : public Component {
 public:
  static constexpr int kBreakHits = 2;
  Ref<GameObject> shield;
  std::string brokenWallTemplate = "BrokenShield";
  int collisionCount = 0;
  bool CollisionEnter = true;
  MaterialPtr mat;
  int interpolators = 8;
  std::vector<Vec4> shaderProps;  // xyz local hit point, w strength
  int curProp = 0;
  float curTime = 0.f;
  float ReactSpeed = 0.1f;
  float DecaySpeed = 2.f;
  bool FixNonUniformScale = true;
  Ref<AudioSource> blockSound;  // the goalpost's

  // A ripple of `strength` at a world point, if the last one is old enough.
  void Hit(const Vec3& worldPoint, float strength);

 protected:
  void Awake() override;
  void Update() override;
  void OnCollisionEnter(const Collision& c) override;
};

class PlayerID;

class Goalpost : public Component {
 public:
  static constexpr double kBlockSeconds = 5.0;
  static constexpr double kBlastDelay = 0.4;
  static constexpr float kBlastReach = 500.f;
  static constexpr float kBlastForce = 400000.f;
  static constexpr float kBlastRadius = 250.f;
  static constexpr float kBlastUpwards = 25.f;
  static constexpr double kPullStep = 0.02;

  Team team = Team::Blue;
  Ref<BoxCollider> collider;  // the goal volume
  Vec3 explosionPosition{0.f};
  Ref<ParticleSystem> vacuumParticle;
  Ref<LineRenderer> vacuumLine;
  bool isVacuumOn = false;
  float vacuumRadius = 40.f;
  float vacuumForce = 12.f;
  Ref<BoxCollider> blockCollider;
  Ref<Forcefield_Mobile> energyShield;
  Ref<AudioSource> blockSound;

  // Pulls the ball for `duration` seconds. The launcher's client alone claims the ball
  // for the launcher, once per vacuum: claims from every client would hand the ball back
  // and forth and pile up buffered calls.
  void EnableVacuum(float duration, PlayerID* launcher = nullptr);
  void DisableVacuum();
  void EnableBlock();
  void DisableBlock();
  static bool IsInside(const Collider& enterableCollider, const Collider& enteringCollider);
  // The "Goal" call's handler, on every client.
  void GoalRPC(int instanceID, const std::string& scorerName);

 protected:
  void Awake() override;
  void OnTriggerStay(Collider& other) override;
  void DeclareReferences(ReferenceCheck& refs) const override;

 private:
  void DetectGoal(Collider& ballCollider);
  void PullStep();
  Ref<PlayerID> vacuumLauncher_;
  bool vacuumClaimed_ = false;
  EffectSpan vacuumSpan_, blockSpan_;
  Routine Blast();
};

// The broken pieces of a shield: pushed out, then gone.
class GoalpostBlockShatter : public Component {
 public:
  std::vector<Ref<Collider>> colliders;
  std::vector<Ref<Rigidbody>> rigidbodies;

 protected:
  void Start() override;

 private:
  Routine Shatter();
};

}  // namespace zv::game
