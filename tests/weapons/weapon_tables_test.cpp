// The numbers that depend on a weapon's level: the level manager's fields and the two
// lookups the bots use, row by row, with the levels outside 1..3 and the random sets.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <set>

#include "rooms/utilit.h"
#include "weapons/weapon_level_manager.h"

namespace zv::game {
namespace {

// Slot level - 1 holds the value for a level, so weapon 8 at level 3 reads slot 2: duration 10,
// cooldown 30.
struct Row {
  int weapon;
  std::array<int, 3> duration;  // -1: no duration
  // Where a row has a duration, the cooldown is that duration plus a base fixed per weapon. Weapon
  // 8 has base 20 (5+20, 7+20, 10+20) and weapon 9 has base 35 (5+35, 6+35, 7+35), so a changed
  // duration in this table moves the cooldown beside it too.
  std::array<int, 3> coolDown;
};

// Every launchable weapon: its duration and cooldown at levels 1, 2, 3.
const Row kRows[] = {
    {0, {-1, -1, -1}, {25, 20, 15}},  {1, {-1, -1, -1}, {25, 20, 15}},  {2, {5, 6, 7}, {25, 26, 27}},
    {3, {5, 6, 7}, {25, 26, 27}},     {4, {-1, -1, -1}, {40, 35, 30}},  {5, {-1, -1, -1}, {20, 15, 10}},
    {6, {-1, -1, -1}, {20, 15, 10}},  {7, {-1, -1, -1}, {30, 30, 30}},  {8, {5, 7, 10}, {25, 27, 30}},
    {9, {5, 6, 7}, {40, 41, 42}},     {10, {-1, -1, -1}, {12, 10, 8}},  {11, {-1, -1, -1}, {45, 40, 35}},
    {12, {10, 15, 20}, {30, 35, 40}}, {13, {10, 15, 20}, {30, 35, 40}}, {14, {5, 7, 9}, {20, 22, 24}},
    {15, {5, 7, 9}, {25, 27, 29}},    {16, {-1, -1, -1}, {30, 25, 20}}, {17, {-1, -1, -1}, {30, 25, 20}},
    {18, {10, 15, 20}, {40, 45, 50}}, {19, {5, 7, 9}, {35, 37, 39}},    {20, {-1, -1, -1}, {27, 22, 17}},
    {21, {10, 12, 15}, {40, 42, 45}},
};

// Walks every row at the three valid levels. The checks are EXPECTs, so one wrong number doesn't
// hide the others.
TEST(WeaponTables, UtilitDurationAndCoolDownMatchEveryRow) {
  for (const Row& r : kRows) {
    for (int level = 1; level <= 3; ++level) {
      // The trace names the row and level in any failure below, which the bare numbers would not
      // reveal.
      SCOPED_TRACE("weapon " + std::to_string(r.weapon) + " level " + std::to_string(level));
      EXPECT_EQ(Utilit::GetWeaponDuration(r.weapon, level), r.duration[static_cast<size_t>(level - 1)]);
      EXPECT_EQ(Utilit::GetWeaponCoolDown(r.weapon, level), r.coolDown[static_cast<size_t>(level - 1)]);
    }
  }
}

// Pins the fallback values: -1 for a duration and 0 for a cooldown when the weapon or the level is
// not in the tables.
TEST(WeaponTables, UtilitOutsideTheTables) {
  struct Case {
    int weapon, level, duration, coolDown;
  };
  // Weapon 7 is the exception: its cooldown doesn't depend on level, so it stays 30 even at levels
  // 0 and 4. The entries {0, 1} and {8, 3} lie inside the tables and show that the ordinary
  // answers still come through next to the fallbacks.
  const Case cases[] = {
      {7, 0, -1, 30}, {7, 4, -1, 30}, {0, 0, -1, 0},  {0, 4, -1, 0},  {22, 1, -1, 0}, {23, 2, -1, 0},
      {-1, 1, -1, 0}, {24, 1, -1, 0}, {0, 1, -1, 25}, {8, 3, 10, 30}, {9, 0, -1, 0},  {21, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("weapon " + std::to_string(c.weapon) + " level " + std::to_string(c.level));
    EXPECT_EQ(Utilit::GetWeaponDuration(c.weapon, c.level), c.duration);
    EXPECT_EQ(Utilit::GetWeaponCoolDown(c.weapon, c.level), c.coolDown);
  }
}

// The manager's fields after the level rules, with every weapon at `level`.
std::map<std::string, float> Fields(int level) {
  WeaponLevelManager m;
  // The callback ignores the weapon it is asked about, so one call puts all weapons at the same
  // level.
  m.ApplyLevels([level](int) { return level; });
  // The values are copied out under their field names, so the expectations can look them up by
  // name after the manager is gone. A field added here also needs a line in the expectation table,
  // or the size check there fails.
  return {{"punchButtonCoolDown", m.punchButtonCoolDown},
          {"kickButtonCoolDown", m.kickButtonCoolDown},
          {"freezeBallDuration", m.freezeBallDuration},
          {"freezeBallButtonCoolDown", m.freezeBallButtonCoolDown},
          {"freezePlayerDuration", m.freezePlayerDuration},
          {"freezePlayerButtonCoolDown", m.freezePlayerButtonCoolDown},
          {"teleportButtonCoolDown", m.teleportButtonCoolDown},
          {"swapPlayerButtonCoolDown", m.swapPlayerButtonCoolDown},
          {"dashPlayerButtonCoolDown", m.dashPlayerButtonCoolDown},
          {"magnetForce", m.magnetForce},
          {"magnetButtonCoolDown", m.magnetButtonCoolDown},
          {"ringDuration", m.ringDuration},
          {"ringButtonCoolDown", m.ringButtonCoolDown},
          {"vacuumDuration", m.vacuumDuration},
          {"vacuumButtonCoolDown", m.vacuumButtonCoolDown},
          {"springTrapButtonCoolDown", m.springTrapButtonCoolDown},
          {"goalPostShieldDuration", m.goalPostShieldDuration},
          {"goalPostShieldButtonCoolDown", m.goalPostShieldButtonCoolDown},
          {"playerPortalDuration", m.playerPortalDuration},
          {"playerPortalButtonCoolDown", m.playerPortalButtonCoolDown},
          {"ballPortalDuration", m.ballPortalDuration},
          {"ballPortalButtonCoolDown", m.ballPortalButtonCoolDown},
          {"powerChargeDuration", m.powerChargeDuration},
          {"powerChargeButtonCoolDown", m.powerChargeButtonCoolDown},
          {"speedDuration", m.speedDuration},
          {"speedButtonCoolDown", m.speedButtonCoolDown},
          {"shockwaveDistance", m.shockwaveDistance},
          {"shockwaveButtonCoolDown", m.shockwaveButtonCoolDown},
          {"ballShockwaveDistance", m.ballShockwaveDistance},
          {"ballShockwaveButtonCoolDown", m.ballShockwaveButtonCoolDown},
          {"blindDuration", m.blindDuration},
          {"blindButtonCoolDown", m.blindButtonCoolDown},
          {"reverseMagnetDuration", m.reverseMagnetDuration},
          {"reverseMagnetButtonCoolDown", m.reverseMagnetButtonCoolDown},
          {"wallBlockDuration", m.wallBlockDuration},
          {"wallBlockButtonCoolDown", m.wallBlockButtonCoolDown},
          {"invertDuration", m.invertDuration},
          {"invertButtonCoolDown", m.invertButtonCoolDown}};
}

// Checks the manager's own fields, including forces and distances that the two Utilit lookups
// don't report.
TEST(WeaponTables, LevelManagerFieldsAtEachLevel) {
  struct Expect {
    const char* field;
    std::array<float, 3> values;
  };
  // Some rows are flat on purpose, because level has no effect on them: both shockwave distances
  // stay 25, and goalPostShieldDuration and wallBlockDuration stay 5 and 7. Weapons 11 and 20,
  // whose cooldowns match those last two, have duration -1 in kRows, so the two tables can't be
  // merged blindly.
  const Expect table[] = {
      {"punchButtonCoolDown", {25, 20, 15}},        {"kickButtonCoolDown", {25, 20, 15}},
      {"freezeBallDuration", {5, 6, 7}},            {"freezeBallButtonCoolDown", {25, 26, 27}},
      {"freezePlayerDuration", {5, 6, 7}},          {"freezePlayerButtonCoolDown", {25, 26, 27}},
      {"teleportButtonCoolDown", {40, 35, 30}},     {"swapPlayerButtonCoolDown", {20, 15, 10}},
      {"dashPlayerButtonCoolDown", {20, 15, 10}},   {"magnetForce", {2000, 2500, 3000}},
      {"magnetButtonCoolDown", {30, 30, 30}},       {"ringDuration", {5, 7, 10}},
      {"ringButtonCoolDown", {25, 27, 30}},         {"vacuumDuration", {5, 6, 7}},
      {"vacuumButtonCoolDown", {40, 41, 42}},       {"springTrapButtonCoolDown", {12, 10, 8}},
      {"goalPostShieldDuration", {5, 5, 5}},        {"goalPostShieldButtonCoolDown", {45, 40, 35}},
      {"playerPortalDuration", {10, 15, 20}},       {"playerPortalButtonCoolDown", {30, 35, 40}},
      {"ballPortalDuration", {10, 15, 20}},         {"ballPortalButtonCoolDown", {30, 35, 40}},
      {"powerChargeDuration", {5, 7, 9}},           {"powerChargeButtonCoolDown", {20, 22, 24}},
      {"speedDuration", {5, 7, 9}},                 {"speedButtonCoolDown", {25, 27, 29}},
      {"shockwaveDistance", {25, 25, 25}},          {"shockwaveButtonCoolDown", {30, 25, 20}},
      {"ballShockwaveDistance", {25, 25, 25}},      {"ballShockwaveButtonCoolDown", {30, 25, 20}},
      {"blindDuration", {10, 15, 20}},              {"blindButtonCoolDown", {40, 45, 50}},
      {"reverseMagnetDuration", {5, 7, 9}},         {"reverseMagnetButtonCoolDown", {35, 37, 39}},
      {"wallBlockDuration", {7, 7, 7}},             {"wallBlockButtonCoolDown", {27, 22, 17}},
      {"invertDuration", {10, 12, 15}},             {"invertButtonCoolDown", {40, 42, 45}},
  };
  for (int level = 1; level <= 3; ++level) {
    const auto fields = Fields(level);
    // Equal sizes, together with the lookup by name below, mean that no field of the map goes
    // unchecked as long as the table names are distinct.
    ASSERT_EQ(fields.size(), std::size(table));
    for (const Expect& e : table) {
      // at() throws on an unknown name, which fails the test instead of comparing against a
      // default 0. Exact float equality works because the expected values are whole numbers that a
      // float holds exactly.
      EXPECT_EQ(fields.at(e.field), e.values[static_cast<size_t>(level - 1)]) << e.field << " at level " << level;
    }
  }
}

// The manager and Utilit each give a cooldown for the same weapon and level. Changing a number in
// only one of them fails here, even if that one's own table was updated to match.
TEST(WeaponTables, ManagerCoolDownsAgreeWithUtilit) {
  for (int level = 1; level <= 3; ++level) {
    WeaponLevelManager m;
    m.ApplyLevels([level](int) { return level; });
    for (int w = 0; w < kLaunchableWeaponCount; ++w) {
      // The manager works in floats, so the Utilit value is cast before the two are compared.
      EXPECT_EQ(m.CoolDownOf(w), static_cast<float>(Utilit::GetWeaponCoolDown(w, level))) << "weapon " << w << " level " << level;
    }
  }
}

TEST(WeaponTables, LevelsOutsideTheRangeKeepSceneValuesButStillDeriveCoolDowns) {
  // These are the nearest levels on either side of the valid range 1..3.
  for (int level : {0, 4}) {
    WeaponLevelManager m;
    // The four presets are values that no level yields, so whichever survive ApplyLevels were left
    // alone, and whichever change were written by it.
    m.vacuumDuration = 11.f;
    m.magnetForce = 1234.f;
    m.punchButtonCoolDown = 99.f;
    m.magnetButtonCoolDown = 1.f;
    m.ApplyLevels([level](int) { return level; });
    EXPECT_EQ(m.vacuumDuration, 11.f);
    // The kept duration still feeds the sum: 11 + 35 = 46, with the same base of 35 that gives 40
    // at level 1.
    EXPECT_EQ(m.vacuumButtonCoolDown, 46.f) << "duration plus base";
    EXPECT_EQ(m.magnetForce, 1234.f);
    // The preset 1 is overwritten, since this cooldown is 30 whatever the level is.
    EXPECT_EQ(m.magnetButtonCoolDown, 30.f);
    // This cooldown comes from the level alone, with no duration to derive it from, so an unknown
    // level leaves the preset in place.
    EXPECT_EQ(m.punchButtonCoolDown, 99.f);
    EXPECT_EQ(m.wallBlockDuration, 7.f);
  }
}

TEST(WeaponTables, PerksTextGivesTheLevels) {
  // Entries are index-level pairs split by commas. Kept are 3-2, 14-1 and 22-3; skipped without
  // ending the parse are x-2 (no number), the empty entry, 99-1 (no such index) and 5- (no level).
  const auto w = WeaponProfile::ParsePerks("3-2,14-1,x-2,22-3,,99-1,5-");
  // An ASSERT, because the lines below index the three entries directly.
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].index, Weapons::FreezeBall);
  EXPECT_EQ(w[0].level, 2);
  EXPECT_EQ(w[0].name, "FreezeBall");
  EXPECT_EQ(w[1].index, Weapons::Powercharge);
  EXPECT_EQ(w[2].index, Weapons::DoubleXP);
}

TEST(WeaponTables, RandomWeaponSetsAreTwoOrThreeDistinctLaunchables) {
  // A fixed seed makes the engine produce the same sequence on each run, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  std::set<int> indices, sizes, levels;
  for (int i = 0; i < 3000; ++i) {
    const auto set = Utilit::GetRandomWeapons(rng);
    ASSERT_TRUE(set.size() == 2 || set.size() == 3) << set.size();
    sizes.insert(static_cast<int>(set.size()));
    // Starts empty for each set: an index may come back in a later set, but not twice within one.
    std::set<Weapons> seen;
    for (const WeaponData& w : set) {
      EXPECT_TRUE(seen.insert(w.index).second) << "two entries with one index";
      EXPECT_FALSE(IsPassive(w.index));
      EXPECT_TRUE(w.name.empty());
      indices.insert(static_cast<int>(w.index));
      levels.insert(w.level);
    }
  }
  EXPECT_EQ(sizes, (std::set<int>{2, 3}));
  // 3000 sets hold at least 6000 entries, ample for each index to turn up. With no negative index,
  // 22 distinct values whose largest is 21 can only be 0..21.
  EXPECT_EQ(indices.size(), 22u);
  EXPECT_EQ(*indices.rbegin(), 21);
  EXPECT_EQ(levels, (std::set<int>{1, 2, 3}));
}

// Every weapon at its own level, neighbours always at different ones, in three turns so
// that each weapon meets each level: a field that reads another weapon's level, or two
// cooldowns in each other's place, show.
TEST(WeaponTables, EachWeaponReadsItsOwnLevel) {
  const std::map<int, float WeaponLevelManager::*> durations = {
      {2, &WeaponLevelManager::freezePlayerDuration}, {3, &WeaponLevelManager::freezeBallDuration},
      {8, &WeaponLevelManager::ringDuration},         {9, &WeaponLevelManager::vacuumDuration},
      {12, &WeaponLevelManager::playerPortalDuration}, {13, &WeaponLevelManager::ballPortalDuration},
      {14, &WeaponLevelManager::powerChargeDuration}, {15, &WeaponLevelManager::speedDuration},
      {18, &WeaponLevelManager::blindDuration},       {19, &WeaponLevelManager::reverseMagnetDuration},
      {21, &WeaponLevelManager::invertDuration}};
  for (int turn = 0; turn < 3; ++turn) {
    auto levelOf = [turn](int weapon) { return 1 + (weapon + turn) % 3; };
    WeaponLevelManager m;
    m.ApplyLevels(levelOf);
    for (const Row& r : kRows) {
      const int level = levelOf(r.weapon);
      SCOPED_TRACE("weapon " + std::to_string(r.weapon) + " at level " + std::to_string(level));
      EXPECT_EQ(m.CoolDownOf(r.weapon), static_cast<float>(r.coolDown[static_cast<size_t>(level - 1)]));
      if (auto d = durations.find(r.weapon); d != durations.end()) {
        EXPECT_EQ(m.*(d->second), static_cast<float>(r.duration[static_cast<size_t>(level - 1)]));
      }
    }
    EXPECT_EQ(m.magnetForce, (std::array<float, 3>{2000, 2500, 3000})[static_cast<size_t>(levelOf(7) - 1)]);
  }
}

}  // namespace
}  // namespace zv::game
