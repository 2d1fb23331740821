#pragma once
// What a weapon call may carry before a receiver lets it act: durations and forces within
// the catalogue's values for levels 1 to 3, positions near the character or the ball they
// claim to come from, and hits only from a shot of the right kind that is near its target.
// Receivers judge on their own copies, so every reach leaves room for a state stream's lag.
#include <string>

#include "common/weapons.h"
#include "platform/core/math.h"

namespace zv::game {

class Projectile;
class WeaponCarrier;

class WeaponCallBounds {
 public:
  // A character's copy trails its owner by a few stream records, a fast one by some metres.
  static constexpr float kCharacterReach = 12.f;
  // The ball is faster than any character after a punch.
  static constexpr float kBallReach = 15.f;
  // A shot at 32 m/s trails by as much; its contact is about 1.5 m from the target's centre.
  static constexpr float kHitReach = 10.f;
  // A shot's speed at contact may exceed its flight speed a little after a bounce.
  static constexpr float kSpeedSlack = 1.5f;

  // Whether `value` lies between the weapon's smallest and largest level 1..3 duration
  // (the magnet's force for Magnet); false for a weapon without one.
  static bool Duration(Weapons w, float value);
  // Whether `team` is the carrier's own team name.
  static bool OwnTeam(const WeaponCarrier& carrier, const std::string& team);
  // The 0/1 side flag of the vacuum and goalpost-shield calls: red sends 1, blue 0.
  static bool OwnSide(const WeaponCarrier& carrier, int side);
  static bool NearCharacter(const WeaponCarrier& carrier, const Vec3& at);
  static bool NearBall(const Vec3& at);
  // A shot of kind `kind` whose copy is within reach of the object with view id `target`.
  static bool HitsCharacter(const Projectile& shot, Weapons kind, int target);
  static bool HitsBall(const Projectile& shot, Weapons kind);
  // An impulse no stronger than the shot could give at `perSpeed` per m/s.
  static bool Impulse(const Projectile& shot, const Vec3& force, float perSpeed);
};

}  // namespace zv::game
