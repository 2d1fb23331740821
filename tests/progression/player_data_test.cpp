// The profile: level bands and goals, weapon levels of the selected character, the
// character list from the backend, daily mission counting and the reset at login.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/app.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progression/character_list.h"
#include "progression/notification.h"
#include "progression/player_data.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

// Removed after the app that writes into it.
struct Folder {
  // The process id keeps two test processes running at once out of each other's folder. Tests in
  // one process share the name, which works because each fixture removes the folder before the
  // next is built.
  std::string path = ::testing::TempDir() + "zv_profile_" + std::to_string(::getpid());
  ~Folder() { std::filesystem::remove_all(path); }
};

// Gives each test a fresh App with an empty preference store, a Menu scene holding one stretched
// canvas, and the app's own PlayerData. The tests change that profile directly and then call its
// methods.
class ProfileTest : public ::testing::Test {
 public:
  // Runs inside the constructor's initializer list, before app exists, so it may read only folder,
  // which is built first.
  AppOptions Options() {
    AppOptions o = test_support::QuietApp();
    o.dataDir = folder.path;
    return o;
  }
  ProfileTest() : app(Options()), scope(app), profile(app.Service<PlayerData>()) {
    // Several tests depend on a key being absent: no SelectedCharacterIndex means character 0, and
    // no DailyMissionData means nothing was counted yet.
    app.Service<PreferencesStore>().DeleteAll();
    // The completion toast needs a canvas in the loaded scene to hang under;
    // MissionProgressCountsOnlyTodaysMission checks that parentage.
    app.RegisterScene("Menu", [](Scene& s) {
      GameObject* canvas = s.CreateObject(kRootCanvasName);
      canvas->AddComponent<ui::Canvas>();
      canvas->AddComponent<ui::RectTransform>()->StretchToParent();
    });
    app.LoadSceneNow("Menu");
  }
  // Member order matters: members are built from the top down and destroyed from the bottom up, so
  // the folder exists before app gets its path and outlasts whatever app still writes on shutdown.
  Folder folder;
  App app;
  AppScope scope;
  PlayerData& profile;
};

// For a goal count, the expected level, the count at which that level began and the count at which
// the next one begins.
struct LevelCase {
  int goals, level, currentGoal, nextGoal;
};

// Levels cost 25 goals each up to level 5, then 50 up to 15, 100 up to 50, 150 up to 150, 200 up
// to 250 and 250 from there on. For 100000 goals, 60875 lie above the 39125 of level 250; that is
// 243 whole steps of 250, so level 493, begun at 39125 + 60750 = 99875.
TEST_F(ProfileTest, LevelAtEveryBandBoundary) {
  const LevelCase cases[] = {
      {0, 0, 0, 25},           {24, 0, 0, 25},           {25, 1, 25, 50},          {100, 4, 100, 125},
      {124, 4, 100, 125},      {125, 5, 125, 175},       {126, 5, 125, 175},       {175, 6, 175, 225},
      {624, 14, 575, 625},     {625, 15, 625, 725},      {626, 15, 625, 725},      {4124, 49, 4025, 4125},
      {4125, 50, 4125, 4275},  {4126, 50, 4125, 4275},   {19124, 149, 18975, 19125}, {19125, 150, 19125, 19325},
      {19126, 150, 19125, 19325}, {39124, 249, 38925, 39125}, {39125, 250, 39125, 39375}, {39126, 250, 39125, 39375},
      {39375, 251, 39375, 39625}, {100000, 493, 99875, 100125}};
  for (const LevelCase& c : cases) {
    SCOPED_TRACE("goals " + std::to_string(c.goals));
    EXPECT_EQ(profile.CalculateLevel(c.goals, false), c.level);
    profile.goals = c.goals;
    // With true the level comes from profile.goals. The 5 passed here would give level 0, so the
    // cases from 25 goals up prove that it is not used.
    EXPECT_EQ(profile.CalculateLevel(5, true), c.level) << "the own level ignores the argument";
    EXPECT_EQ(profile.GetCurrentLevelGoal(), c.currentGoal);
    EXPECT_EQ(profile.GetNextLevelGoal(), c.nextGoal);
  }
  // Below zero both directions settle at 0 instead of running the formula backwards.
  EXPECT_EQ(PlayerData::LevelGoal(-1), 0);
  EXPECT_EQ(profile.CalculateLevel(-7, false), 0);
}

