// The roster and perk-loadout rules: prices and level costs, the slots a level opens, the
// perks a level makes teachable, the perk grid, equipping, learning, the request texts,
// the share text and the perk descriptions.
#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "platform/device/device.h"
#include "progression/character_list.h"
#include "progression/player_data.h"
#include "progression/roster_rules.h"
#include "progression/screens/menu_rewards.h"
#include "progression/screens/perk_descriptions.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

// Runs the rules directly on a PlayerData, with no scene or backend. The app comes first among the
// members because scope and profile are both made from it.
class RosterRules : public ::testing::Test {
 protected:
  RosterRules() : app(test_support::QuietAppInFreshFolder()), scope(app), profile(app.Service<PlayerData>()) {}
  // Adds an owned character by raising a new one step by step, so slots open and teachable perks
  // are listed just as level-ups do it. The returned reference points into characterData, and a
  // further Own call may move the elements, so finish with it before then.
  CharacterData& Own(int index, int level) {
    CharacterData c = NewCharacter(profile, index, 100 + index);
    // A new character is already level 1, so Own(0, 10) raises nine times and Own(1, 1) not at
    // all.
    for (int l = 1; l < level; ++l) RaiseLevel(profile, c);
    profile.characterData.push_back(c);
    return profile.characterData.back();
  }
  // Keeps the list's order, so comparing the result checks the order of teaching as well as the
  // perks.
  std::vector<int> Teachable() const {
    std::vector<int> out;
    for (const WeaponData& w : profile.teachablePerkList) out.push_back(static_cast<int>(w.index));
    return out;
  }
  App app;
  AppScope scope;
  PlayerData& profile;
};

TEST_F(RosterRules, PricesAndCosts) {
  // Only characters 4 to 7 carry a price, rising by 25 from 125 to 200.
  const std::pair<int, int> prices[] = {{0, 0},   {1, 0},   {2, 0},   {3, 0},  {4, 125}, {5, 150},
                                        {6, 175}, {7, 200}, {8, 0},   {9, 0},  {10, 0},  {11, 0}};
  for (auto [character, price] : prices) EXPECT_EQ(UnlockPrice(character), price) << "character " << character;
  // The cost is looked up by the level being reached: going from 1 to 2 costs LevelUpCost(2),
  // 10500. Levels run to 30, and 0 comes back for a level outside the table, such as 31.
  const std::pair<int, int> levels[] = {{1, 10000}, {2, 10500}, {11, 18500}, {20, 34500}, {21, 37000}, {29, 59000},
                                        {30, 62000}, {31, 0},     {0, 0}};
  for (auto [level, cost] : levels) EXPECT_EQ(LevelUpCost(level), cost) << "level " << level;
  EXPECT_EQ(PerkUpgradeCost(1), 6000);
  EXPECT_EQ(PerkUpgradeCost(2), 10000);
  EXPECT_EQ(PerkUpgradeCost(3), 0);
}

struct SlotCase {
  int from;  // level before the level-up
  // The slots expected after the level-up, 1 for open and 0 for closed.
  std::array<int, kPerkSlotCount> slots;
};

// Slots 1 and 2 open on reaching levels 5 and 10, so the cases starting from 4 and 9 are the ones
// where an array changes; their neighbours show that nothing opens early or closes again.
TEST_F(RosterRules, LevelUpOpensTheSlotOfItsLevel) {
  const SlotCase cases[] = {{1, {1, 0, 0, 1}}, {3, {1, 0, 0, 1}},  {4, {1, 1, 0, 1}},  {5, {1, 1, 0, 1}},
                            {8, {1, 1, 0, 1}}, {9, {1, 1, 1, 1}},  {10, {1, 1, 1, 1}}, {29, {1, 1, 1, 1}}};
  for (const SlotCase& c : cases) {
    CharacterData character = NewCharacter(profile, 0, 1);
    EXPECT_EQ(character.availableSlots, (std::array<int, 4>{1, 0, 0, 1}));
    // Brings the character up to the starting level; the single raise after the loop is the one
    // under test.
    for (int l = 1; l < c.from; ++l) RaiseLevel(profile, character);
    RaiseLevel(profile, character);
    EXPECT_EQ(character.level, c.from + 1);
    EXPECT_EQ(character.availableSlots, c.slots) << "from level " << c.from;
    // The list read back from the backend agrees with what the level-ups opened.
    EXPECT_EQ(SlotsForLevel(character.level), c.slots) << "level " << c.from + 1;
  }
}

// The perk indexes expected in the teachable list, in the order they were added.
struct TeachCase {
  int character, level;
  std::vector<int> teachable;
};

