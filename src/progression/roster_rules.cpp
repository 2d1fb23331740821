/*
 * Applies the roster rules to a PlayerData that the caller owns; nothing is stored here. An unlock
 * goes from UnlockPrice to NewCharacter, and a level from LevelUpCost to RaiseLevel, which may
 * extend the teachable list that CanLearnPerk and GridTiles read. Learned perks can then be
 * equipped, and the text functions write the result for a request. Prices are only reported: these
 * functions never deduct diamonds or experience.
 */
#include "progression/roster_rules.h"

#include <algorithm>

#include "progression/character_list.h"

namespace zv::game {

namespace {
constexpr std::array<int, 4> kDiamondPrices = {125, 150, 175, 200};
}  // namespace

bool HasDiamondPrice(int characterIndex) {
  return characterIndex >= kFirstDiamondCharacter && characterIndex < kFirstSpecialCharacter;
}

// The range test keeps the array index within 0 to 3: character 6 reads entry 6 - 4 = 2, which is
// 175. Widening the range needs more prices.
int UnlockPrice(int characterIndex) {
  return HasDiamondPrice(characterIndex) ? kDiamondPrices[static_cast<size_t>(characterIndex - kFirstDiamondCharacter)]
                                         : 0;
}

// Takes the level to be reached, not the current one: going from 1 to 2 costs LevelUpCost(2) =
// 10500.
int LevelUpCost(int level) {
  if (level < 1 || level > kMaxCharacterLevel) return 0;
  return static_cast<int>(kCharacterLevelUpXP[static_cast<size_t>(level)]);
}

int PerkUpgradeCost(int level) { return level == 1 ? 6000 : level == 2 ? 10000 : 0; }

const DefaultData* DefaultsOf(const PlayerData& profile, int characterIndex) {
  for (const DefaultData& d : profile.defaultCharactersData) {
    if (d.index == characterIndex) return &d;
  }
  return nullptr;
}

// Points into characterData, so adding or removing a character can invalidate the result.
CharacterData* FindOwned(PlayerData& profile, int characterIndex) {
  for (CharacterData& c : profile.characterData) {
    if (c.index == characterIndex) return &c;
  }
  return nullptr;
}

const WeaponData* FindPerk(const std::vector<WeaponData>& perks, int perkIndex) {
  for (const WeaponData& w : perks) {
    if (static_cast<int>(w.index) == perkIndex) return &w;
  }
  return nullptr;
}

WeaponData* FindPerk(std::vector<WeaponData>& perks, int perkIndex) {
  // The inner cast selects the const overload; without it this function would call itself forever.
  // Removing const from the result is valid because the caller's list is not const.
  return const_cast<WeaponData*>(FindPerk(static_cast<const std::vector<WeaponData>&>(perks), perkIndex));
}

CharacterData NewCharacter(const PlayerData& profile, int characterIndex, int characterID) {
  CharacterData c;
  c.index = characterIndex;
  c.level = 1;
  c.characterID = characterID;
  if (characterIndex >= 0 && characterIndex < kCharacterCount) {
    c.name = profile.characterNames[static_cast<size_t>(characterIndex)];
  }
  c.availableSlots = {1, 0, 0, 1};
  c.selectedPerks = {-1, -1, -1, -1};
  if (const DefaultData* d = DefaultsOf(profile, characterIndex)) {
    // A copy, so later perk upgrades leave the shared defaults untouched.
    c.weaponData = d->weaponData;
    if (!d->weaponData.empty()) c.selectedPerks[0] = static_cast<int>(d->weaponData[0].index);
  }
  return c;
}

void AddTeachablesForLevel(PlayerData& profile, int characterIndex, int level) {
  const DefaultData* d = DefaultsOf(profile, characterIndex);
  if (!d) return;
  // Counts from the first perk each time, so a character that is already past both levels gets
  // both. The search below prevents duplicates when the same level is handled again.
  const size_t taught = level >= kSecondTeachableLevel ? 2 : level >= kFirstTeachableLevel ? 1 : 0;
  for (size_t i = 0; i < taught && i < d->weaponData.size(); ++i) {
    if (!FindPerk(profile.teachablePerkList, static_cast<int>(d->weaponData[i].index))) {
      profile.teachablePerkList.push_back(d->weaponData[i]);
    }
  }
}

void RaiseLevel(PlayerData& profile, CharacterData& character) {
  character.level = std::min(character.level + 1, kMaxCharacterLevel);
  const auto opened = SlotsForLevel(character.level);
  // Opened slots are merged in, so slots that are already open stay open. At the top level a
  // further call changes nothing.
  for (size_t i = 0; i < opened.size(); ++i) character.availableSlots[i] |= opened[i];
  AddTeachablesForLevel(profile, character.index, character.level);
}

std::vector<PerkTile> GridTiles(const PlayerData& profile, int characterIndex) {
  std::vector<PerkTile> tiles;
  const CharacterData* owned = profile.FindCharacter(characterIndex);
  if (!owned) {
    if (const DefaultData* d = DefaultsOf(profile, characterIndex)) {
      for (const WeaponData& w : d->weaponData) tiles.push_back({static_cast<int>(w.index), w.level});
    }
    return tiles;
  }
  for (const WeaponData& w : owned->weaponData) tiles.push_back({static_cast<int>(w.index), w.level});
  for (const WeaponData& w : profile.teachablePerkList) {
    // A perk this character has learned already has its tile with a real level, so it is not added
    // again as level 0.
    if (!FindPerk(owned->weaponData, static_cast<int>(w.index))) tiles.push_back({static_cast<int>(w.index), 0});
  }
  // Teachables come last, so they are the first to be cut when the tiles exceed the grid.
  if (tiles.size() > static_cast<size_t>(kPerkTileCount)) tiles.resize(static_cast<size_t>(kPerkTileCount));
  return tiles;
}

// Empty slots hold -1, so asking for -1 reports whether a slot is empty. EquipPerk tests for a
// learned perk first.
bool IsEquipped(const CharacterData& character, int perk) {
  return std::find(character.selectedPerks.begin(), character.selectedPerks.end(), perk) !=
         character.selectedPerks.end();
}

// The first failed test decides the outcome, and a refusal changes nothing. A perk equipped in one
// slot is refused for another, while a different perk in the chosen slot is simply replaced.
EquipOutcome EquipPerk(CharacterData* character, int perk, int slot) {
  if (!character) return EquipOutcome::NotOwned;
  if (!FindPerk(character->weaponData, perk)) return EquipOutcome::NotLearned;
  if (IsEquipped(*character, perk)) return EquipOutcome::AlreadyEquipped;
  if (slot < 0 || slot >= kPerkSlotCount || character->availableSlots[static_cast<size_t>(slot)] != 1) {
    return EquipOutcome::SlotClosed;
  }
  character->selectedPerks[static_cast<size_t>(slot)] = perk;
  return EquipOutcome::Equipped;
}

// The null test must stay first, since the later terms read the character.
bool CanLearnPerk(const PlayerData& profile, const CharacterData* character, int perk) {
  return character && FindPerk(profile.teachablePerkList, perk) && !FindPerk(character->weaponData, perk) &&
         profile.diamonds >= kLearnPerkDiamonds;
}

std::string PerksText(const std::vector<WeaponData>& perks) {
  std::string out;
  for (const WeaponData& w : perks) {
    if (!out.empty()) out += ',';
    out += std::to_string(static_cast<int>(w.index)) + "-" + std::to_string(w.level);
  }
  return out;
}

// Writes empty slots as -1 too, because a value's position in the text is its slot number.
std::string SelectedPerkText(const std::array<int, kPerkSlotCount>& slots) {
  std::string out;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(slots[i]);
  }
  return out;
}

}  // namespace zv::game