// Checks LevelGoal and CalculateLevel as inverses. Level 6 starts at 175 goals, so 175 must give 6
// and 174 must give 5. Going up to 400 crosses the band changes at 5, 15, 50, 150 and 250, where
// an off-by-one would show.
TEST_F(ProfileTest, LevelGoalsAgreeWithTheLevelFormulaEverywhere) {
  // The level of a level's own goal count is that level, and one goal less is the level before.
  for (int level = 1; level <= 400; ++level) {
    const int g = PlayerData::LevelGoal(level);
    ASSERT_EQ(profile.CalculateLevel(g, false), level) << g;
    ASSERT_EQ(profile.CalculateLevel(g - 1, false), level - 1) << g - 1;
  }
}

// The order of the names is a contract: the backend sends a character as its position in this
// list, so "5-20" is Simba at level 20. Reordering the table would turn owned characters into
// others.
TEST_F(ProfileTest, CharacterNamesAndUniquePerks) {
  const char* names[] = {"Kitty", "Bonnie", "Mylo", "Teddy", "Jack", "Simba",
                         "Daisy", "Bubba", "Ogre", "Goblin", "Hallow", "BrimeStone"};
  ASSERT_EQ(profile.defaultCharactersData.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(profile.characterNames[static_cast<size_t>(i)], names[i]);
    const DefaultData& d = profile.defaultCharactersData[static_cast<size_t>(i)];
    EXPECT_EQ(d.index, i);
    // An assertion that stops the test, since the next lines index both entries.
    ASSERT_EQ(d.weaponData.size(), 2u);
    EXPECT_NE(d.weaponData[0].index, d.weaponData[1].index);
    EXPECT_EQ(d.weaponData[0].level, 1);
  }
  EXPECT_EQ(profile.defaultCharactersData[0].weaponData[0].name, "Dash");
  EXPECT_EQ(profile.defaultCharactersData[9].weaponData[1].index, Weapons::DoubleDiamonds);
}

// Slot 3 is open even at level 0 or below, slot 0 from level 1, slot 1 from level 5 and slot 2
// from level 10. In the arrays 1 is open and 0 closed.
TEST(CharacterList, SlotsByLevel) {
  struct Case {
    int level;
    std::array<int, 4> slots;
  };
  const Case cases[] = {{0, {0, 0, 0, 1}},  {-3, {0, 0, 0, 1}}, {1, {1, 0, 0, 1}},  {4, {1, 0, 0, 1}},
                        {5, {1, 1, 0, 1}},  {9, {1, 1, 0, 1}},  {10, {1, 1, 1, 1}}, {30, {1, 1, 1, 1}}};
  for (const Case& c : cases) EXPECT_EQ(SlotsForLevel(c.level), c.slots) << "level " << c.level;
}

// Position in the text decides the slot, so an empty or unreadable entry becomes -1 and still
// takes its place: "3,,7" puts 7 in slot 2, not slot 1. Missing entries are -1 too, and a fifth
// one is dropped.
TEST(CharacterList, SelectedPerkEntries) {
  struct Case {
    const char* text;
    std::array<int, 4> slots;
  };
  const Case cases[] = {{"3,,7", {3, -1, 7, -1}},      {"", {-1, -1, -1, -1}},      {"6,-1,-1,-1", {6, -1, -1, -1}},
                        {"1,2,3,4", {1, 2, 3, 4}},     {"1,2,3,4,5", {1, 2, 3, 4}}, {"x,5", {-1, 5, -1, -1}},
                        {",,,9", {-1, -1, -1, 9}}};
  for (const Case& c : cases) EXPECT_EQ(ParseSelectedPerks(c.text), c.slots) << "\"" << c.text << "\"";
}