// Reaching level 20 lists the character's first unique perk and level 30 the second. The cases at
// 19, 21 and 29 show that the levels in between add nothing.
TEST_F(RosterRules, LevelsTwentyAndThirtyTeachTheUniquePerks) {
  const TeachCase cases[] = {
      {0, 19, {}},
      {0, 20, {static_cast<int>(Weapons::Dash)}},
      {0, 21, {static_cast<int>(Weapons::Dash)}},
      {0, 29, {static_cast<int>(Weapons::Dash)}},
      {0, 30, {static_cast<int>(Weapons::Dash), static_cast<int>(Weapons::BallPortal)}},
      {9, 30, {static_cast<int>(Weapons::DoubleXP), static_cast<int>(Weapons::DoubleDiamonds)}},
  };
  for (const TeachCase& c : cases) {
    // Both lists live in the shared profile, so without clearing them the Dash taught by one case
    // would still be there in the next.
    profile.teachablePerkList.clear();
    profile.characterData.clear();
    const CharacterData& character = Own(c.character, c.level);
    EXPECT_EQ(character.level, c.level);
    EXPECT_EQ(Teachable(), c.teachable) << "character " << c.character << " at level " << c.level;
  }
  // A level reached again never lists a perk twice.
  AddTeachablesForLevel(profile, 9, 30);
  // The last case left DoubleXP and DoubleDiamonds in the list, so going through level 30 of
  // character 9 again must keep it at two.
  EXPECT_EQ(profile.teachablePerkList.size(), 2u);
}

// Each tile pairs a perk with the level to show. Learned perks come first with their own level;
// perks taught by another character and not yet learned follow with level 0.
TEST_F(RosterRules, GridShowsLearnedPerksThenTheTeachablesNotLearned) {
  // Not owned: only its two unique perks, as learned at level 1.
  EXPECT_EQ(GridTiles(profile, 7), (std::vector<PerkTile>{{static_cast<int>(Weapons::WallBlock), 1},
                                                          {static_cast<int>(Weapons::Shockwave), 1}}));
  Own(0, 30);  // teaches Dash and BallPortal, which Kitty has learned already
  CharacterData& jack = Own(4, 1);
  // FindPerk returns a pointer into jack's own list, so this write changes the owned character,
  // and the grid below shows Punch at 3.
  FindPerk(jack.weaponData, static_cast<int>(Weapons::Punch))->level = 3;
  EXPECT_EQ(GridTiles(profile, 4),
            (std::vector<PerkTile>{{static_cast<int>(Weapons::Punch), 3},
                                   {static_cast<int>(Weapons::Blind), 1},
                                   {static_cast<int>(Weapons::Dash), 0},
                                   {static_cast<int>(Weapons::BallPortal), 0}}));
  EXPECT_EQ(GridTiles(profile, 0).size(), 2u) << "a character's own teachable perks appear once";
}

