/*
 * Checks the weapon enum against a hand-written table of names and numbers. One parameterised test
 * runs per row and converts in both directions, and a further test makes sure the table itself has
 * no gaps or repeats. The rest cover unknown input and the defaults of a weapon entry.
 */
#include "common/weapons.h"

#include <gtest/gtest.h>

#include <set>

#include "common/weapon_data.h"

namespace zv::game {
namespace {

struct WeaponRow {
  const char* name;
  int value;
};

// The wire, the level tables and the backend all use these exact values.
constexpr WeaponRow kRows[] = {
    {"Punch", 0},         {"Kick", 1},           {"FreezePlayer", 2},  {"FreezeBall", 3},
    {"Teleport", 4},      {"SwapPlayer", 5},     {"Dash", 6},          {"Magnet", 7},
    {"RingShield", 8},    {"Vacuum", 9},         {"SpringTrap", 10},   {"GoalpostShield", 11},
    {"PlayerPortal", 12}, {"BallPortal", 13},    {"Powercharge", 14},  {"Speed", 15},
    {"Shockwave", 16},    {"BallShockwave", 17}, {"Blind", 18},        {"ReverseMagnet", 19},
    {"WallBlock", 20},    {"InvertControls", 21}, {"DoubleXP", 22},    {"DoubleDiamonds", 23},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// WeaponRow. Failures then show the weapon's name instead of raw bytes.
void PrintTo(const WeaponRow& c, std::ostream* os) { *os << c.name; }

class WeaponTableTest : public ::testing::TestWithParam<WeaponRow> {};

TEST_P(WeaponTableTest, NameAndValueConvertBothWays) {
  const WeaponRow row = GetParam();
  const auto byName = WeaponFromName(row.name);
  // Stops here on an unknown name, because the lines below dereference the optional.
  ASSERT_TRUE(byName.has_value()) << row.name;
  EXPECT_EQ(static_cast<std::int32_t>(*byName), row.value);
  EXPECT_EQ(WeaponName(static_cast<Weapons>(row.value)), row.name);
  EXPECT_EQ(WeaponFromIndex(row.value), byName);
  // Only the last two rows, DoubleXP (22) and DoubleDiamonds (23), are passive.
  EXPECT_EQ(IsPassive(*byName), row.value >= 22);
}

// The row's name becomes the test's suffix, so names must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(AllWeapons, WeaponTableTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Weapons, TableCoversEveryValueOnce) {
  std::set<int> values;
  for (const WeaponRow& row : kRows) values.insert(row.value);
  // A repeated value would shrink the set: 24 rows with one duplicate leave 23. With the largest
  // value checked too, a new weapon needs a new row.
  EXPECT_EQ(values.size(), static_cast<std::size_t>(kWeaponCount));
  EXPECT_EQ(*values.rbegin(), kWeaponCount - 1);
  static_assert(sizeof(Weapons) == 4);
}

TEST(Weapons, UnknownNamesAndValuesGiveNothing) {
  for (const char* bad : {"punch", "PUNCH", "Punch ", " Punch", "", "Freeze", "DoubleXp", "Powerharge"}) {
    EXPECT_EQ(WeaponFromName(bad), std::nullopt) << bad;
  }
  for (int bad : {-1, 24, 1000}) {
    EXPECT_EQ(WeaponFromIndex(bad), std::nullopt) << bad;
    EXPECT_EQ(WeaponName(static_cast<Weapons>(bad)), "") << bad;
    // 24 and 1000 lie above the passive values 22 and 23, so IsPassive needs an upper bound as
    // well.
    EXPECT_FALSE(IsPassive(static_cast<Weapons>(bad))) << bad;
  }
}

TEST(WeaponData, DefaultsToAFirstLevelEntry) {
  WeaponData d;
  EXPECT_EQ(d.level, kMinWeaponLevel);
  EXPECT_TRUE(d.name.empty());
  WeaponData named{std::string(WeaponName(Weapons::Magnet)), Weapons::Magnet, 2};
  EXPECT_EQ(named.name, "Magnet");
  EXPECT_NE(named, d);
}

}  // namespace
}  // namespace zv::game
