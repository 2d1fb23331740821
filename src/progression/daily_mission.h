#pragma once
// The daily mission's day check and claim rules: today's mission is decided by the
// backend's date alone and kept in the preferences store, so it survives restarts.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zv {
class PreferencesStore;
class Random;
}  // namespace zv

namespace zv::game {

class PlayerData;
struct MissionData;

// The daily pick draws from these ids only: 0 to 7 but the spare row 3, which no event
// counts, so a day on it could never be won.
inline constexpr std::array<int, 7> kDailyMissions{0, 1, 2, 4, 5, 6, 7};
inline constexpr int kLastDailyMission = 7;

// The date part ("yyyy-MM-dd") of the backend clock's "yyyy-MM-dd HH:mm:ss" (surrounding
// white space removed); nothing when the text is not a real date and time.
std::optional<std::string> ReadServerDate(std::string_view reply);

// Makes today's mission for the backend date `serverDate` (a "yyyy-MM-dd" date part):
// the stored one on the same day, a fresh draw on any other day, mission 0 on the first
// run. Writes the four preferences keys it owns.
void CheckDailyMission(PlayerData& profile, PreferencesStore& prefs, const std::string& serverDate, Random& rng);

enum class ClaimStep {
  AlreadyClaimed,  // today's reward was taken: the banner, nothing else
  NotReached,      // the goal is short: the "Mission Not completed yet." toast
  Claim,           // pay the reward
};
// The claim refuses a taken reward first, then a goal not reached; a mission marked
// complete by its progress is still paid once.
ClaimStep DecideClaim(const MissionData& mission, bool rewardsClaimed);

}  // namespace zv::game
