#include "weapons/weapon_level_manager.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "common/weapons.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/store/preferences_store.h"
#include "progression/player_data.h"
#include "rooms/room_link.h"

namespace zv::game {

namespace {
using Row = std::array<float, 3>;
// Writes row[L-1] when L is a level, else leaves the field as it is.
void Level(float& field, int level, const Row& row) {
  if (level >= 1 && level <= 3) field = row[static_cast<size_t>(level - 1)];
}
}  // namespace

// For 3-2,14-1 the first pass cuts 3-2 into index 3 and level 2, the second cuts 14-1, and start
// then lands past the end. Order and duplicates are kept, and the level is not range-checked here.
std::vector<WeaponData> WeaponProfile::ParsePerks(const std::string& perks) {
  std::vector<WeaponData> out;
  size_t start = 0;
  while (start <= perks.size()) {
    const size_t end = std::min(perks.find(',', start), perks.size());
    const std::string pair = perks.substr(start, end - start);
    const size_t dash = pair.find('-');
    if (dash != std::string::npos && dash > 0) {
      try {
        size_t used = 0;
        const int index = std::stoi(pair.substr(0, dash), &used);
        // Must be read before the second stoi overwrites used. Text such as 3x-2 fails here,
        // because stoi stops after one character while the dash is at 2.
        const bool indexOk = used == dash;
        const std::string levelText = pair.substr(dash + 1);
        const int level = std::stoi(levelText, &used);
        if (indexOk && used == levelText.size()) {
          if (auto w = WeaponFromIndex(index)) out.push_back({std::string(WeaponName(*w)), *w, level});
        }
      } catch (const std::exception&) {
        // not a pair of numbers: skipped
      }
    }
    start = end + 1;
  }
  return out;
}

// Without a reader set, the perks are parsed again on each call, and the first record wins if a
// weapon is listed twice.
int WeaponProfile::GetWeaponLevel(int weaponIndex) const {
  if (levelOf) return levelOf(weaponIndex);
  for (const WeaponData& w : Loadout().weaponData) {
    if (static_cast<int>(w.index) == weaponIndex) return w.level;
  }
  return 1;
}

WeaponLoadout WeaponProfile::Loadout() const {
  if (loadout) return loadout();
  WeaponLoadout l;
  const int selected = app_.Service<PreferencesStore>().GetInt("SelectedCharacterIndex", 0);
  if (const CharacterData* c = app_.Service<PlayerData>().FindCharacter(selected)) {
    l.selectedPerks = c->selectedPerks;
    l.availableSlots = c->availableSlots;
    l.weaponData = c->weaponData;
    return l;
  }
  if (!RoomLink::InRoom()) return l;
  l.weaponData = ParsePerks(RoomLink::Player(RoomLink::LocalActor(), vocab::player::Perks));
  for (size_t i = 0; i < l.weaponData.size() && i < l.selectedPerks.size(); ++i) {
    l.selectedPerks[i] = static_cast<int>(l.weaponData[i].index);
    l.availableSlots[i] = 1;
  }
  return l;
}

WeaponLevelManager* WeaponLevelManager::instance() { return SceneInstance<WeaponLevelManager>(); }

void WeaponLevelManager::Awake() {
  WeaponLevelManager* live = instance();
  // A second manager removes its whole game object and returns before computing levels; one
  // already destroyed does not count as live.
  if (live && live != this && !live->destroyed()) {
    scene().Destroy(&gameObject());
    return;
  }
  ApplyLevels([this](int i) { return app().Service<WeaponProfile>().GetWeaponLevel(i); });
}

void WeaponLevelManager::ApplyLevels(const std::function<int(int)>& levelOf) {
  auto L = [&](Weapons w) { return levelOf(static_cast<int>(w)); };
  Level(punchButtonCoolDown, L(Weapons::Punch), {25, 20, 15});
  Level(kickButtonCoolDown, L(Weapons::Kick), {25, 20, 15});
  Level(freezeBallDuration, L(Weapons::FreezeBall), {5, 6, 7});
  freezeBallButtonCoolDown = freezeBallDuration + 20;
  Level(freezePlayerDuration, L(Weapons::FreezePlayer), {5, 6, 7});
  freezePlayerButtonCoolDown = freezePlayerDuration + 20;
  Level(teleportButtonCoolDown, L(Weapons::Teleport), {40, 35, 30});
  Level(swapPlayerButtonCoolDown, L(Weapons::SwapPlayer), {20, 15, 10});
  Level(dashPlayerButtonCoolDown, L(Weapons::Dash), {20, 15, 10});
  Level(magnetForce, L(Weapons::Magnet), kMagnetForces);
  magnetButtonCoolDown = 30;
  Level(ringDuration, L(Weapons::RingShield), {5, 7, 10});
  ringButtonCoolDown = ringDuration + 20;
  Level(vacuumDuration, L(Weapons::Vacuum), {5, 6, 7});
  vacuumButtonCoolDown = vacuumDuration + 35;
  Level(springTrapButtonCoolDown, L(Weapons::SpringTrap), {12, 10, 8});
  Level(goalPostShieldButtonCoolDown, L(Weapons::GoalpostShield), {45, 40, 35});
  goalPostShieldDuration = 5;
  Level(playerPortalDuration, L(Weapons::PlayerPortal), {10, 15, 20});
  playerPortalButtonCoolDown = playerPortalDuration + 20;
  Level(ballPortalDuration, L(Weapons::BallPortal), {10, 15, 20});
  ballPortalButtonCoolDown = ballPortalDuration + 20;
  Level(powerChargeDuration, L(Weapons::Powercharge), {5, 7, 9});
  powerChargeButtonCoolDown = powerChargeDuration + 15;
  Level(speedDuration, L(Weapons::Speed), {5, 7, 9});
  speedButtonCoolDown = speedDuration + 20;
  Level(shockwaveButtonCoolDown, L(Weapons::Shockwave), {30, 25, 20});
  shockwaveDistance = 25;
  Level(ballShockwaveButtonCoolDown, L(Weapons::BallShockwave), {30, 25, 20});
  ballShockwaveDistance = 25;
  Level(blindDuration, L(Weapons::Blind), {10, 15, 20});
  blindButtonCoolDown = blindDuration + 30;
  Level(reverseMagnetDuration, L(Weapons::ReverseMagnet), {5, 7, 9});
  reverseMagnetButtonCoolDown = reverseMagnetDuration + 30;
  Level(wallBlockButtonCoolDown, L(Weapons::WallBlock), {27, 22, 17});
  wallBlockDuration = kWallBlockDuration;
  Level(invertDuration, L(Weapons::InvertControls), {10, 12, 15});
  invertButtonCoolDown = invertDuration + 30;
}

// The list must follow the order of the Weapons values, where freeze player comes before freeze
// ball, unlike the order in ApplyLevels. A swapped pair would still compile and give two buttons
// each other's cooldown.
float WeaponLevelManager::CoolDownOf(int weaponIndex) const {
  const std::array<float, kLaunchableWeaponCount> all{
      punchButtonCoolDown,        kickButtonCoolDown,       freezePlayerButtonCoolDown,  freezeBallButtonCoolDown,
      teleportButtonCoolDown,     swapPlayerButtonCoolDown, dashPlayerButtonCoolDown,    magnetButtonCoolDown,
      ringButtonCoolDown,         vacuumButtonCoolDown,     springTrapButtonCoolDown,    goalPostShieldButtonCoolDown,
      playerPortalButtonCoolDown, ballPortalButtonCoolDown, powerChargeButtonCoolDown,   speedButtonCoolDown,
      shockwaveButtonCoolDown,    ballShockwaveButtonCoolDown, blindButtonCoolDown,      reverseMagnetButtonCoolDown,
      wallBlockButtonCoolDown,    invertButtonCoolDown};
  if (weaponIndex < 0 || weaponIndex >= kLaunchableWeaponCount) return 0.f;
  return all[static_cast<size_t>(weaponIndex)];
}

}  // namespace zv::game