TEST(CharacterList, PerkPairs) {
  // Each pair is perk index, dash, perk level: "13-2" is BallPortal at level 2.
  auto perks = ParsePerkList("6-1,13-2");
  ASSERT_EQ(perks.size(), 2u);
  EXPECT_EQ(perks[0], (WeaponData{"Dash", Weapons::Dash, 1}));
  EXPECT_EQ(perks[1], (WeaponData{"BallPortal", Weapons::BallPortal, 2}));
  EXPECT_TRUE(ParsePerkList("").empty());
  EXPECT_EQ(ParsePerkList("6-1,junk,99-1,13-3").size(), 2u) << "malformed pairs and unknown perks are skipped";
}

// In a row, "Zorvane" holds character index and level, while "CharacterID" is a separate number:
// the row with ID 18 and "5-20" is Simba. The list is replaced, not appended to.
TEST_F(ProfileTest, CharacterListFromTheBackendRows) {
  auto rows = ReadJsonRows(R"([{"CharacterID":"17","Zorvane":"0-4","Perks":"6-1,13-1","SelectedPerk":"6,-1,-1,-1"},
                               {"CharacterID":"18","Zorvane":"5-20","Perks":"1-2,14-1","SelectedPerk":"3,,7"},
                               {"CharacterID":"19","Zorvane":"2-30","Perks":"2-3","SelectedPerk":""}])");
  ASSERT_TRUE(rows);
  profile.characterData.push_back({});  // whatever was there before goes
  ReadCharacterList(profile, *rows);
  ASSERT_EQ(profile.characterData.size(), 3u);
  const CharacterData& kitty = profile.characterData[0];
  EXPECT_EQ(kitty.name, "Kitty");
  EXPECT_EQ(kitty.characterID, 17);
  EXPECT_EQ(kitty.level, 4);
  // The rows carry no slots; they are worked out from the level, here 4, one short of opening slot
  // 1.
  EXPECT_EQ(kitty.availableSlots, (std::array<int, 4>{1, 0, 0, 1}));
  EXPECT_EQ(kitty.selectedPerks, (std::array<int, 4>{6, -1, -1, -1}));
  EXPECT_EQ(kitty.weaponData.size(), 2u);
  const CharacterData& simba = profile.characterData[1];
  EXPECT_EQ(simba.name, "Simba");
  EXPECT_EQ(simba.selectedPerks, (std::array<int, 4>{3, -1, 7, -1}));
  EXPECT_EQ(simba.weaponData[0].level, 2);
  // Simba at 20 teaches Kick; Mylo at 30 teaches FreezePlayer and PlayerPortal.
  ASSERT_EQ(profile.teachablePerkList.size(), 3u);
  // Teachable perks follow the order of the rows, and within a character the first unique perk
  // comes before the second. Kitty at level 4 adds none.
  EXPECT_EQ(profile.teachablePerkList[0].index, Weapons::Kick);
  EXPECT_EQ(profile.teachablePerkList[1].index, Weapons::FreezePlayer);
  EXPECT_EQ(profile.teachablePerkList[2].index, Weapons::PlayerPortal);
}

TEST_F(ProfileTest, WeaponLevelOfTheSelectedCharacter) {
  auto rows = ReadJsonRows(R"([{"CharacterID":"1","Zorvane":"0-1","Perks":"6-3,13-2","SelectedPerk":""},
                               {"CharacterID":"2","Zorvane":"4-1","Perks":"0-2","SelectedPerk":""}])");
  ReadCharacterList(profile, *rows);
  EXPECT_EQ(profile.GetWeaponLevel(6), 3) << "no selection stored: character 0";
  EXPECT_EQ(profile.GetWeaponLevel(13), 2);
  EXPECT_EQ(profile.GetWeaponLevel(0), 1) << "not learned";
  // The stored 4 is a character index, not a position in characterData, which has only two entries
  // here. Jack is found as the second one, and his "0-2" gives level 2.
  app.Service<PreferencesStore>().SetInt("SelectedCharacterIndex", 4);
  EXPECT_EQ(profile.GetWeaponLevel(0), 2);
  // A perk or character that cannot be found yields level 1, not 0 or an error, so callers get a
  // usable weapon level either way.
  app.Service<PreferencesStore>().SetInt("SelectedCharacterIndex", 7);
  EXPECT_EQ(profile.GetWeaponLevel(0), 1) << "not owned";
}

