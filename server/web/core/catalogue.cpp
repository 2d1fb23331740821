#include "web/core/catalogue.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <string_view>
#include <vector>

namespace zv::web {
namespace {

std::optional<int> ParseInt(std::string_view s) {
  int v = 0;
  if (s.empty()) return std::nullopt;
  // The whole text must be a number that fits an int: "5x", " 5" and "+5" are refused, "-1" is
  // accepted.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    // Empty text gives one empty part, so ValidPerkList refuses it while ValidSelectedPerks
    // accepts it.
    out.push_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) return out;
    start = p + 1;
  }
}

}  // namespace

int LevelUpCost(int from, int to) {
  int cost = 0;
  // From 1 to 3 adds levels 2 and 3: 10500 + 11000 = 21500. The clamps keep the index inside the
  // table.
  for (int level = std::max(from, 0) + 1; level <= std::min(to, kMaxCharacterLevel); ++level) cost += kLevelUpXP[level];
  return cost;
}

int PerkUpgradeCost(int from, int to) {
  static constexpr std::array<int, kMaxPerkLevel + 1> kToLevel = {0, 0, 6000, 10000};
  int cost = 0;
  for (int level = std::max(from, 1) + 1; level <= std::min(to, kMaxPerkLevel); ++level) cost += kToLevel[level];
  return cost;
}

namespace {
// Level by perk index, 0 for a perk not in the list.
std::array<int, kPerkCount> PerkLevels(const std::string& list) {
  std::array<int, kPerkCount> levels{};
  for (auto part : Split(list, ',')) {
    auto il = ParseIndexLevel(std::string(part));
    if (il && il->index >= 0 && il->index < kPerkCount) levels[static_cast<size_t>(il->index)] = il->level;
  }
  return levels;
}
}  // namespace

PerkChange PerkChangeCost(const std::string& stored, const std::string& wanted,
                          const std::array<bool, kPerkCount>& teachable) {
  const auto before = PerkLevels(stored), after = PerkLevels(wanted);
  PerkChange change;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == 0) continue;
    int from = before[i];
    if (from == 0) {
      if (!teachable[i]) change.allowed = false;
      change.diamonds += kLearnPerkDiamonds;
      from = 1;
    }
    change.xp += PerkUpgradeCost(from, after[i]);
  }
  return change;
}

std::array<bool, kPerkCount> TeachablePerks(const std::vector<IndexLevel>& characters) {
  std::array<bool, kPerkCount> teachable{};
  for (const IndexLevel& c : characters) {
    if (c.index < 0 || c.index >= kCharacterCount) continue;
    const auto& perks = kCharacters[static_cast<size_t>(c.index)].uniquePerks;
    if (c.level >= kFirstTeachLevel) teachable[static_cast<size_t>(perks[0])] = true;
    if (c.level >= kMaxCharacterLevel) teachable[static_cast<size_t>(perks[1])] = true;
  }
  return teachable;
}

bool IsMissionReward(std::int64_t xp, std::int64_t diamonds) {
  return std::any_of(kMissionRewards.begin(), kMissionRewards.end(),
                     [&](const Reward& r) { return r.xp == xp && r.diamonds == diamonds; });
}

std::string StarterPerks(int c) {
  const auto& p = kCharacters.at(c).uniquePerks;
  return std::to_string(p[0]) + "-1," + std::to_string(p[1]) + "-1";
}

std::string StarterSelectedPerks(int c) {
  return std::to_string(kCharacters.at(c).uniquePerks[0]) + ",-1,-1,-1";
}

std::optional<IndexLevel> ParseIndexLevel(const std::string& text) {
  // The first dash separates, so an index cannot be negative, but "3--1" parses with level -1 and
  // callers must check the range.
  size_t dash = text.find('-');
  if (dash == std::string::npos) return std::nullopt;
  auto index = ParseInt(std::string_view(text).substr(0, dash));
  auto level = ParseInt(std::string_view(text).substr(dash + 1));
  if (!index || !level) return std::nullopt;
  return IndexLevel{*index, *level};
}

bool ValidPerkList(const std::string& text) {
  std::bitset<kPerkCount> seen;
  for (auto part : Split(text, ',')) {
    auto il = ParseIndexLevel(std::string(part));
    // The range test must precede seen.test, which throws on an index past the end.
    if (!il || il->index < 0 || il->index >= kPerkCount || il->level < 1 || il->level > kMaxPerkLevel) return false;
    if (seen.test(il->index)) return false;
    seen.set(il->index);
  }
  return true;
}

bool ValidSelectedPerks(const std::string& text) {
  auto parts = Split(text, ',');
  if (parts.size() > static_cast<size_t>(kPerkSlots)) return false;
  for (auto part : parts) {
    if (part.empty()) continue;
    auto v = ParseInt(part);
    if (!v || *v < -1 || *v >= kPerkCount) return false;
  }
  return true;
}

}  // namespace zv::web
