#pragma once
// The logged-in player's profile for the whole run of the app: identity, currency,
// lifetime statistics, the owned characters with their perks, the static character
// data and the daily mission table. Reset and refilled from the backend at every login.
#include <array>
#include <string>
#include <vector>

#include "common/weapon_data.h"
#include "platform/core/app.h"
#include "platform/ui/sprite.h"
#include "progression/mission.h"

namespace zv::game {

inline constexpr int kCharacterCount = 12;
inline constexpr int kPerkSlotCount = 4;

// One owned character.
struct CharacterData {
  std::string name;
  int index = 0;
  int level = 1;
  int characterID = 0;
  std::array<int, kPerkSlotCount> availableSlots{0, 0, 0, 1};  // 1: the slot is open
  std::array<int, kPerkSlotCount> selectedPerks{-1, -1, -1, -1};
  std::vector<WeaponData> weaponData;
};

// A character's two unique perks: [0] taught from level 20, [1] from level 30.
struct DefaultData {
  std::string name;
  int index = 0;
  std::vector<WeaponData> weaponData;
};

class PlayerData : public AppService {
 public:
  explicit PlayerData(App& app);
  static PlayerData& Instance();

  // Name of the object template a notification toast is made from.
  std::string notificationTemplate = "Notification";
  Mission mission;

  int userID = 0;
  std::string userName;
  std::string referCode;
  std::string email;
  int myRank = 0;
  int xp = 0;
  int diamonds = 0;
  int matchWins = 0;
  int matchPlayed = 0;
  int goals = 0;
  int firstGoal = 0;
  int fastestGoal = 0;
  int hattrick = 0;
  int winningGoal = 0;
  int overtimeGoal = 0;
  int mvps = 0;

  std::array<std::string, kCharacterCount> characterNames;
  std::vector<CharacterData> characterData;
  std::vector<DefaultData> defaultCharactersData;
  std::vector<WeaponData> teachablePerkList;
  std::array<ui::Sprite, 4> perkBgs{};
  std::array<ui::Sprite, kWeaponCount> perkIcons{};
  int activeMissionID = 0;

  // The level for a goal count; with isMyLevel the profile's own goals are used.
  int CalculateLevel(int goalCount, bool isMyLevel) const;
  // The goal count at which level L begins.
  static int LevelGoal(int level);
  int GetCurrentLevelGoal() const { return LevelGoal(CalculateLevel(0, true)); }
  int GetNextLevelGoal() const { return LevelGoal(CalculateLevel(0, true) + 1); }
  // Level of perk `index` of the character selected for play; 1 when not learned or not owned.
  int GetWeaponLevel(int index) const;
  // One step of mission `id` when it is today's mission.
  void MissionProgress(int id);
  // The match's reset of a mission (17, on someone else's first goal) when it is today's.
  void ResetMission(int id);
  // Clears the account part before a login refills it.
  void ResetPlayerData();

  const CharacterData* FindCharacter(int index) const;

 private:
  App& app_;
};

}  // namespace zv::game
