/*
 * Fills the profile's static tables once and answers questions about the account data that a login
 * puts beside them. Levels are not stored for the player but derived from the goal count, with
 * CalculateLevel and LevelGoal as inverse views of the same bands. Perk levels come from the
 * character chosen in the preferences. Mission steps change the table in memory and write the
 * count to the preferences.
 */
#include "progression/player_data.h"

#include "platform/store/preferences_store.h"
#include "progression/notification.h"

namespace zv::game {

namespace {

constexpr std::array<const char*, kCharacterCount> kCharacterNames = {
    "Kitty", "Bonnie", "Mylo", "Teddy", "Jack", "Simba", "Daisy", "Bubba", "Ogre", "Goblin", "Hallow", "BrimeStone"};

// Each character's two unique perks (the backend's starter perks are the same pairs).
constexpr std::array<std::array<Weapons, 2>, kCharacterCount> kUniquePerks = {{
    {Weapons::Dash, Weapons::BallPortal},
    {Weapons::Speed, Weapons::Teleport},
    {Weapons::FreezePlayer, Weapons::PlayerPortal},
    {Weapons::FreezeBall, Weapons::Magnet},
    {Weapons::Punch, Weapons::Blind},
    {Weapons::Kick, Weapons::Powercharge},
    {Weapons::SwapPlayer, Weapons::SpringTrap},
    {Weapons::WallBlock, Weapons::Shockwave},
    {Weapons::ReverseMagnet, Weapons::BallShockwave},
    {Weapons::DoubleXP, Weapons::DoubleDiamonds},
    {Weapons::InvertControls, Weapons::Vacuum},
    {Weapons::RingShield, Weapons::GoalpostShield},
}};

// A stretch of levels that each cost the same number of goals.
struct Band {
  int firstLevel;
  int goalsPerLevel;
  int firstGoal;  // goal count at which the band's first level begins
};
// Each firstGoal follows from the band before: 125 + (15 - 5) * 50 = 625. LevelGoal holds the same
// steps as formulas, so change both together.
constexpr Band kBands[] = {{0, 25, 0}, {5, 50, 125}, {15, 100, 625}, {50, 150, 4125}, {150, 200, 19125}, {250, 250, 39125}};

}  // namespace

PlayerData::PlayerData(App& app) : mission(DefaultMissionTable()), app_(app) {
  for (int i = 0; i < kCharacterCount; ++i) {
    const auto idx = static_cast<size_t>(i);
    characterNames[idx] = kCharacterNames[idx];
    DefaultData d;
    d.name = kCharacterNames[idx];
    d.index = i;
    for (Weapons w : kUniquePerks[idx]) d.weaponData.push_back({std::string(WeaponName(w)), w, kMinWeaponLevel});
    defaultCharactersData.push_back(std::move(d));
  }
  for (size_t i = 0; i < perkBgs.size(); ++i) perkBgs[i] = {"perkbg/" + std::to_string(i), {128.f, 128.f}};
  for (size_t i = 0; i < perkIcons.size(); ++i) perkIcons[i] = {"weapon/" + std::to_string(i), {128.f, 128.f}};
}

// Usable only while App::Current() returns an app, as the result is dereferenced at once.
PlayerData& PlayerData::Instance() { return App::Current()->Service<PlayerData>(); }

int PlayerData::CalculateLevel(int goalCount, bool isMyLevel) const {
  const int g = isMyLevel ? goals : goalCount;
  if (g <= 0) return 0;
  // Boundary counts give the same level under both neighbouring formulas, so the band
  // whose first goal count is below g decides.
  const Band* band = &kBands[0];
  for (const Band& b : kBands) {
    if (g > b.firstGoal) band = &b;
  }
  // 175 goals fall in the band from 125, giving (175 - 125) / 50 + 5 = level 6, and LevelGoal(6)
  // returns 175 again.
  return (g - band->firstGoal) / band->goalsPerLevel + band->firstLevel;
}

int PlayerData::LevelGoal(int level) {
  if (level < 0) return 0;
  if (level <= 4) return level * 25;
  if (level <= 14) return level * 50 - 125;
  if (level <= 49) return level * 100 - 875;
  if (level <= 149) return level * 150 - 3375;
  if (level <= 249) return level * 200 - 10875;
  return level * 250 - 23375;
}

// Searches by index because the list holds owned characters only, so position and index can
// differ. The pointer is valid only until characterData is changed.
const CharacterData* PlayerData::FindCharacter(int index) const {
  for (const CharacterData& c : characterData) {
    if (c.index == index) return &c;
  }
  return nullptr;
}

int PlayerData::GetWeaponLevel(int index) const {
  const int selected = app_.Service<PreferencesStore>().GetInt("SelectedCharacterIndex", 0);
  if (const CharacterData* c = FindCharacter(selected)) {
    for (const WeaponData& w : c->weaponData) {
      if (static_cast<int>(w.index) == index) return w.level;
    }
  }
  return 1;
}

// Counts only while the mission is active and not complete, so the toast appears once. With 5
// required, the fifth step shows it and clears isActive; a sixth leaves the count at 5 and merely
// stores it again.
void PlayerData::MissionProgress(int id) {
  if (id != activeMissionID) return;
  if (id < 0 || id >= static_cast<int>(mission.missions.size())) return;
  MissionData& m = mission.missions[static_cast<size_t>(id)];
  if (m.isActive && !m.isComplete) {
    m.missionGoal.ProceedToGoal();
    if (m.missionGoal.IsReached()) {
      ShowNotification(app_, kMissionCompletedText);
      m.isActive = false;
      m.isComplete = true;
    }
  }
  app_.Service<PreferencesStore>().SetInt("DailyMissionData", m.missionGoal.currentAmount);
}

// Clears the count but not isActive or isComplete, so a completed mission stays complete.
void PlayerData::ResetMission(int id) {
  if (id != activeMissionID || id < 0 || id >= static_cast<int>(mission.missions.size())) return;
  mission.missions[static_cast<size_t>(id)].missionGoal.currentAmount = 0;
  app_.Service<PreferencesStore>().SetInt("DailyMissionData", 0);
}

// Drops the owned characters, so pointers from FindCharacter must not be kept across it. The
// mission table and the constructor's character tables keep their contents.
void PlayerData::ResetPlayerData() {
  userID = 0;
  myRank = xp = diamonds = matchWins = matchPlayed = goals = 0;
  firstGoal = fastestGoal = hattrick = winningGoal = overtimeGoal = mvps = 0;
  email.clear();
  userName.clear();
  characterData = {};
  teachablePerkList = {};
}

}  // namespace zv::game
