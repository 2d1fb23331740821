#pragma once
// The daily mission table: one record per mission id, with its goal.
#include <string>
#include <vector>

namespace zv::game {

struct MissionGoal {
  int requiredAmount = 1;
  int currentAmount = 0;
  // Equality, not "at least": a goal passed after its amount was lowered is never reached.
  bool IsReached() const { return currentAmount == requiredAmount; }
  void ProceedToGoal() { ++currentAmount; }
};

struct MissionData {
  bool isActive = false;
  bool isComplete = false;
  int missionID = 0;
  std::string title;
  std::string description;
  int xpAmount = 0;
  int diamondAmount = 0;
  MissionGoal missionGoal;
};

struct Mission {
  std::vector<MissionData> missions;  // element i has missionID i
};

// The shipped table: ids 0 to 19, the ones the game events count.
Mission DefaultMissionTable();

}  // namespace zv::game
