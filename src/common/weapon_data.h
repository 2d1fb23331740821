#pragma once
// One weapon or perk owned by a character or a bot.
#include <string>

#include "common/weapons.h"

namespace zv::game {

inline constexpr int kMinWeaponLevel = 1;
inline constexpr int kMaxWeaponLevel = 3;

struct WeaponData {
  std::string name;  // the Weapons member's name; left empty for bots
  Weapons index = Weapons::Punch;
  int level = kMinWeaponLevel;

  friend bool operator==(const WeaponData&, const WeaponData&) = default;
};

}  // namespace zv::game
