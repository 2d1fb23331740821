/*
 * Builds the daily mission table from a constant list of rows. A row's position becomes its
 * mission id, and PlayerData uses that id directly as an index, so rows must not be reordered or
 * removed. The two spare rows hold ids 3 and 13, which keeps the later ids in place.
 */
#include "progression/mission.h"

namespace zv::game {

namespace {
// Plain literals and numbers, so the table can be constexpr; the strings are created when a
// Mission is built.
struct Row {
  const char* title;
  const char* description;
  int required;
  int xp;
  int diamonds;
};
// Rewards grow with how long a mission usually takes to reach.
constexpr Row kRows[] = {
    {"Hat-trick Hero", "Score a hat-trick in a match.", 1, 150, 10},
    {"Overtime Ace", "Win a first or fastest goal award in overtime.", 1, 150, 10},
    {"Deep Freeze", "Freeze 5 players.", 5, 100, 5},
    {"Spare Mission", "Not counted by any event.", 1, 0, 0},
    {"Portal Master", "Send the ball through your Ball Portal 3 times.", 3, 100, 5},
    {"Winning Streak", "Win 3 matches in a row.", 3, 200, 15},
    {"Speedster", "Score the fastest goal of a match 2 times.", 2, 100, 5},
    {"Regular", "Play 5 matches.", 5, 100, 5},
    {"Opener", "Win 3 first or fastest goal awards.", 3, 100, 5},
    {"Simba's Day", "Finish 3 matches with Simba.", 3, 100, 5},
    {"Daisy's Portals", "Send 3 players through Daisy's Player Portal.", 3, 100, 5},
    {"Jumper", "Jump 100 times.", 100, 50, 3},
    {"Trainer", "Level up a character or upgrade a perk.", 1, 50, 3},
    {"Spare Mission", "Not counted by any event.", 1, 0, 0},
    {"Ball Hog", "Touch the ball 200 times.", 200, 50, 3},
    {"Night Owl", "Play a match at night.", 1, 50, 3},
    {"Variety", "Finish a match with a different character than the last.", 1, 50, 3},
    {"Quick Draw", "Score the fastest goal 3 times before anyone else scores first.", 3, 150, 10},
    {"Squad Wins", "Win 2 squad matches in a row.", 2, 200, 15},
    {"First Blood", "Score the first goal of a match 2 times.", 2, 100, 5},
};
}  // namespace

// Returns a new table on each call. Progress starts at 0 and isActive stays false, so
// PlayerData::MissionProgress counts nothing for a mission until it is activated.
Mission DefaultMissionTable() {
  Mission m;
  int id = 0;
  for (const Row& r : kRows) {
    MissionData d;
    d.missionID = id++;
    d.title = r.title;
    d.description = r.description;
    d.xpAmount = r.xp;
    d.diamondAmount = r.diamonds;
    d.missionGoal.requiredAmount = r.required;
    m.missions.push_back(d);
  }
  return m;
}

}  // namespace zv::game
