#pragma once
// The logged-in player's profile for the whole run of the app. The match reads the user
// name and reports daily-mission progress here; the full profile (levels, characters,
// missions) grows with the progression screens.
#include <string>
#include <vector>

#include "platform/core/app.h"

namespace zv::game {

class PlayerData : public AppService {
 public:
  explicit PlayerData(App&) {}
  static PlayerData& Instance();

  std::string username;
  int userID = 0;
  int xp = 0;
  int diamonds = 0;
  int selectedCharacterIndex = 0;
  // Id of the active daily mission and its progress (-1: none).
  int dailyMissionId = -1;
  int dailyMissionAmount = 0;

  // Advances the daily mission `id` when it is the active one; every call is recorded
  // so the match can be checked without the missions screen.
  void MissionProgress(int id);
  // The reset of a mission's progress that the award handling asks for.
  void ResetMission(int id);
  const std::vector<int>& missionCalls() const { return missionCalls_; }

 private:
  std::vector<int> missionCalls_;
};

}  // namespace zv::game
