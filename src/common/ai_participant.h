#pragma once
// What every client of a room keeps for each bot. The room's list is ordered, and a bot's position
// in it is the bot's identity for the whole match.
#include <string>
#include <vector>

#include "common/team.h"
#include "common/weapon_data.h"

namespace zv::game {

struct AIParticipant {
  std::string nickName;
  int aiRank = 0;
  int characterLevel = 0;
  bool isReady = false;  // part of the record; nothing reads or writes it
  std::vector<WeaponData> weaponData;
  int characterIndex = 0;
  Team team = Team::None;  // decided by each client when the bot joins
  int spawnIndex = 0;      // set on the master client only, when the match starts

  friend bool operator==(const AIParticipant&, const AIParticipant&) = default;
};

}  // namespace zv::game
