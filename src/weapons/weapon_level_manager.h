#pragma once
// The level-dependent numbers of the local player's selected character for one match:
// effect durations, the magnet force and each launch button's cooldown, read from the
// profile once when the match scene starts.
#include <array>
#include <functional>
#include <vector>

#include "common/weapon_data.h"

#include "platform/core/app.h"
#include "platform/core/component.h"

namespace zv::game {

// The selected character's weapon slots as the HUD needs them.
struct WeaponLoadout {
  std::array<int, 4> selectedPerks{-1, -1, -1, -1};  // a Weapons value, -1 for an empty slot
  std::array<int, 4> availableSlots{0, 0, 0, 0};      // 1 when the slot is open
  std::vector<WeaponData> weaponData;
};

// Where the weapons read the profile: the selected character's level of a weapon (1 when
// it does not carry it) and its slots, from the player's own profile. A test may set both
// readers; a player without a profile of the character (a scripted one) reads the local
// player's "Perks" property, which carries the same pairs but no open empty slot.
class WeaponProfile : public AppService {
 public:
  explicit WeaponProfile(App& app) : app_(app) {}
  std::function<int(int weaponIndex)> levelOf;
  std::function<WeaponLoadout()> loadout;
  int GetWeaponLevel(int weaponIndex) const;
  WeaponLoadout Loadout() const;
  // "3-2,14-1" into weapon records; malformed pairs are skipped.
  static std::vector<WeaponData> ParsePerks(const std::string& perks);

 private:
  App& app_;
};

class WeaponLevelManager : public Component {
 public:
  static WeaponLevelManager* instance();
  // The level values that no duration table of Utilit carries.
  static constexpr std::array<float, 3> kMagnetForces{2000.f, 2500.f, 3000.f};
  static constexpr float kWallBlockDuration = 7.f;

  // Scene values: the level-1 numbers, kept when a stored level is outside 1..3.
  float punchButtonCoolDown = 25.f;
  float kickButtonCoolDown = 25.f;
  float freezeBallDuration = 5.f;
  float freezeBallButtonCoolDown = 25.f;
  float freezePlayerDuration = 5.f;
  float freezePlayerButtonCoolDown = 25.f;
  float teleportButtonCoolDown = 40.f;
  float swapPlayerButtonCoolDown = 20.f;
  float dashPlayerButtonCoolDown = 20.f;
  float magnetForce = 2000.f;
  float magnetButtonCoolDown = 30.f;
  float ringDuration = 5.f;
  float ringButtonCoolDown = 25.f;
  float vacuumDuration = 5.f;
  float vacuumButtonCoolDown = 40.f;
  float springTrapButtonCoolDown = 12.f;
  float goalPostShieldDuration = 5.f;
  float goalPostShieldButtonCoolDown = 45.f;
  float playerPortalDuration = 10.f;
  float playerPortalButtonCoolDown = 30.f;
  float ballPortalDuration = 10.f;
  float ballPortalButtonCoolDown = 30.f;
  float powerChargeDuration = 5.f;
  float powerChargeButtonCoolDown = 20.f;
  float speedDuration = 5.f;
  float speedButtonCoolDown = 25.f;
  float shockwaveDistance = 25.f;
  float shockwaveButtonCoolDown = 30.f;
  float ballShockwaveDistance = 25.f;
  float ballShockwaveButtonCoolDown = 30.f;
  float blindDuration = 10.f;
  float blindButtonCoolDown = 40.f;
  float reverseMagnetDuration = 5.f;
  float reverseMagnetButtonCoolDown = 35.f;
  float wallBlockDuration = 7.f;
  float wallBlockButtonCoolDown = 27.f;
  float invertDuration = 10.f;
  float invertButtonCoolDown = 40.f;

  // Writes every level rule with the levels `levelOf` gives.
  void ApplyLevels(const std::function<int(int weaponIndex)>& levelOf);
  // The cooldown field of a launchable weapon; 0 for any other value.
  float CoolDownOf(int weaponIndex) const;

 protected:
  void Awake() override;
};

}  // namespace zv::game
