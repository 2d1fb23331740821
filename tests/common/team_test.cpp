/*
 * Pins the team type's byte values, its lower-case names, its colours and the swap between sides.
 * None is a real value throughout: it converts from byte 0 and has a name, but it has no colour.
 */
#include "common/team.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zv::game {
namespace {

// Turns "#FA9F20" into {250, 159, 32}: the shifts bring each byte to the bottom and the casts drop
// the bits above it. The text must not be empty, as front() and substr(1) need a character.
TeamColor ParseHex(std::string_view hex) {
  EXPECT_EQ(hex.size(), 7u);
  EXPECT_EQ(hex.front(), '#');
  const unsigned long v = std::strtoul(std::string(hex.substr(1)).c_str(), nullptr, 16);
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

TEST(Team, IsOneByteWithTheWireValues) {
  static_assert(sizeof(Team) == 1);
  EXPECT_EQ(static_cast<int>(Team::None), 0);
  EXPECT_EQ(static_cast<int>(Team::Red), 1);
  EXPECT_EQ(static_cast<int>(Team::Blue), 2);
  EXPECT_EQ(TeamFromByte(1), Team::Red);
  EXPECT_EQ(TeamFromByte(2), Team::Blue);
  // Byte 0 gives None, a team value, whereas 3 and above give an empty optional.
  EXPECT_EQ(TeamFromByte(0), Team::None);
  EXPECT_EQ(TeamFromByte(3), std::nullopt);
  EXPECT_EQ(TeamFromByte(255), std::nullopt);
}

TEST(Team, TextIsTheLowerCaseName) {
  EXPECT_EQ(TeamName(Team::Red), "red");
  EXPECT_EQ(TeamName(Team::Blue), "blue");
  EXPECT_EQ(TeamName(Team::None), "none");
  for (Team t : {Team::None, Team::Red, Team::Blue}) EXPECT_EQ(TeamFromName(TeamName(t)), t);
  // Matching is exact: case and a trailing space both count.
  for (const char* bad : {"Red", "BLUE", "", "ALL", "red "}) EXPECT_EQ(TeamFromName(bad), std::nullopt) << bad;
}

TEST(Team, ColoursMatchTheirHexForms) {
  EXPECT_EQ(ColorOf(Team::Red), (TeamColor{250, 159, 32}));
  EXPECT_EQ(ColorOf(Team::Blue), (TeamColor{40, 207, 255}));
  EXPECT_EQ(ColorHexOf(Team::Red), "#FA9F20");
  EXPECT_EQ(ColorHexOf(Team::Blue), "#28CFFF");
  for (Team t : {Team::Red, Team::Blue}) EXPECT_EQ(ParseHex(ColorHexOf(t)), ColorOf(t));
  EXPECT_EQ(ColorOf(Team::None), std::nullopt);
  EXPECT_EQ(ColorHexOf(Team::None), "");
}

TEST(Team, OtherTeamSwapsSidesAndKeepsNone) {
  EXPECT_EQ(OtherTeam(Team::Red), Team::Blue);
  EXPECT_EQ(OtherTeam(Team::Blue), Team::Red);
  EXPECT_EQ(OtherTeam(Team::None), Team::None);
}

}  // namespace
}  // namespace zv::game
