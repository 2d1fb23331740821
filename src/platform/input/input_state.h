#pragma once
// What drives one character for one step, whoever decides it: a human through the
// keyboard and touch controls, a bot, a scripted test player or a replay.
#include <bitset>

namespace zv {

struct InputState {
  static constexpr int kWeaponSlots = 32;

  float horizontal = 0.f;  // -1 left .. 1 right
  float vertical = 0.f;    // -1 back .. 1 forward
  bool jump = false;       // "Fire1" held
  bool dodge = false;      // "Fire2" held
  // Weapon launches asked for this frame, by weapon value.
  std::bitset<kWeaponSlots> weaponPresses;

  void PressWeapon(int weapon) {
    if (weapon >= 0 && weapon < kWeaponSlots) weaponPresses.set(static_cast<size_t>(weapon));
  }
  bool WeaponPressed(int weapon) const {
    return weapon >= 0 && weapon < kWeaponSlots && weaponPresses.test(static_cast<size_t>(weapon));
  }
};

}  // namespace zv
