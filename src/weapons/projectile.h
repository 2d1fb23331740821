#pragma once
// A launched shot: flies (homing for five weapons, straight for the portal and the wall
// shot), finds what it meets, and on its owner's client sends the effect to every client
// and removes itself. Other clients' copies follow the owner's state stream.
#include "common/weapons.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv {
class Collider;
class Rigidbody;
}  // namespace zv

namespace zv::game {

class Projectile : public Component {
 public:
  static constexpr double kStraightFlight = 1.0;
  // Impulse per m/s of the shot at contact. Sized for this game's 1 kg ball and 70 kg
  // characters: a 32 m/s punch sends the ball off at about 26 m/s, a kick knocks a
  // character back at about 11 m/s.
  static constexpr float kPunchForce = 0.8f;
  static constexpr float kKickForce = 25.f;

  Weapons weapons = Weapons::Punch;
  Ref<Rigidbody> rigidbody;
  Ref<Collider> collider;
  Ref<GameObject> self;
  float followSpeed = 30.f;
  float turnSpeed = 0.f;  // part of the template; the shot turns at once
  Ref<GameObject> followTarget;
  bool hasCollided = false;

  // Handlers, on every client.
  void ExplosionRPC();
  void PunchRPC(const Vec3& force);
  void KickRPC(const Vec3& force, int instanceID);
  void FreezeBallRPC(float freezeDuration);
  void FreezePlayerRPC(int instanceID, float freezeDuration);
  void InvertRPC(int instanceID, float duration);
  void SpawnBallPortalRPC(int instanceID, float duration);
  void SpawnWallBlockRPC(float duration);

  bool IsMine() const;

 protected:
  void Start() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const Collision& c) override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Routine StraightFlight();
  void Explosion();
  // Detaches the flight effect and lets its particles fade; the next child moves up.
  void DropFlightEffect();
  void Spend(auto&& sendWhenMine);
  void Remove();
};

// The wall of WallBlock: solid until its time is up.
class WallBlockWall : public Component {};

}  // namespace zv::game
