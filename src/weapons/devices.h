#pragma once
// Objects weapons leave in the stadium: the player and ball portals, the spring trap with
// its countdown light, and the visuals weapon objects carry (the ring shield's ring and
// the hit-ripple force field).
#include <array>
#include <vector>

#include "common/weapons.h"
#include "characters/ring_shield.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/net/wire/value.h"
#include "platform/render/material.h"

namespace zv {
class AudioSource;
class Collider;
class LineRenderer;
class MeshRenderer;
class ParticleSystem;
}  // namespace zv

namespace zv::game {

class Portal : public Component {
 public:
  static constexpr float kPullReach = 10.f;
  static constexpr float kPullStrength = 1000.f;
  static constexpr double kPullStep = 0.02;
  static constexpr double kArmDelay = 2.0;

  Weapons weapons = Weapons::PlayerPortal;
  Ref<Collider> collider;
  Ref<ParticleSystem> portalParticles;
  bool hasTriggered = false;
  float lifeTime = 10.f;
  Ref<GameObject> self;

  void PlayerPortalRPC(int instanceID, const Vec3& newPosition, const Quat& newRotation);
  void BallPortalRPC(const Vec3& newPosition, const Quat& newRotation);
  // Spawn data of a portal: its life time and the view id of its maker (or -1).
  static wire::Array SpawnData(float lifeTime, int selfViewId);
  bool IsMine() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Routine Arm();
  void BallPull();
  void CharacterPull();
  void StopVisual();
  // A random place inside the walls, `wallMargin` from them, and a random rotation.
  static std::pair<Vec3, Quat> RandomPlace(float wallMargin);
};

class LandmineBlinkLight : public Component {
 public:
  static constexpr double kRingStep = 0.4;
  std::array<MaterialPtr, 4> lightMats{};
  int index = 0;
  MaterialPtr mainLightMat;
  double time = 0.5;
  Ref<AudioSource> timeBeep;
  bool isStart = true;
  float timer = 0.f;
  int beeps() const { return beeps_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void RingStep();
  Routine Blink();
  int beeps_ = 0;
};

class SpringTrap : public Component {
 public:
  static constexpr double kFuse = 59.5;
  static constexpr double kArmDelay = 2.0;
  static constexpr float kReach = 10.f;
  static constexpr float kBlastForce = 3000.f;
  static constexpr float kBlastUpwards = 150.f;
  static constexpr float kPush = 1000.f;

  Ref<Collider> triggerableCollider;
  Ref<Collider> subCollider;
  Ref<MeshRenderer> springTrapMesh;
  Ref<LandmineBlinkLight> landmineBlinkLight;
  Ref<GameObject> explosion;
  Ref<AudioSource> springSound;
  bool hasTriggered = false;

  void Timer();
  void SpringTrapRPC(const Vec3& explosionPosition);

 protected:
  void Awake() override;
  void Start() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Routine ArmLater();
};

// Ripples where things hit a field.
class Forcefield : public Component {
 public:
  Ref<GameObject> Field;
  MaterialPtr mat;
  int interpolators = 24;
  std::vector<Vec4> shaderPos;
  int curProp = 0;
  float curTime = 0.f;
  bool CollisionEnter = true;
  bool CollisionStay = false;
  bool CollisionExit = false;
  float DecaySpeed = 2.f;
  float ReactSpeed = 0.1f;
  bool FixNonUniformScale = false;

  void Hit(const Vec3& worldPoint, float power, float strength);

 protected:
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const Collision& c) override;
  void OnCollisionStay(const Collision& c) override;
  void OnCollisionExit(const Collision& c) override;

 private:
  void HitAll(const Collision& c);
};

// A short visual that grows and fades, then removes itself (shockwave ring, blind wave).
class ExpandingRing : public Component {
 public:
  float seconds = 0.6f;
  float endScale = 25.f;
  MaterialPtr material;

 protected:
  void Update() override;

 private:
  float age_ = 0.f;
};

}  // namespace zv::game
