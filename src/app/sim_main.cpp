// zorvanes-sim: plays one match headless over the in-process room server as fast as the
// CPU allows and prints a JSON summary. With bots, the room is found and filled through
// the menu's lobby, as players do.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/common/match_harness.h"
#include "characters/ai_controller.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "rooms/room_link.h"
#include "weapons/weapon_carrier.h"

namespace {

// Gathers the result after play has ended. Scores, flags and participants are read with app 0
// current, since those lookups take no app; launches are added up over all the apps.
nlohmann::json Summary(zv::game::MatchHarness& h, double wallSeconds) {
  using namespace zv::game;
  nlohmann::json out;
  // Every client sees the same room; the host's copy speaks for the match.
  h.With(0, [&] {
    GameController* gc = GameController::Instance();
    out["score"] = {{"red", RoomLink::Room(vocab::room::RedTeamScore, 0)},
                    {"blue", RoomLink::Room(vocab::room::BlueTeamScore, 0)}};
    // Without a controller both flags come out false instead of failing.
    out["overtime"] = gc && gc->isOverTime;
    out["complete"] = gc && gc->isMatchComplete;
    nlohmann::json people = nlohmann::json::array();
    for (PlayerID* id : zv::App::Current()->scene().FindObjectsOfType<PlayerID>(true)) {  // the podium hides the losers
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
  // Launches per participant and weapon, over every client (each counts its own).
  nlohmann::json launches = nlohmann::json::object();
  int total = 0;
  for (int i = 0; i < h.size(); ++i) {
    for (const auto& l : h.player(i).app->Service<WeaponLaunchLog>().launches) {
      // Indexing creates missing entries as null, so the first launch of a weapon sets 1 and later
      // ones add to it: three launches read 1, 2, 3.
      auto& n = launches[l.participant][std::string(WeaponName(l.weapon))];
      n = n.is_null() ? 1 : n.get<int>() + 1;
      ++total;
    }
  }
  out["weaponLaunches"] = launches;
  out["weaponLaunchTotal"] = total;
  out["frames"] = h.frames();
  // Game time from the fixed step, not from a clock: 19200 frames at 1/60 make 320 seconds.
  out["simulatedSeconds"] = static_cast<double>(h.frames()) * h.options().dt;
  out["wallSeconds"] = wallSeconds;
  return out;
}

}  // namespace

// Whole numbers only, with a message that says so (CLI11's range check alone calls a
// word "not in range").
CLI::Validator WholeNumber() {
  // An empty string returned from the check means the value is accepted; any other text is the
  // error shown.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        int value = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        // Parsing must succeed and use up the whole text: "12a" stops at the "a", "4.5" at the
        // dot, and a number too large for an int sets ec.
        if (ec != std::errc() || ptr != end) return "'" + text + "' is not a whole number";
        return {};
      },
      "INT");
}

// Exits with 2 when the player counts do not fit, 1 when the match did not start, and 0 once a
// summary is printed. Messages of its own go to stderr, so stdout carries just the JSON.
int main(int argc, char** argv) {
  CLI::App cli{"Plays a headless match and prints a JSON summary"};
  int humans = 2, bots = 0;
  double seconds = 320.0;
  uint32_t seed = 1;
  double delay = 0, jitter = 0, loss = 0;
  cli.add_option("--humans", humans, "scripted human players (0 to 8)")->check(WholeNumber())->check(CLI::Range(0, 8));
  cli.add_option("--bots", bots, "bots the lobby fills in; humans + bots must be 4, 6 or 8")
      ->check(WholeNumber())
      ->check(CLI::Range(0, 8));
  cli.add_option("--seconds", seconds, "game seconds to play at most")->check(CLI::PositiveNumber);
  cli.add_option("--seed", seed, "seed of every random choice of the run (players' and link's)")->check(WholeNumber());
  cli.add_option("--delay", delay, "link delay each way, seconds")->check(CLI::Range(0.0, 2.0));
  cli.add_option("--jitter", jitter, "extra link delay up to this many seconds")->check(CLI::Range(0.0, 2.0));
  cli.add_option("--loss", loss, "chance that a stream datagram is lost")->check(CLI::Range(0.0, 1.0));
  // Returns from main by itself on a bad option or a help request.
  CLI11_PARSE(cli, argc, argv);
  // Picks the way in: any bots, or no humans at all, go through the lobby. Two humans alone use
  // the direct start, where the total of 4, 6 or 8 is not required.
  const bool lobby = bots > 0 || humans == 0;
  if (!lobby && humans < 2) {
    std::cerr << "zorvanes-sim: a match without bots needs two humans at least\n";
    return 2;
  }
  // The ranges above allow each count up to 8, so the sum needs its own check: 3 + 3 passes, 8 + 8
  // does not, and neither does 0 + 0.
  if (lobby && humans + bots != 4 && humans + bots != 6 && humans + bots != 8) {
    std::cerr << "zorvanes-sim: humans + bots must be 4, 6 or 8\n";
    return 2;
  }

  zv::game::HarnessOptions options;
  options.humans = humans;
  options.bots = bots;
  options.seed = seed;
  // One seed feeds both the players' choices and the link, so a single number describes the run.
  options.link.seed = seed;
  options.link.delay = delay;
  options.link.jitter = jitter;
  options.link.loss = loss;
  zv::game::MatchHarness harness(options);
  // Taken before the start, so wallSeconds covers joining and loading as well as play.
  const auto begin = std::chrono::steady_clock::now();
  if (!(lobby ? harness.StartThroughLobby() : harness.Start())) {
    std::cerr << "zorvanes-sim: the match did not start\n";
    return 1;
  }
  // Scripts are set once the match has started. With no humans the one app is a host that only
  // watches, so it gets none.
  if (humans > 0) {
    for (int i = 0; i < harness.size(); ++i) {
      harness.player(i).script = zv::game::MatchHarness::Striker(*harness.player(i).app);
    }
  }
  // Ends at the final result or after the given game seconds, whichever comes first. Running out
  // of time is not an error: the summary is still printed, and its "complete" field tells the two
  // apart.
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
