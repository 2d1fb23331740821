#include "rooms/utilit.h"

#include <algorithm>
#include <array>

#include "platform/core/random.h"
#include "rooms/room_link.h"

namespace zv::game {

void Utilit::RaiseEvent(uint8_t eventCode, wire::Array eventContent) {
  RoomLink::RaiseEvent(eventCode, std::move(eventContent), false);
}

void Utilit::RaiseEvent(uint8_t eventCode, wire::Array eventContent, bool) {
  RoomLink::RaiseEvent(eventCode, std::move(eventContent), true);
}

namespace {
using Levels = std::array<int, 3>;
const Levels* DurationsOf(int weaponIndex) {
  static constexpr Levels kFreezeVacuum{5, 6, 7}, kRing{5, 7, 10}, kPortalBlind{10, 15, 20}, kTimed{5, 7, 9},
      kInvert{10, 12, 15};
  switch (static_cast<Weapons>(weaponIndex)) {
    case Weapons::FreezePlayer:
    case Weapons::FreezeBall:
    case Weapons::Vacuum: return &kFreezeVacuum;
    case Weapons::RingShield: return &kRing;
    case Weapons::PlayerPortal:
    case Weapons::BallPortal:
    case Weapons::Blind: return &kPortalBlind;
    case Weapons::Powercharge:
    case Weapons::Speed:
    case Weapons::ReverseMagnet: return &kTimed;
    case Weapons::InvertControls: return &kInvert;
    default: return nullptr;
  }
}
// Cooldowns by weapon value 0..21 and level 1..3; the magnet's row is not read.
constexpr std::array<Levels, kLaunchableWeaponCount> kCoolDowns{{
    {25, 20, 15}, {25, 20, 15}, {25, 26, 27}, {25, 26, 27}, {40, 35, 30}, {20, 15, 10}, {20, 15, 10}, {30, 30, 30},
    {25, 27, 30}, {40, 41, 42}, {12, 10, 8},  {45, 40, 35}, {30, 35, 40}, {30, 35, 40}, {20, 22, 24}, {25, 27, 29},
    {30, 25, 20}, {30, 25, 20}, {40, 45, 50}, {35, 37, 39}, {27, 22, 17}, {40, 42, 45},
}};
constexpr int kMagnetCoolDown = 30;
bool InLevels(int level) { return level >= kMinWeaponLevel && level <= kMaxWeaponLevel; }
}  // namespace

int Utilit::GetWeaponDuration(int weaponIndex, int weaponLevel) {
  const Levels* row = DurationsOf(weaponIndex);
  if (!row || !InLevels(weaponLevel)) return -1;
  return (*row)[static_cast<size_t>(weaponLevel - 1)];
}

int Utilit::GetWeaponCoolDown(int weaponIndex, int weaponLevel) {
  if (weaponIndex < 0 || weaponIndex >= kLaunchableWeaponCount) return 0;
  if (weaponIndex == static_cast<int>(Weapons::Magnet)) return kMagnetCoolDown;
  if (!InLevels(weaponLevel)) return 0;
  return kCoolDowns[static_cast<size_t>(weaponIndex)][static_cast<size_t>(weaponLevel - 1)];
}

WeaponData Utilit::GetRandomWeapon(std::mt19937& rng) {
  WeaponData w;
  w.index = static_cast<Weapons>(std::uniform_int_distribution<int>(0, kLaunchableWeaponCount - 1)(rng));
  w.level = std::uniform_int_distribution<int>(kMinWeaponLevel, kMaxWeaponLevel)(rng);
  return w;
}

WeaponData Utilit::GetRandomWeapon() { return GetRandomWeapon(App::Current()->Service<Random>().engine()); }

std::vector<WeaponData> Utilit::GetRandomWeapons(std::mt19937& rng) {
  const size_t n = static_cast<size_t>(std::uniform_int_distribution<int>(2, 3)(rng));
  std::vector<WeaponData> out;
  while (out.size() < n) {
    WeaponData w = GetRandomWeapon(rng);
    const bool known = std::any_of(out.begin(), out.end(), [&](const WeaponData& o) { return o.index == w.index; });
    if (!known) out.push_back(w);
  }
  return out;
}

std::vector<WeaponData> Utilit::GetRandomWeapons() { return GetRandomWeapons(App::Current()->Service<Random>().engine()); }

}  // namespace zv::game
