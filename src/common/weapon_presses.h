#pragma once
// Weapon launches asked for in one step, by weapon value: the game's part of a
// character's input, beside the engine's InputState (sticks and buttons).
#include <bitset>
#include <cstddef>

namespace zv::game {

struct WeaponPresses {
  static constexpr int kWeaponSlots = 32;  // every weapon value (0 to 23) with room to grow

  std::bitset<kWeaponSlots> weaponPresses;

  void PressWeapon(int weapon) {
    if (weapon >= 0 && weapon < kWeaponSlots) weaponPresses.set(static_cast<size_t>(weapon));
  }
  bool WeaponPressed(int weapon) const {
    return weapon >= 0 && weapon < kWeaponSlots && weaponPresses.test(static_cast<size_t>(weapon));
  }
};

}  // namespace zv::game
