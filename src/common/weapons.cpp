/*
 * Converts weapons between value, name and index through one table. Unknown values give an empty
 * name, and unknown names or indexes give nullopt, so outside data can be checked before it
 * becomes a Weapons value.
 */
#include "common/weapons.h"

#include <array>

namespace zv::game {
namespace {

// The position is the weapon's value: entry 19 is ReverseMagnet. A list shorter than kWeaponCount
// would still compile and leave empty names at its end.
constexpr std::array<std::string_view, kWeaponCount> kWeaponNames = {
    "Punch",          "Kick",       "FreezePlayer", "FreezeBall",    "Teleport",      "SwapPlayer",
    "Dash",           "Magnet",     "RingShield",   "Vacuum",        "SpringTrap",    "GoalpostShield",
    "PlayerPortal",   "BallPortal", "Powercharge",  "Speed",         "Shockwave",     "BallShockwave",
    "Blind",          "ReverseMagnet", "WallBlock", "InvertControls", "DoubleXP",     "DoubleDiamonds"};

}  // namespace

std::string_view WeaponName(Weapons weapon) {
  const int i = static_cast<int>(weapon);
  return i >= 0 && i < kWeaponCount ? kWeaponNames[static_cast<std::size_t>(i)] : std::string_view{};
}

std::optional<Weapons> WeaponFromName(std::string_view name) {
  for (int i = 0; i < kWeaponCount; ++i) {
    if (kWeaponNames[static_cast<std::size_t>(i)] == name) return static_cast<Weapons>(i);
  }
  return std::nullopt;
}

std::optional<Weapons> WeaponFromIndex(int index) {
  if (index < 0 || index >= kWeaponCount) return std::nullopt;
  return static_cast<Weapons>(index);
}

}  // namespace zv::game
