// zorvanes-sim: plays one match headless over the in-process room server as fast as the
// CPU allows and prints a JSON summary. With bots, the room is found and filled through
// the menu's lobby, as players do.
#include <chrono>
#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/common/match_harness.h"
#include "characters/ai_controller.h"
#include "match/game_controller.h"
#include "match/player_id.h"
#include "rooms/room_link.h"

namespace {

nlohmann::json Summary(zv::game::MatchHarness& h, double wallSeconds) {
  using namespace zv::game;
  nlohmann::json out;
  // Every client sees the same room; the host's copy speaks for the match.
  h.With(0, [&] {
    GameController* gc = GameController::Instance();
    out["score"] = {{"red", RoomLink::RoomInt("RedTeamScore", 0)}, {"blue", RoomLink::RoomInt("BlueTeamScore", 0)}};
    out["overtime"] = gc && gc->isOverTime;
    out["complete"] = gc && gc->isMatchComplete;
    nlohmann::json people = nlohmann::json::array();
    for (PlayerID* id : zv::App::Current()->scene().FindObjectsOfType<PlayerID>()) {
      people.push_back({{"name", id->playerName},
                        {"bot", id->GetComponent<AIController>() != nullptr},
                        {"team", std::string(TeamName(id->team))},
                        {"goals", id->goals},
                        {"score", id->totalScore},
                        {"awards",
                         {{"firstGoal", id->firstGoal},
                          {"fastestGoal", id->fastestGoal},
                          {"hatTrick", id->hatTrick},
                          {"winningGoal", id->winningGoal},
                          {"overTimeGoal", id->overTimeGoal}}}});
    }
    out["participants"] = people;
  });
  out["frames"] = h.frames();
  out["simulatedSeconds"] = static_cast<double>(h.frames()) * h.options().dt;
  out["wallSeconds"] = wallSeconds;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Plays a headless match and prints a JSON summary"};
  int humans = 2, bots = 0;
  double seconds = 320.0;
  uint32_t seed = 1;
  cli.add_option("--humans", humans, "scripted human players (0 to 8)")->check(CLI::Range(0, 8));
  cli.add_option("--bots", bots, "bots the lobby fills in; humans + bots must be 4, 6 or 8")->check(CLI::Range(0, 8));
  cli.add_option("--seconds", seconds, "game seconds to play at most")->check(CLI::PositiveNumber);
  cli.add_option("--seed", seed, "seed of the run");
  CLI11_PARSE(cli, argc, argv);
  const bool lobby = bots > 0 || humans == 0;
  if (!lobby && humans < 2) {
    std::cerr << "zorvanes-sim: a match without bots needs two humans at least\n";
    return 2;
  }
  if (lobby && humans + bots != 4 && humans + bots != 6 && humans + bots != 8) {
    std::cerr << "zorvanes-sim: humans + bots must be 4, 6 or 8\n";
    return 2;
  }

  zv::game::HarnessOptions options;
  options.humans = humans;
  options.bots = bots;
  options.seed = seed;
  options.link.seed = seed;
  zv::game::MatchHarness harness(options);
  const auto begin = std::chrono::steady_clock::now();
  if (!(lobby ? harness.StartThroughLobby() : harness.Start())) {
    std::cerr << "zorvanes-sim: the match did not start\n";
    return 1;
  }
  if (humans > 0) {
    for (int i = 0; i < harness.size(); ++i) {
      harness.player(i).script = zv::game::MatchHarness::Striker(*harness.player(i).app);
    }
  }
  harness.StepUntil(
      [&] {
        zv::game::GameController* gc = harness.controller(0);
        return gc && gc->isMatchComplete;
      },
      seconds);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::cout << Summary(harness, wall).dump() << "\n";
  return 0;
}
