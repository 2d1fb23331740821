#pragma once
// The room's one start, as the master announces it in a room property: the server time
// the countdown ends, whether the master has committed the load, and every member's
// spawn index (a leaver's place moves to the bots when a bot takes it in the match).
// Clients count down from it and load only once it is committed; a room
// without it (or that loses it) is not starting.
#include <optional>
#include <utility>
#include <vector>

#include "platform/net/wire/value.h"

namespace zv::game {

struct StartPlan {
  double at = 0;    // server time at which the countdown ends
  bool go = false;  // the master has committed: every client loads
  std::vector<std::pair<int, int>> playerSpawns;  // actor, spawn index
  std::vector<int> botSpawns;                     // in the room's bot order

  std::optional<int> SpawnOf(int actor) const;
  bool operator==(const StartPlan&) const = default;
};

// How long the countdown runs, and how many lines it shows (5 down to 1, then the last).
inline constexpr double kStartCountdown = 5.0;
inline constexpr int kMaxPlanMembers = 16;
inline constexpr int kMaxSpawnIndex = 9;  // a leaver's place, handed to a bot, may lie on any point

wire::Value StartPlanValue(const StartPlan& plan);
// Nothing unless the value is the shape above with finite times and spawn indexes in range.
std::optional<StartPlan> ParseStartPlan(const wire::Value& v);

// The countdown line due at `now` (0 for "5" ... 5 for the last), or nothing before the
// first is due; a client that comes late shows the one it is at.
std::optional<int> CountdownStep(const StartPlan& plan, double now);

}  // namespace zv::game
