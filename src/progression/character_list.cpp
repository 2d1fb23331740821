/*
 * Parses the backend's compact text fields into character records. ReadCharacterList replaces the
 * profile's characters and calls ReadCharacter for each row, which splits the lists on commas and
 * the pairs on a dash. Unreadable values fall back to defaults or are skipped, so one bad field
 * does not reject its row.
 */
#include "progression/character_list.h"

#include <optional>
#include <string>

#include "account/web_services.h"

namespace zv::game {

namespace {

// Rejects values outside 32 bits instead of letting the cast change them.
std::optional<int> ReadInt(std::string_view s) {
  auto v = WebServices::ParseInt(s);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

// Passes on empty parts too: "3,,7" gives three parts and an empty text gives one. Callers rely on
// this to keep positions.
template <class F>
void ForEachPart(std::string_view text, char sep, F&& f) {
  size_t start = 0;
  for (;;) {
    size_t p = text.find(sep, start);
    f(text.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) return;
    start = p + 1;
  }
}

std::optional<std::pair<int, int>> ReadPair(std::string_view text) {
  // A leading minus belongs to the first number, so the search skips it: "-1-2" reads as -1 and 2.
  size_t dash = text.find('-', text.empty() || text.front() != '-' ? 0 : 1);
  if (dash == std::string_view::npos) return std::nullopt;
  auto a = ReadInt(text.substr(0, dash)), b = ReadInt(text.substr(dash + 1));
  if (!a || !b) return std::nullopt;
  return std::pair{*a, *b};
}

void AddTeachable(PlayerData& profile, const WeaponData& perk) { profile.teachablePerkList.push_back(perk); }

}  // namespace

// Level 7 gives {1, 1, 0, 1}; level 0 or below leaves only the last slot open.
std::array<int, kPerkSlotCount> SlotsForLevel(int level) {
  std::array<int, kPerkSlotCount> slots{0, 0, 0, 1};
  for (size_t i = 0; i < kSlotOpeningLevels.size(); ++i) {
    if (level > 0 && level >= kSlotOpeningLevels[i]) slots[i] = 1;
  }
  return slots;
}

std::array<int, kPerkSlotCount> ParseSelectedPerks(std::string_view text) {
  std::array<int, kPerkSlotCount> slots{-1, -1, -1, -1};
  size_t i = 0;
  ForEachPart(text, ',', [&](std::string_view part) {
    if (i < slots.size()) {
      if (auto v = ReadInt(part)) slots[i] = *v;
    }
    // Advances for unreadable entries too, so later perks keep their slots; entries past the
    // fourth are ignored.
    ++i;
  });
  return slots;
}

std::vector<WeaponData> ParsePerkList(std::string_view text) {
  std::vector<WeaponData> out;
  if (text.empty()) return out;
  ForEachPart(text, ',', [&](std::string_view part) {
    auto pair = ReadPair(part);
    if (!pair) return;
    // Pairs whose first number is no known weapon are dropped.
    auto weapon = WeaponFromIndex(pair->first);
    if (!weapon) return;
    out.push_back({std::string(WeaponName(*weapon)), *weapon, pair->second});
  });
  return out;
}

CharacterData ReadCharacter(PlayerData& profile, const JsonRow& row) {
  CharacterData c;
  c.characterID = ReadInt(row.Get("CharacterID")).value_or(0);
  // Index and level come first because the name, the open slots and the teachable perks below
  // depend on them.
  if (auto zorvane = ReadPair(row.Get("Zorvane"))) {
    c.index = zorvane->first;
    c.level = zorvane->second;
  }
  if (c.index >= 0 && c.index < kCharacterCount) c.name = profile.characterNames[static_cast<size_t>(c.index)];
  c.availableSlots = SlotsForLevel(c.level);
  // Bounds are checked against the defaults actually loaded. Level 20 adds the first default perk,
  // level 30 both.
  if (c.index >= 0 && c.index < static_cast<int>(profile.defaultCharactersData.size())) {
    const auto& defaults = profile.defaultCharactersData[static_cast<size_t>(c.index)].weaponData;
    if (c.level >= kFirstTeachableLevel && !defaults.empty()) AddTeachable(profile, defaults[0]);
    if (c.level >= kSecondTeachableLevel && defaults.size() > 1) AddTeachable(profile, defaults[1]);
  }
  c.weaponData = ParsePerkList(row.Get("Perks"));
  c.selectedPerks = ParseSelectedPerks(row.Get("SelectedPerk"));
  return c;
}

void ReadCharacterList(PlayerData& profile, const std::vector<JsonRow>& rows) {
  profile.characterData = {};
  for (const JsonRow& row : rows) profile.characterData.push_back(ReadCharacter(profile, row));
}

}  // namespace zv::game
