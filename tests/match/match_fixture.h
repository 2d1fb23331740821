#pragma once
// Small pieces the multi-client match tests share: reaching one client's copies,
// putting the ball where a case needs it, and waiting for the phases of a match.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/common/match_harness.h"
#include "common/ai_participant.h"
#include "platform/core/math.h"

namespace zv::net {
class NetClient;
}

namespace zv::game {

class BallID;
class GameController;
class PlayerID;

namespace test {

inline constexpr double kDt = 1.0 / 60.0;

HarnessOptions Options(int humans, int maxPlayers = 0);

// A bot record as the lobby would leave it on every client.
AIParticipant Bot(const std::string& name, Team team, int spawnIndex);
// Appends the records to the room's bot list of every app (the cached bot joins).
void AddBots(MatchHarness& h, const std::vector<AIParticipant>& bots);

GameController& Gc(MatchHarness& h, int i);
// The current ball on client i, or null.
BallID* Ball(MatchHarness& h, int i);
// View id of player p's own character.
int ViewOf(MatchHarness& h, int p);
// Client i's copy of player p's character.
PlayerID* Character(MatchHarness& h, int i, int p);
// The client that is master now.
int Master(MatchHarness& h);
double ServerTime(MatchHarness& h, int i);
int RoomInt(MatchHarness& h, int i, const std::string& key, int fallback = -99);
int PlayerSpawnIndex(MatchHarness& h, int i, int p);

// Until every client plays: started, no pause, "GO" passed, its ball awake.
bool WaitForPlay(MatchHarness& h, double timeout = 15.0);
// Sends "ChangeBallOwner" for player p's character from client `from`, as a touch does.
void Touch(MatchHarness& h, int from, int p);
// On the master: the ball at rest at `offset` from the mouth centre of the goalpost
// that `defending` defends (z measured into the goal, y from the floor).
void PlaceBallInGoal(MatchHarness& h, Team defending, const Vec3& offset);
// Texts of the award popups under client i's popup canvas, in child order.
std::vector<std::string> PopupTexts(MatchHarness& h, int i);

// Every `addPlayerScore` payload each client receives, in arrival order.
class ScoreEvents {
 public:
  explicit ScoreEvents(MatchHarness& h);
  const std::vector<std::array<int, 4>>& at(int i) const { return received_->at(static_cast<size_t>(i)); }
  void Clear();

 private:
  std::shared_ptr<std::vector<std::vector<std::array<int, 4>>>> received_;
};

// A client that enters the room after the others, stepped alongside the harness. Without
// loading the match it receives the room's objects into the scene it is in.
struct LateJoiner {
  std::unique_ptr<App> app;
  net::NetClient* net = nullptr;

  // In the room (and with `loadMatch`, in "GameScene"), or false after `frames` frames.
  bool Join(MatchHarness& h, bool loadMatch = false, const std::string& name = "Late", int frames = 600);
  // Steps the harness and this client together until `done` or `frames` frames have run.
  bool StepWith(MatchHarness& h, const std::function<bool()>& done, int frames = 600);
};

}  // namespace test
}  // namespace zv::game
