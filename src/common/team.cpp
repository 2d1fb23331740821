/*
 * Converts a team to and from its name and byte, and looks up its colours and its opponent. Input
 * that matches no team gives nullopt, not Team::None, so callers can tell bad data from a player
 * without a side.
 */
#include "common/team.h"

namespace zv::game {

std::string_view TeamName(Team team) {
  switch (team) {
    case Team::None: return "none";
    case Team::Red: return "red";
    case Team::Blue: return "blue";
  }
  return {};
}

std::optional<Team> TeamFromName(std::string_view name) {
  for (Team t : {Team::None, Team::Red, Team::Blue}) {
    if (TeamName(t) == name) return t;
  }
  return std::nullopt;
}

std::optional<Team> TeamFromByte(std::uint8_t value) {
  // Blue is the highest value, so 2 passes and 3 gives nothing; a team added after Blue must move
  // this bound.
  if (value > static_cast<std::uint8_t>(Team::Blue)) return std::nullopt;
  return static_cast<Team>(value);
}

std::optional<TeamColor> ColorOf(Team team) {
  switch (team) {
    case Team::Red: return kRedTeamColor;
    case Team::Blue: return kBlueTeamColor;
    case Team::None: break;
  }
  return std::nullopt;
}

std::string_view ColorHexOf(Team team) {
  switch (team) {
    case Team::Red: return "#FA9F20";
    case Team::Blue: return "#28CFFF";
    case Team::None: break;
  }
  return {};
}

Team OtherTeam(Team team) {
  switch (team) {
    case Team::Red: return Team::Blue;
    case Team::Blue: return Team::Red;
    case Team::None: break;
  }
  return Team::None;
}

}  // namespace zv::game
