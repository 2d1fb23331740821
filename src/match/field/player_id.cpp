/*
 * Keeps a character's team, name and award counts. SetTeam changes nothing directly: it sends a
 * call, and only from the client that owns the character; AssignTeamRPC is what writes the team
 * and name.
 */
#include "match/field/player_id.h"

#include "match/field/match_rules.h"
#include "platform/net/network_view.h"
#include "progression/player_data.h"
#include "rooms/room_link.h"
#include "rooms/remote_call.h"

namespace zv::game {

void PlayerID::SetTeam(const std::string& teamID) { SetTeam(teamID, PlayerData::Instance().userName); }

void PlayerID::SetTeam(const std::string& teamID, const std::string& nickName) {
  auto* view = GetComponent<NetworkView>();
  if (!view || !view->isMine()) return;
  SendCall(*view, vocab::call::AssignTeamRPC, teamID, nickName);
}

void PlayerID::AssignTeamRPC(const std::string& teamID, const std::string& name) {
  // Only the exact text "red" gives red; anything else, even an empty id, becomes blue.
  team = teamID == "red" ? Team::Red : Team::Blue;
  playerName = name;
}

void PlayerID::SetScore(int scoreType) {
  switch (scoreType) {
    case kFirstGoal: ++firstGoal; break;
    case kFastestGoal: ++fastestGoal; break;
    case kHatTrick: ++hatTrick; break;
    case kWinningGoal: ++winningGoal; break;
    case kOvertimeGoal: ++overTimeGoal; break;
    default: break;
  }
}

}  // namespace zv::game
