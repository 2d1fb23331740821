#pragma once
// What every character's controller shares, human or bot: the body's fields, the down
// force, jump and dodge, ground contacts, and the ability bodies (dash, magnet, ring
// shield, teleport, inverted controls) that weapons start by remote call. Where the
// two differ (who claims the ball, what the camera does) the controller says so.
#include <string>

#include "common/effect_span.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv {
class Animation;
class AudioSource;
class ConstantForce;
class LineRenderer;
class ParticleSystem;
class Rigidbody;
}  // namespace zv

namespace zv::game {

class BallID;
class RingShield;

class CharacterMotor : public Component {
 public:
  static constexpr float kNormalSpeed = 1750.f;
  static constexpr float kAirTimeForHeavyFall = 0.5f;
  static constexpr double kDodgeBrakeSeconds = 1.0;
  static constexpr double kDashDelay = 0.7;
  static constexpr float kDashSpeed = 50.f;
  static constexpr double kAbilityStep = 0.02;
  static constexpr double kMagnetSeconds = 10.0;
  static constexpr float kMagnetReach = 25.f;
  static constexpr float kRingReach = 5.f;
  static constexpr float kRingImpulse = 5000.f;
  static constexpr double kTeleportHalf = 0.2;

  Ref<Rigidbody> rigidbody;
  Ref<Animation> animation;
  Ref<ConstantForce> constantForce;
  bool inAir = true;
  bool canJump = false;
  bool canDodge = false;
  float airTime = 0.f;
  float speed = kNormalSpeed;
  float jump = 8.f;
  float dodge = 700.f;
  float magnetForce = 0.f;
  Vec3 camForward{0.f};
  Vec3 move{0.f};
  Vec3 scaleForward{1.f, 0.f, 1.f};
  float inputX = 0.f, inputY = 0.f, inputZ = 0.f, inputW = 0.f;
  std::string dashTemplate = "DashEffect";
  std::string slamTemplate = "Slam";
  Ref<RingShield> ringShield;
  Ref<ParticleSystem> teleportTrail;
  Ref<ParticleSystem> magnetParticle;
  Ref<LineRenderer> dashLine;
  Ref<LineRenderer> magnetLine;
  Ref<AudioSource> jumpSound, landSound, dodgeSound, dashSound, teleportSound;
  Ref<AudioSource> swapPlayerSound, speedSound, powerChargeSound, blindSound, portalTriggerSound, shockwaveSound;
  bool isFreeze = false;
  bool isInverted = false;
  bool inDash = false;
  bool inMagnet = false;
  bool inRingShield = false;
  bool inPowercharge = false;
  bool inSpeed = false;

  void Enable();
  void Disable();
  void Invert(float duration);
  void StopMagnet();
  void StopRingShield();
  void SetAnim(const std::string& animString);

  void DashRPC(const Vec3& position);
  void DashStopRPC();
  void MagnetRPC(float force);
  void RingShieldRPC(float duration);
  void TeleportRPC(const Vec3& position, const Quat& rotation);

  int dodgesStarted() const { return dodgesStarted_; }
  bool isMine() const;

 protected:
  void Awake() override;
  void Update() override;
  void OnCollisionEnter(const Collision& c) override;
  void OnCollisionStay(const Collision& c) override;
  void OnCollisionExit(const Collision& c) override;

  // The heavier fall after half a second in the air, then the jump when asked for.
  void DownForceAndJump(Rigidbody& body);
  // One dodge per press, an impulse along `direction`, braked over the next second.
  void Dodge(Rigidbody& body, const Vec3& direction);
  void StopBody();

  // Hooks where a human and a bot differ.
  virtual void OnJumped() {}
  virtual void OnBallTouched() {}
  // The magnet step of the controlling client, with the ball in reach.
  virtual void ClaimBallByMagnet(BallID& ball) = 0;
  virtual void AfterTeleport() {}
  virtual void MirrorControls(bool inverted) { (void)inverted; }

 private:
  Routine InvertDuration();
  Routine DodgeBrake();
  Routine TeleportSequence(Vec3 position, Quat rotation);
  void DashStep();
  void MagnetStep();
  void RingStep();
  void HideLine(LineRenderer* line);
  int dodgesStarted_ = 0;
  EffectSpan magnetSpan_, ringSpan_, invertSpan_;
};

// The match's current ball, or null.
BallID* CurrentBall();

}  // namespace zv::game