// The cases run in order on the same kitty, so each expected array builds on the one before. A
// refused equip must leave the slots as they were: asking for BallPortal in slot 0 does not move
// it out of slot 2.
TEST_F(RosterRules, Equipping) {
  CharacterData& kitty = Own(0, 10);  // slots 0 to 3 open; Dash in slot 0
  const int dash = static_cast<int>(Weapons::Dash), portal = static_cast<int>(Weapons::BallPortal);
  // A new character comes with its first unique perk already equipped in slot 0.
  EXPECT_EQ(kitty.selectedPerks, (std::array<int, 4>{dash, -1, -1, -1}));
  struct Case {
    int perk, slot;
    EquipOutcome outcome;
    std::array<int, 4> after;
  };
  const Case cases[] = {
      {portal, 2, EquipOutcome::Equipped, {dash, -1, portal, -1}},
      {portal, 0, EquipOutcome::AlreadyEquipped, {dash, -1, portal, -1}},  // "Already Equipped"
      {static_cast<int>(Weapons::Punch), 1, EquipOutcome::NotLearned, {dash, -1, portal, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EquipPerk(&kitty, c.perk, c.slot), c.outcome) << c.perk << " into " << c.slot;
    EXPECT_EQ(kitty.selectedPerks, c.after);
  }
  // A different perk into a slot that holds one replaces it.
  kitty.weaponData.push_back({"Punch", Weapons::Punch, 1});
  // Punch was refused as not learned in the loop above; once it is in weaponData the same perk
  // goes in and pushes Dash out of slot 0.
  EXPECT_EQ(EquipPerk(&kitty, static_cast<int>(Weapons::Punch), 0), EquipOutcome::Equipped);
  EXPECT_EQ(kitty.selectedPerks, (std::array<int, 4>{static_cast<int>(Weapons::Punch), -1, portal, -1}));
  // Placed after the last use of kitty, because adding a character may move the one that reference
  // points to.
  CharacterData& fresh = Own(1, 1);  // slot 1 closed until level 5
  EXPECT_EQ(EquipPerk(&fresh, static_cast<int>(Weapons::Teleport), 1), EquipOutcome::SlotClosed);
  // A null character stands for one the player does not own, and is answered with an outcome
  // instead of being dereferenced.
  EXPECT_EQ(EquipPerk(nullptr, dash, 0), EquipOutcome::NotOwned);
}

TEST_F(RosterRules, LearningNeedsATeachablePerkNotLearnedAndTheDiamonds) {
  Own(0, 20);  // teaches Dash
  CharacterData& bonnie = Own(1, 1);
  const int dash = static_cast<int>(Weapons::Dash);
  // Learning costs 125 diamonds, and exactly 125 is enough while 124 is not. The last two cases
  // have 500, so a refusal there cannot come from the price.
  const std::tuple<int, int, bool> cases[] = {{dash, 125, true},
                                              {dash, 124, false},
                                              {static_cast<int>(Weapons::BallPortal), 500, false},  // not taught yet
                                              {static_cast<int>(Weapons::Speed), 500, false}};      // learned already
  for (auto [perk, diamonds, can] : cases) {
    profile.diamonds = diamonds;
    EXPECT_EQ(CanLearnPerk(profile, &bonnie, perk), can) << "perk " << perk << " with " << diamonds;
  }
  // Diamonds are still at 500 from the last case and Dash is teachable, so the missing character
  // alone causes the refusal.
  EXPECT_FALSE(CanLearnPerk(profile, nullptr, dash));
}

// The texts sent to the backend use the format the list parser reads: perks as index-level pairs,
// slots as four numbers with -1 for an empty one. A change to one side must be made to the other.
TEST_F(RosterRules, RequestTexts) {
  const CharacterData kitty = NewCharacter(profile, 0, 7);
  EXPECT_EQ(PerksText(kitty.weaponData), "6-1,13-1");
  EXPECT_EQ(SelectedPerkText(kitty.selectedPerks), "6,-1,-1,-1");
  EXPECT_EQ(kitty.characterID, 7);
  EXPECT_EQ(kitty.name, "Kitty");
  // What the backend lists reads back to the same record.
  const CharacterData back = ReadCharacter(profile, JsonRow{{{"CharacterID", "7"}, {"Zorvane", "0-1"},
                                                             {"Perks", PerksText(kitty.weaponData)},
                                                             {"SelectedPerk", SelectedPerkText(kitty.selectedPerks)}}});
  EXPECT_EQ(back.weaponData, kitty.weaponData);
  EXPECT_EQ(back.selectedPerks, kitty.selectedPerks);
  // The slots are not part of the request texts; they come back from the level 1 in "0-1".
  EXPECT_EQ(back.availableSlots, kitty.availableSlots);
}

// The flag picks the Android wording, which differs only in having no space after the first two
// full stops. The refer code has two spaces on each side and the link follows the last full stop
// directly; the literals pin that spacing.
TEST(ShareText, DesktopAndAndroid) {
  EXPECT_EQ(ShareText(false, "AB23CD45", "https://x.example/ios"),
            "Hey, check out Tormivale. A new soccer game for mobile. Register using my refer code  AB23CD45  and get a "
            "chance to unlock a character for free.https://x.example/ios");
  EXPECT_EQ(ShareText(true, "AB23CD45", "https://x.example/android"),
            "Hey, check out Tormivale.A new soccer game for mobile.Register using my refer code  AB23CD45  and get a "
            "chance to unlock a character for free.https://x.example/android");
  const std::string mail = ShareMailUrl(ShareText(false, "AB23CD45", "https://x.example/ios"));
  // Searching backwards from position 0 can only match at the start, so this tests the prefix. The
  // body must be percent-encoded, with a comma as %2C and a space as %20.
  EXPECT_EQ(mail.rfind("mailto:?subject=&body=Hey%2C%20check%20out%20Tormivale.%20A%20new", 0), 0u) << mail;
  EXPECT_TRUE(IsOpenableUrl(mail));
}

TEST(PerkDescriptions, NameTheCharacterWhoseUniquePerkItIs) {
  App app(test_support::QuietApp());
  AppScope scope(app);
  const PlayerData& profile = app.Service<PlayerData>();
  // An index outside the table, below it or just past its end, gives a placeholder text.
  EXPECT_EQ(GetDescription(-1), "Description String");
  EXPECT_EQ(GetDescription(24), "Description String");
  // "Buba" is how two of the texts spell Bubba.
  auto spelled = [](const std::string& name) { return name == "Bubba" ? std::string("Buba") : name; };
  for (const DefaultData& d : profile.defaultCharactersData) {
    for (size_t i = 0; i < d.weaponData.size(); ++i) {
      // Looks texts up by perk index, so a description stored under the wrong perk fails here by
      // naming another character.
      const std::string text = GetDescription(static_cast<int>(d.weaponData[i].index));
      // Every first unique perk is taught at 20; Simba's second one (Powercharge) also reads 20.
      const std::string expected =
          "Unique to the " + spelled(d.name) + " until level " + (i == 0 || d.index == 5 ? "20" : "30") + ", at which";
      EXPECT_NE(text.find(expected), std::string::npos) << d.name << " perk " << i << ": " << text.substr(0, 60);
      for (const char* colour : {"#38C251", "#C27338", "#A138C2"}) EXPECT_NE(text.find(colour), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zv::game
