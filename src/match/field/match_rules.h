#pragma once
// The match's arithmetic and texts, kept free of scene objects so every client computes
// them the same way and tests can check them directly.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/team.h"
#include "platform/core/math.h"
#include "platform/physics/bounds.h"

namespace zv::game {

inline constexpr double kRegularMatchSeconds = 300.0;
inline constexpr double kOvertimeStartShift = 300.0;
// A goal scored while the ball's play timer is in this window counts as a fastest goal.
inline constexpr float kFastestGoalMinSeconds = 1.f;
inline constexpr float kFastestGoalMaxSeconds = 30.f;
inline constexpr int kGoalPoints = 1000;
inline constexpr int kAwardPoints = 500;
inline constexpr int kSpawnPointCount = 10;

// Award kinds carried by `addPlayerScore` and counted on `PlayerID`.
enum ScoreType : int { kFirstGoal = 0, kFastestGoal = 1, kHatTrick = 2, kWinningGoal = 3, kOvertimeGoal = 4 };
// Index of the popup clip and picture of an ordinary goal.
inline constexpr int kGoalEventIndex = 5;
inline constexpr int kGoalPictureIndex = 6;

// "{0:00}": at least two digits.
std::string TwoDigits(int value);
// "{0:00} : {1:00}" of minutes = trunc(t / 60) mod 60 and seconds = trunc(fmod(t, 60)).
std::string ClockLabel(float timeLeft);
// Seconds left (regular time) or played (overtime) on the match clock.
float ClockTime(double serverTime, double startTime, float gameTime, bool overTime);

// The award popup text of a score type; empty for unknown types.
std::string AwardText(int scoreType);

// Spawn index after a goal: red 7 -> 9 -> 1 -> 3, blue 6 -> 8 -> 0 -> 2.
int NextPlayerSpawnIndex(int current, Team team);
int NextBotSpawnIndex(int current, Team team);

// Who is credited with a goal in the goalpost defended by `defending`: the ball's current
// owner when it is of the attacking side, else the attacking side's last toucher.
struct ScorerCandidate {
  bool exists = false;
  Team team = Team::None;
};
enum class Credit { CurrentOwner, LastAttackerToucher, Nobody };
Credit CreditGoal(Team defending, ScorerCandidate currentOwner, bool attackerTouched);
// "Red" or "Blue": the name shown when a goal has nobody to credit.
std::string_view UncreditedScorerName(Team defending);

// True when the box `volume` holds the four probe corners of the box `ball`.
bool IsBallInside(const Bounds& volume, const Bounds& ball);

// "3-2,14-1" into (index, level) pairs; entries that are not two integers are skipped.
std::vector<std::pair<int, int>> ParsePerks(std::string_view perks);

// The fraction of the remaining gap a remote object closes in one frame.
float SmoothingFactor(float deltaTime);

// True on a character's third, sixth, ... goal.
bool IsHatTrick(int goals);

}  // namespace zv::game
