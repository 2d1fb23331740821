#pragma once
// Match sizes: Duo, Trio and Squad fix the places of a room; Custom lets the host pick one of them.
#include <cstdint>
#include <optional>

namespace zv::game {

enum class MatchMakingType : std::int32_t { Duo = 0, Trio = 1, Squad = 2, Custom = 3 };

// 4, 6 or 8; nothing for Custom, whose count the host chooses.
constexpr std::optional<int> PlaceCount(MatchMakingType type) {
  switch (type) {
    case MatchMakingType::Duo: return 4;
    case MatchMakingType::Trio: return 6;
    case MatchMakingType::Squad: return 8;
    case MatchMakingType::Custom: break;
  }
  return std::nullopt;
}

// The counts a custom room may choose.
constexpr bool IsValidPlaceCount(int places) { return places == 4 || places == 6 || places == 8; }

}  // namespace zv::game
