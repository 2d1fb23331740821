#pragma once
// Plays a match without the lobby: N apps joined into one room with teams and
// "SpawnIndex" set, "GameScene" loaded on all of them, each local character driven by a
// script. Used by the tests, the headless runner and the local play launcher.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/team.h"
#include "platform/core/app.h"
#include "platform/input/input_state.h"
#include "realtime/inprocess/in_process_hub.h"
#include "rooms/room_vocabulary.h"

namespace zv::net {
class NetClient;
}

namespace zv::game {

class ConnectionManager;
class GameController;
class MatchHarness;

struct HarnessPlayer {
  std::unique_ptr<App> app;
  net::NetClient* net = nullptr;
  std::string name;
  Team team = Team::None;
  int spawnIndex = 0;
  // Drives the local character each physics step; empty: stand still, or read the
  // devices (the app's Input) when this is the options' devicePlayer.
  std::function<InputState()> script;
  bool devices = false;
};

struct HarnessOptions {
  int humans = 2;
  // Bots: Start puts them on every client's bot list, as the lobby's cached bot joins
  // would (teams alternate, weapons drawn from the seed); StartThroughLobby has the
  // lobby fill them in, and with no humans a host without a place watches them play.
  int bots = 0;
  // The humans' user names (logged in elsewhere); empty: Player1, Player2, ...
  std::vector<std::string> names;
  int maxPlayers = 0;  // 0: the number of humans (plus bots)
  double dt = 1.0 / 60.0;
  uint32_t seed = 1;
  realtime::LinkOptions link;
  // Empty: an in-process room server; "host:port": a real one over ENet.
  std::string server;
  // The humans' room tickets, in order, as their logins gave them (a real server takes
  // no player without one; the in-process one signs its own).
  std::vector<std::string> tickets;
  std::string roomName = "HarnessRoom";
  // The room's "Weather" ("Morning", "Evening", "Night"); empty: the room has none.
  std::string weather = vocab::room::kMorning;
  // Where the apps keep their profiles; empty: a fresh temporary folder.
  std::filesystem::path dataDir;
  bool quiet = true;
  // The player (index) a person plays through the app's Input service; -1: none.
  int devicePlayer = -1;
  // Runs on each new app, current, before the match is registered (a window adds its
  // pictures and sounds here).
  std::function<void(App&, int index)> onAppCreated;
};

class MatchHarness {
 public:
  explicit MatchHarness(HarnessOptions options = {});
  ~MatchHarness();
  MatchHarness(const MatchHarness&) = delete;
  MatchHarness& operator=(const MatchHarness&) = delete;

  // Connects everyone, makes the room, sets teams (blue, red, blue, ...) and spawn
  // indices, and loads "GameScene" on every app. False when a step timed out.
  bool Start();
  // Why Start failed, for the person who ran it.
  const std::string& failure() const { return failure_; }
  // The road a player takes: everyone connects through the menu's ConnectionManager and
  // picks the quick search of the room's size (humans + bots: 4, 6 or 8), the master
  // fills the places with bots, everybody is ready, and the lobby's countdown loads
  // "GameScene". False when a step timed out.
  bool StartThroughLobby();
  ConnectionManager* connection(int i);
  // One more client in the menu, connecting through its ConnectionManager (tests drive
  // it from there).
  HarnessPlayer& AddMenuClient(const std::string& name, bool spectator = false);

  void Step(int frames = 1);
  // One frame of `dt` seconds on every app (a window's measured frame time).
  void StepFrame(double dt);
  bool StepUntil(const std::function<bool()>& done, double seconds);
  void Advance(double seconds);

  int size() const { return static_cast<int>(players_.size()); }
  HarnessPlayer& player(int i) { return *players_.at(static_cast<size_t>(i)); }
  // Runs f with app i current.
  template <class F>
  auto With(int i, F&& f) {
    AppScope scope(*player(i).app);
    return f();
  }
  GameController* controller(int i);
  realtime::InProcessHub* hub() { return hub_.get(); }
  const HarnessOptions& options() const { return options_; }
  uint64_t frames() const { return frames_; }

  // A script that runs at the ball and shoves it towards the other team's goal.
  static std::function<InputState()> Striker(App& app);

 private:
  HarnessPlayer& Add(const std::string& name);
  bool Fail(std::string why);
  void SetUpApp(HarnessPlayer& p, const std::string& name);
  bool StepUntilAll(const std::function<bool(HarnessPlayer&)>& done, double seconds);

  HarnessOptions options_;
  std::unique_ptr<realtime::InProcessHub> hub_;
  std::vector<std::unique_ptr<HarnessPlayer>> players_;
  std::filesystem::path tempDir_;
  uint64_t frames_ = 0;
  // A real server runs on the wall clock: game time is kept from running ahead of it.
  double gameSeconds_ = 0.0;
  std::chrono::steady_clock::time_point wallStart_{};
  std::string failure_;
};

}  // namespace zv::game
