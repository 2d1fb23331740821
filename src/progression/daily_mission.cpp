#include "progression/daily_mission.h"

#include <cctype>

#include "platform/core/random.h"
#include "platform/store/preferences_store.h"
#include "progression/player_data.h"

namespace zv::game {

namespace {

// The caller must make sure that `at + n` lies within the text; ReadServerDate does so by
// requiring 19 characters.
bool Digits(std::string_view s, size_t at, size_t n, int& out) {
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// `month` must be 1 to 12, as it indexes the table. February has 29 days in 2024 and 2000 but 28
// in 1900.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Today's mission becomes `id` with `progress`; every other mission stops running.
void MakeToday(PlayerData& profile, int id, int progress) {
  // Clears all missions first, so at most one is active. `id` must be a valid index, which
  // CheckDailyMission ensures.
  for (MissionData& m : profile.mission.missions) m.isActive = m.isComplete = false;
  MissionData& m = profile.mission.missions[static_cast<size_t>(id)];
  m.missionGoal.currentAmount = progress;
  // Completion is worked out from the progress, so a mission restored at its goal comes back
  // complete and inactive.
  m.isComplete = m.missionGoal.IsReached();
  m.isActive = !m.isComplete;
  profile.activeMissionID = id;
}

// Progress and claim flag are reset together with the date, so yesterday's values cannot count for
// the new mission.
void NewDay(PlayerData& profile, PreferencesStore& prefs, const std::string& date, int id) {
  prefs.SetString("PreviousDate", date);
  prefs.SetInt("DailyMissionID", id);
  prefs.SetInt("DailyMissionData", 0);
  prefs.SetInt("RewardsClaimed", 0);
  MakeToday(profile, id, 0);
}

}  // namespace

std::optional<std::string> ReadServerDate(std::string_view reply) {
  const std::string_view s = Trimmed(reply);
  // yyyy-MM-dd HH:mm:ss
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return std::nullopt;
  int year, month, day, hour, minute, second;
  if (!Digits(s, 0, 4, year) || !Digits(s, 5, 2, month) || !Digits(s, 8, 2, day) || !Digits(s, 11, 2, hour) ||
      !Digits(s, 14, 2, minute) || !Digits(s, 17, 2, second)) {
    return std::nullopt;
  }
  // The month is tested before DaysInMonth uses it. 2023-02-29 is refused here.
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;  // 60: a leap second
  return std::string(s.substr(0, 10));
}

void CheckDailyMission(PlayerData& profile, PreferencesStore& prefs, const std::string& serverDate, Random& rng) {
  const int count = static_cast<int>(profile.mission.missions.size());
  if (count <= kLastDailyMission) return;  // a table without the daily ids has nothing to pick
  const std::string previous = prefs.GetString("PreviousDate");
  if (previous.empty()) {
    NewDay(profile, prefs, serverDate, 0);
    return;
  }
  const int stored = prefs.GetInt("DailyMissionID", 0);
  // A stored id outside the table (an edited or foreign file) is a new pick, not a crash.
  if (ReadServerDate(previous + " 00:00:00").value_or("") == serverDate && stored >= 0 && stored < count) {
    MakeToday(profile, stored, prefs.GetInt("DailyMissionData", 0));
    return;
  }
  NewDay(profile, prefs, serverDate, kDailyMissions[static_cast<size_t>(rng.Range(0, static_cast<int>(kDailyMissions.size())))]);
}

ClaimStep DecideClaim(const MissionData& mission, bool rewardsClaimed) {
  if (rewardsClaimed) return ClaimStep::AlreadyClaimed;
  // Either sign of completion is enough: the flag or the progress itself.
  if (!mission.isComplete && !mission.missionGoal.IsReached()) return ClaimStep::NotReached;
  return ClaimStep::Claim;
}

}  // namespace zv::game
