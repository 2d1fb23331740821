#pragma once
// The backend's character list as the profile keeps it: one record per owned character,
// with its open perk slots, learned perks and equipped perks.
#include <array>
#include <string_view>
#include <vector>

#include "platform/http/json_rows.h"
#include "progression/player_data.h"

namespace zv::game {

// Character level at which each of the first three perk slots opens; slot 3 is always open.
inline constexpr std::array<int, 3> kSlotOpeningLevels = {1, 5, 10};
// Levels from which a character's first and second unique perks may be taught.
inline constexpr int kFirstTeachableLevel = 20;
inline constexpr int kSecondTeachableLevel = 30;

std::array<int, kPerkSlotCount> SlotsForLevel(int level);
// "3,,7" -> 3, -1, 7, -1: each entry that reads as an integer fills its slot.
std::array<int, kPerkSlotCount> ParseSelectedPerks(std::string_view text);
// "6-1,13-2" -> Dash level 1, BallPortal level 2; malformed pairs are skipped.
std::vector<WeaponData> ParsePerkList(std::string_view text);
// One record from a "CharacterDetails.php" row; also adds its teachable perks to the profile.
CharacterData ReadCharacter(PlayerData& profile, const JsonRow& row);
// Clears the profile's characters and rebuilds them in the rows' order.
void ReadCharacterList(PlayerData& profile, const std::vector<JsonRow>& rows);

}  // namespace zv::game
