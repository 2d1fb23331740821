#pragma once
// The rules of the roster and the perk loadout, apart from any screen: prices, level
// costs, what a level opens and teaches, which perks fill the grid, equipping and the
// texts of the character update requests.
#include <array>
#include <string>
#include <vector>

#include "progression/player_data.h"

namespace zv::game {

inline constexpr int kMaxCharacterLevel = 30;
// Experience that reaching each level costs, by the level reached (level 1 is the start).
inline constexpr std::array<float, kMaxCharacterLevel + 1> kCharacterLevelUpXP = {
    0,     10000, 10500, 11000, 11500, 12000, 13000, 14000, 15000, 16000, 17000,
    18500, 20000, 21500, 23000, 24500, 26500, 28500, 30500, 32500, 34500,
    37000, 39500, 42000, 44500, 47000, 50000, 53000, 56000, 59000, 62000};
inline constexpr int kLearnPerkDiamonds = 125;
inline constexpr int kFirstDiamondCharacter = 4;  // Jack; 4 to 7 have a diamond price
inline constexpr int kFirstSpecialCharacter = 8;  // 8 to 11 show a panel instead of a price
inline constexpr int kReferralCharacter = 9;      // Goblin
inline constexpr int kReferralsToUnlock = 3;      // friends who registered with the player's refer code
// Refusals of the backend that the roster shows to the player.
inline constexpr const char* kLevelNotPaidText = "Character level not paid for";
inline constexpr const char* kPerkNotPaidText = "Perk not paid for";
inline constexpr const char* kNotEnoughReferralsText = "Not enough referrals to unlock this character";
inline constexpr int kPerkPageCount = 3;
inline constexpr int kPerkTilesPerPage = 8;
inline constexpr int kPerkTileCount = kPerkPageCount * kPerkTilesPerPage;  // room for all 24 perks

// Diamonds the unlock request offers: 125, 150, 175, 200 for characters 4 to 7, else 0.
int UnlockPrice(int characterIndex);
bool HasDiamondPrice(int characterIndex);
// Cost of reaching `level` (0 outside 1..30).
int LevelUpCost(int level);
// Experience to raise a perk from `level`: 6000 from 1, 10000 from 2, 0 at the top.
int PerkUpgradeCost(int level);

const DefaultData* DefaultsOf(const PlayerData& profile, int characterIndex);
CharacterData* FindOwned(PlayerData& profile, int characterIndex);
const WeaponData* FindPerk(const std::vector<WeaponData>& perks, int perkIndex);
WeaponData* FindPerk(std::vector<WeaponData>& perks, int perkIndex);

// A character just unlocked: level 1, its two unique perks, slots 0 and 3 open, unique
// perk 0 equipped in slot 0.
CharacterData NewCharacter(const PlayerData& profile, int characterIndex, int characterID);
// Makes sure the unique perks that `level` teaches are in the teachable list.
void AddTeachablesForLevel(PlayerData& profile, int characterIndex, int level);
// Raises a character by one level: opens the slot of the new level and adds what it teaches.
void RaiseLevel(PlayerData& profile, CharacterData& character);

// One grid tile: the perk, and its learned level (0: not learned, background 0).
struct PerkTile {
  int perk = 0;
  int level = 0;
  friend bool operator==(const PerkTile&, const PerkTile&) = default;
};
// The grid for a character on show: learned perks, then teachables not yet learned; a
// character not owned shows only its two unique perks.
std::vector<PerkTile> GridTiles(const PlayerData& profile, int characterIndex);

enum class EquipOutcome { Equipped, NotOwned, NotLearned, AlreadyEquipped, SlotClosed };
EquipOutcome EquipPerk(CharacterData* character, int perk, int slot);
bool IsEquipped(const CharacterData& character, int perk);
// Learning a teachable perk needs an owned character, the perk in the teachable list and
// not learned, and the diamonds.
bool CanLearnPerk(const PlayerData& profile, const CharacterData* character, int perk);

// "6-1,13-2": every learned perk as index-level.
std::string PerksText(const std::vector<WeaponData>& perks);
// "6,-1,-1,-1": the four equipped slots.
std::string SelectedPerkText(const std::array<int, kPerkSlotCount>& slots);

}  // namespace zv::game