TEST_F(ProfileTest, MissionProgressCountsOnlyTodaysMission) {
  auto& prefs = app.Service<PreferencesStore>();
  profile.activeMissionID = 2;
  // A reference into the profile, so the checks on m below see what MissionProgress changes.
  MissionData& m = profile.mission.missions[2];
  m.isActive = true;
  // With a goal of two, the first matching call shows plain progress and the second shows
  // completion.
  m.missionGoal.requiredAmount = 2;

  profile.MissionProgress(3);
  EXPECT_FALSE(prefs.HasKey("DailyMissionData")) << "another mission changes nothing, not even the stored progress";
  EXPECT_EQ(profile.mission.missions[3].missionGoal.currentAmount, 0);

  profile.MissionProgress(2);
  EXPECT_EQ(m.missionGoal.currentAmount, 1);
  // The default of -1 tells a missing key apart from a stored count of 0.
  EXPECT_EQ(prefs.GetInt("DailyMissionData", -1), 1);
  EXPECT_EQ(app.scene().FindObjectsOfType<ui::Text>().size(), 0u);

  // The count reaches 2 of 2: the mission turns complete and inactive, and one toast appears.
  profile.MissionProgress(2);
  EXPECT_TRUE(m.isComplete);
  EXPECT_FALSE(m.isActive);
  auto texts = app.scene().FindObjectsOfType<ui::Text>();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "Mission Completed");
  // The toast's text sits two levels below the canvas, inside an object of its own.
  EXPECT_EQ(texts[0]->gameObject().transform().parent()->gameObject().transform().parent()->gameObject().name(), "Canvas");

  profile.MissionProgress(2);
  EXPECT_EQ(m.missionGoal.currentAmount, 2) << "a complete mission stops counting";
  EXPECT_EQ(prefs.GetInt("DailyMissionData", -1), 2);

  // The extra tenth of a second steps past the expiry time instead of landing on it.
  app.Advance(kNotificationSeconds + 0.1);
  EXPECT_EQ(app.scene().FindObjectsOfType<ui::Text>().size(), 0u) << "the toast goes after 5 s";
}

// A count already beyond the goal keeps rising without completing the mission: 3 with a goal of 2
// becomes 4, and isComplete stays false.
TEST_F(ProfileTest, AMissionPastItsGoalIsNeverReached) {
  profile.activeMissionID = 1;
  MissionData& m = profile.mission.missions[1];
  m.isActive = true;
  m.missionGoal.requiredAmount = 2;
  m.missionGoal.currentAmount = 3;
  profile.MissionProgress(1);
  EXPECT_FALSE(m.isComplete);
  EXPECT_EQ(m.missionGoal.currentAmount, 4);
}

TEST_F(ProfileTest, ResetClearsTheAccountAndKeepsTheRest) {
  profile.userID = 9;
  profile.userName = "Zed";
  profile.email = "z@example.org";
  profile.referCode = "ABCDEFGH";
  // Nonzero start values make the check after the reset meaningful: a single field left alone
  // would bring the sum there to 5 instead of 0.
  profile.xp = profile.diamonds = profile.goals = profile.mvps = profile.myRank = profile.matchPlayed = 5;
  profile.activeMissionID = 4;
  profile.characterData.push_back({});
  profile.teachablePerkList.push_back({});
  profile.ResetPlayerData();
  EXPECT_EQ(profile.userID, 0);
  EXPECT_EQ(profile.userName, "");
  EXPECT_EQ(profile.email, "");
  EXPECT_EQ(profile.xp + profile.diamonds + profile.goals + profile.mvps + profile.myRank + profile.matchPlayed, 0);
  EXPECT_TRUE(profile.characterData.empty());
  EXPECT_TRUE(profile.teachablePerkList.empty());
  // What the reset leaves: the refer code, the active mission id, and the character and mission
  // tables that other code indexes into.
  EXPECT_EQ(profile.referCode, "ABCDEFGH");
  EXPECT_EQ(profile.activeMissionID, 4);
  EXPECT_EQ(profile.defaultCharactersData.size(), 12u);
  EXPECT_EQ(profile.mission.missions.size(), 20u);
}

}  // namespace
}  // namespace zv::game
