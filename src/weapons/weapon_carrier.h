#pragma once
// What a human's and a bot's weapon component share: targeting on the character's field
// of view, the 22 launch operations with their preconditions, and the handlers of the
// weapon calls that arrive on every copy of the character (swap, vacuum, goalpost
// shield, power charge, speed, both shockwaves, blind, reverse magnet, freeze). The two
// subclasses say what differs: which controller carries the body, flags and sounds, and
// what a launch that goes through does afterwards.
#include <string>
#include <vector>

#include "common/effect_span.h"
#include "common/weapons.h"
#include "platform/core/app.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/net/wire/value.h"

namespace zv {
class AudioSource;
class ConstantForce;
class ParticleSystem;
class Rigidbody;
namespace net {
class NetworkView;
}
}  // namespace zv

namespace zv::game {

class BallID;
class FieldOfView;
class PlayerID;
class Projectile;

// The controller's parts that the effects change.
struct MoverParts {
  Rigidbody* body = nullptr;
  ConstantForce* constantForce = nullptr;
  bool* isFreeze = nullptr;
  bool* inPowercharge = nullptr;
  bool* inSpeed = nullptr;
  bool* inDash = nullptr;
  float* speed = nullptr;
  AudioSource* swapPlayerSound = nullptr;
  AudioSource* speedSound = nullptr;
  AudioSource* powerChargeSound = nullptr;
  AudioSource* blindSound = nullptr;
  AudioSource* portalTriggerSound = nullptr;
  AudioSource* shockwaveSound = nullptr;
};

class WeaponCarrier : public Component {
 public:
  static constexpr float kNormalSpeed = 1750.f;
  static constexpr float kSpeedBoost = 2625.f;
  static constexpr float kBlindUserSpeed = 1312.5f;
  static constexpr double kSwapDelay = 1.0;
  static constexpr double kBlindDelay = 1.0;
  static constexpr float kShockwaveRadius = 25.f;
  static constexpr float kShockwaveForce = 4000.f;
  static constexpr float kShockwaveUpwards = 150.f;
  static constexpr float kShockwavePush = 1000.f;
  static constexpr float kShockwaveRaise = 0.67f;
  static constexpr float kBallShockwaveRaise = 1.251f;
  static constexpr float kGoalpostReach = 50.f;
  static constexpr float kSwapMarkDrop = 0.6f;

  Ref<FieldOfView> fieldOfView;
  Ref<PlayerID> playerID;
  std::string punchTemplate = "Punch", kickTemplate = "Kick", freezeBallTemplate = "FreezeBall",
              freezePlayerTemplate = "FreezePlayer";
  std::string swapPlayerTemplate = "SwapMark", swapPlayerTargetTemplate = "SwapTargetMark";
  std::string springTrapTemplate = "SpringTrap", playerPortalTemplate = "PlayerPortal";
  std::string ballPortalTemplate = "BallPortalShot", wallBlockTemplate = "WallBlock", invertTemplate = "Invert";
  std::string blindTemplate = "BlindWave";
  Ref<GameObject> freezeBody;
  std::string freezeBodyPartsTemplate = "FrostFragments";
  Ref<ParticleSystem> powerCharge, speed, shockwave;
  // The Weapons value of the last launch request.
  int weapon = -1;

  // --- targeting ---
  Transform* FindBall() const;
  Transform* FindNearestEnemyPlayer() const;
  Transform* FindNearest(const std::vector<Transform*>& candidates) const;
  float CheckDistance(int one, int two) const;

  // --- launches: true when the launch went through ---
  bool Punch();
  bool Kick();
  bool FreezePlayer();
  bool FreezeBall();
  bool Teleport();
  bool SwapPlayer();
  bool Dash();
  bool Magnet();
  bool RingShield();
  bool Vacuum();
  bool SpringTrap();
  bool GoalpostShield();
  bool PlayerPortal();
  bool BallPortal();
  bool Powercharge();
  bool Speed();
  bool Shockwave();
  bool BallShockwave();
  bool Blind();
  bool ReverseMagnet();
  bool WallBlock();
  bool InvertControls();
  // The launch of a Weapons value 0..21; false for any other.
  bool Launch(int weaponIndex);

  // --- handlers, on every copy ---
  void SwapRPC(int instanceID);
  void VacuumRPC(int team, float duration);
  void GoalpostBlockRPC(int goalpost);
  void PowerChargeRPC(float duration);
  void SpeedRPC(float duration);
  void ShockwaveRPC(const Vec3& explosionPosition);
  void BallShockwaveRPC(const Vec3& explosionPosition);
  void BlindRPC(const std::string& team, const Vec3& pos, float duration);
  void ReverseMagnetRPC(float duration);
  void FreezeStart(float freezeDuration);
  void UnFreeze();

  virtual MoverParts Mover() const = 0;
  // The view the character's calls go through (its controller's).
  net::NetworkView* ControllerView() const;
  bool IsMine() const;

 protected:
  void Awake() override;
  // After a launch went through: the human's button cooldown, the bot's slot.
  virtual void Launched(Weapons w) = 0;
  // Rotation of a spawned shot: the human aims with the camera, a bot does not turn.
  virtual Quat ShotRotation(bool fullCameraForward) const = 0;
  virtual Vec3 TeleportPoint() const = 0;
  virtual float MagnetForceToSend() const = 0;
  virtual float VacuumDurationToSend() const = 0;
  virtual float PlayerPortalLifeTime() const = 0;
  // Whether the portal's maker is set (a bot's is not).
  virtual bool SetsPortalMaker() const = 0;
  // A networked spawn: the human's own object, the bot's a room object.
  virtual GameObject* SpawnNetworked(const std::string& templ, const Vec3& pos, const Quat& rot, wire::Array data) = 0;
  // The blind effect on this character: the grey view of a human, the flag of a bot.
  virtual void SetBlind(bool on) = 0;

 private:
  bool LaunchShot(Weapons w, const std::string& templ, Transform* target, bool fullCameraForward);
  bool Send(Weapons w, const auto& call, auto&&... args);
  void Done(Weapons w);
  Routine SwapProgress(int instanceID);
  Routine PowerChargeDuration();
  Routine SpeedDuration();
  Routine BlindDuration(std::string team, float duration);
  // This character's own blindness, raised by the enemy's Blind.
  void RaiseBlind(float duration);
  Routine Blinded();
  Routine ReverseMagnetDuration(Ref<BallID> ball);
  // Waits until `span` has passed, following it as later raises move its end.
  Routine Outlast(const EffectSpan& span);
  void ShockwavePush(const Vec3& explosionPosition, const Vec3& from);
  EffectSpan powerChargeSpan_, speedSpan_, blindUserSpan_, blindSpan_, freezeSpan_;
};

// One count per launch that went through, per launching character and weapon, on the
// client that launched it; the headless runner sums them over the clients.
class WeaponLaunchLog : public AppService {
 public:
  explicit WeaponLaunchLog(App&) {}
  struct Entry {
    std::string participant;
    Weapons weapon;
  };
  std::vector<Entry> launches;
};

}  // namespace zv::game
