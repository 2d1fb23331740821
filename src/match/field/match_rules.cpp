/*
 * Works out the match's clock, spawn order, goal credit, goal-volume test and perk lists from the
 * arguments alone. No function keeps state between calls, so the order of calls does not matter.
 */
#include "match/field/match_rules.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zv::game {

std::string TwoDigits(int value) {
  char buf[16];
  // The sign is written outside the padding: -5 gives "-05", where a plain %02d would give "-5".
  std::snprintf(buf, sizeof buf, value < 0 ? "-%02d" : "%02d", value < 0 ? -value : value);
  return buf;
}

std::string ClockLabel(float timeLeft) {
  // Both parts are cut towards zero: 125.9 gives "02 : 05". Minutes wrap at 60, so 3600 shows "00
  // : 00".
  const int minutes = static_cast<int>(std::trunc(timeLeft / 60.f)) % 60;
  const int seconds = static_cast<int>(std::trunc(std::fmod(timeLeft, 60.f)));
  return TwoDigits(minutes) + " : " + TwoDigits(seconds);
}

float ClockTime(double serverTime, double startTime, float gameTime, bool overTime) {
  // Subtracting in double before narrowing keeps fractions that large server times would lose in
  // float. With gameTime 300 and 40 s elapsed, the result is 260 in regular time and 340 in
  // overtime.
  const float elapsed = static_cast<float>(serverTime - startTime);
  return overTime ? gameTime + elapsed : gameTime - elapsed;
}

std::string AwardText(int scoreType) {
  switch (scoreType) {
    case kFirstGoal: return "First Goal\n+500";
    case kFastestGoal: return "Fastest Goal\n+500";
    case kHatTrick: return "Hattrick\n+1500";
    case kWinningGoal: return "Winning Goal\n+1000";
    case kOvertimeGoal: return "Overtime Goal\n+1500";
    default: return "";
  }
}

int NextPlayerSpawnIndex(int current, Team team) {
  // Steps of two keep red on odd and blue on even indices; red 9 wraps to 1 and blue 8 to 0.
  const int next = current + 2;
  if (team == Team::Red) return next >= 10 ? 1 : next;
  if (team == Team::Blue) return next > 8 ? 0 : next;
  return next;
}

int NextBotSpawnIndex(int current, Team team) {
  const int next = current + 2;
  if (team == Team::Red && next > 9) return 1;
  if (team == Team::Blue && next > 8) return 0;
  return next;
}

Credit CreditGoal(Team defending, ScorerCandidate currentOwner, bool attackerTouched) {
  const Team attacking = OtherTeam(defending);
  if (currentOwner.exists && currentOwner.team == attacking) return Credit::CurrentOwner;
  // For a goal against blue, a blue owner passes the credit to red's last toucher if there is one.
  // With no owner at all, nobody is credited, whatever attackerTouched says.
  if (currentOwner.exists && currentOwner.team == defending) {
    return attackerTouched ? Credit::LastAttackerToucher : Credit::Nobody;
  }
  return Credit::Nobody;
}

std::string_view UncreditedScorerName(Team defending) { return defending == Team::Blue ? "Red" : "Blue"; }

bool IsBallInside(const Bounds& volume, const Bounds& ball) {
  const Vec3 c = ball.center, e = ball.extents;
  // The first and last corners are the box's opposite extremes, so an axis-aligned volume holding
  // both holds the whole ball box.
  const Vec3 corners[] = {{c.x + e.x, c.y + e.y, c.z + e.z},
                          {c.x - e.x, c.y + e.y, c.z - e.z},
                          {c.x + e.x, c.y - e.y, c.z + e.z},
                          {c.x - e.x, c.y - e.y, c.z - e.z}};
  for (const Vec3& p : corners) {
    if (!volume.Contains(p)) return false;
  }
  return true;
}

namespace {
bool ParseInt(std::string_view s, int& out) {
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The end-pointer test rejects trailing text such as "3x"; a number too large for int fails
  // through ec.
  return ec == std::errc() && ptr == s.data() + s.size() && !s.empty();
}
}  // namespace

std::vector<std::pair<int, int>> ParsePerks(std::string_view perks) {
  std::vector<std::pair<int, int>> out;
  while (!perks.empty()) {
    const size_t comma = perks.find(',');
    std::string_view entry = perks.substr(0, comma);
    // The rest is cut off before the entry is checked, so a skipped entry still advances the loop:
    // "3-2,bad,14-1" gives (3,2) and (14,1).
    perks = comma == std::string_view::npos ? std::string_view{} : perks.substr(comma + 1);
    const size_t dash = entry.find('-');
    int index = 0, level = 0;
    if (dash == std::string_view::npos) continue;
    if (ParseInt(entry.substr(0, dash), index) && ParseInt(entry.substr(dash + 1), level)) {
      out.emplace_back(index, level);
    }
  }
  return out;
}

float SmoothingFactor(float deltaTime) { return deltaTime * 5.f; }

// The first test is needed because 0 % 3 is also 0.
bool IsHatTrick(int goals) { return goals > 0 && goals % 3 == 0; }

}  // namespace zv::game
