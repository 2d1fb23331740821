#pragma once
// Identity and match score of every character, human or bot.
#include <string>

#include "common/team.h"
#include "platform/core/component.h"

namespace zv::game {

class PlayerID : public Component {
 public:
  std::string playerName;
  int spawnIndex = 0;  // bots only; humans keep theirs in the "SpawnIndex" property
  Team team = Team::Blue;  // blue until "AssignTeamRPC" arrives
  int totalScore = 0;
  int firstGoal = 0;
  int fastestGoal = 0;
  int hatTrick = 0;
  int winningGoal = 0;
  int overTimeGoal = 0;
  int goals = 0;

  // On the controlling client only: announces team and the profile's user name.
  void SetTeam(const std::string& teamID);
  void SetTeam(const std::string& teamID, const std::string& nickName);
  void AssignTeamRPC(const std::string& teamID, const std::string& name);
  void AddScore(int score) { totalScore += score; }
  // Counts one award of the score type; other values change nothing.
  void SetScore(int scoreType);
};

}  // namespace zv::game
