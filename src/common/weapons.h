#pragma once
// The weapons and perks; a value is the weapon's index everywhere (HUD buttons, the "Perks"
// property, level tables, backend records).
#include <cstdint>
#include <optional>
#include <string_view>

namespace zv::game {

enum class Weapons : std::int32_t {
  Punch = 0,
  Kick = 1,
  FreezePlayer = 2,
  FreezeBall = 3,
  Teleport = 4,
  SwapPlayer = 5,
  Dash = 6,
  Magnet = 7,
  RingShield = 8,
  Vacuum = 9,
  SpringTrap = 10,
  GoalpostShield = 11,
  PlayerPortal = 12,
  BallPortal = 13,
  Powercharge = 14,
  Speed = 15,
  Shockwave = 16,
  BallShockwave = 17,
  Blind = 18,
  ReverseMagnet = 19,
  WallBlock = 20,
  InvertControls = 21,
  DoubleXP = 22,
  DoubleDiamonds = 23,
};

inline constexpr int kWeaponCount = 24;
inline constexpr int kLaunchableWeaponCount = 22;  // 0 to 21 are fired in play; the rest are passive perks

// The member's name ("FreezeBall"); empty for a value outside the enumeration.
std::string_view WeaponName(Weapons weapon);
// Exact, case-sensitive match of a member's name.
std::optional<Weapons> WeaponFromName(std::string_view name);
std::optional<Weapons> WeaponFromIndex(int index);

constexpr bool IsPassive(Weapons weapon) {
  return static_cast<int>(weapon) >= kLaunchableWeaponCount && static_cast<int>(weapon) < kWeaponCount;
}

}  // namespace zv::game
