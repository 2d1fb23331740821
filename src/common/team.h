#pragma once
// The side of a player or bot: one byte on the wire, lower-case names as text.
#include <cstdint>
#include <optional>
#include <string_view>

namespace zv::game {

enum class Team : std::uint8_t { None = 0, Red = 1, Blue = 2 };

struct TeamColor {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const TeamColor&, const TeamColor&) = default;
};

inline constexpr TeamColor kRedTeamColor{250, 159, 32};
inline constexpr TeamColor kBlueTeamColor{40, 207, 255};

// "none", "red", "blue".
std::string_view TeamName(Team team);
std::optional<Team> TeamFromName(std::string_view name);
// Nothing for bytes other than 0, 1 and 2.
std::optional<Team> TeamFromByte(std::uint8_t value);

// Nothing for Team::None, which keeps whatever colour it is drawn with.
std::optional<TeamColor> ColorOf(Team team);
// "#FA9F20" for red, "#28CFFF" for blue, empty for none (rich-text colour tags).
std::string_view ColorHexOf(Team team);

// Red and blue swap; no team stays none.
Team OtherTeam(Team team);

}  // namespace zv::game
