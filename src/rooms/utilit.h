#pragma once
// Room event codes, the one way the game raises events, and the draws that make a bot.
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/weapon_data.h"
#include "platform/net/wire/value.h"
#include "rooms/room_vocabulary.h"

namespace zv::game {

struct Utilit {
  static constexpr uint8_t lobbyMessage = vocab::event::lobbyMessage;
  static constexpr uint8_t addPlayerScore = vocab::event::addPlayerScore;
  static constexpr uint8_t startGame = vocab::event::startGame;
  static constexpr uint8_t addAI = vocab::event::addAI;
  static constexpr uint8_t inGameMessage = vocab::event::inGameMessage;

  // To every client of the room, the sender included, reliably, not cached.
  static void RaiseEvent(uint8_t eventCode, wire::Array eventContent);
  // The same, added to the room's cache for later joiners; `isCache` itself is ignored.
  static void RaiseEvent(uint8_t eventCode, wire::Array eventContent, bool isCache);

  // Seconds an effect lasts at a level 1..3; -1 for weapons without one and other levels.
  static int GetWeaponDuration(int weaponIndex, int weaponLevel);
  // Seconds before a weapon may fire again; 0 outside 0..21 and for levels other than
  // 1..3, except the magnet's 30 at any level.
  static int GetWeaponCoolDown(int weaponIndex, int weaponLevel);
  // A launchable weapon (never a passive perk) at level 1..3, without a name.
  static WeaponData GetRandomWeapon();
  static WeaponData GetRandomWeapon(std::mt19937& rng);
  // Two or three weapons with distinct indices, in the order drawn.
  static std::vector<WeaponData> GetRandomWeapons();
  static std::vector<WeaponData> GetRandomWeapons(std::mt19937& rng);
  // The bots' display names, drawn uniformly.
  static const std::array<const char*, 78> aiNames;
  // Values by priority p; p outside 0 to 9 gives 0. Draws come from the app's GameRandom.
  static int GetRandomPlayerRank(int p);
  static int GetRandomCharacterLevel(int p);
  static int GetRandomCharacter(int p);
  // Draws a bot whose name is none of `taken` and raises its cached `addAI`; its name.
  static std::string RaiseAddAI(const std::vector<std::string>& taken);

  // The notification toast: `message` under the root canvas "Canvas" for 5 seconds.
  static void Notification(const std::string& message = "Mission Completed");
};

}  // namespace zv::game
