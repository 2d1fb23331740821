#pragma once
// A match played in this process: player 1 is the person at the window (keyboard, stick),
// player 2 a scripted opponent app, over an in-process room server or a real one.
#include <string>
#include <vector>

#include "app/common/match_harness.h"

namespace zv::client {

struct LocalMatchOptions {
  // Empty: an in-process room server; "host:port": a running zorvanes-realtime.
  std::string server;
  // Room tickets of Player1 and Player2 for a running server.
  std::vector<std::string> tickets;
  // Runs on each app before the match is registered (the client's pictures and sounds).
  std::function<void(App&)> setup;
  bool quiet = true;
  // The room's weather.
  std::string weather = game::vocab::room::kMorning;
};

class LocalMatch {
 public:
  explicit LocalMatch(LocalMatchOptions options);

  // Connects both apps, makes the room and loads the match; false with `error` set when
  // the room server does not answer in time.
  bool Start(std::string& error);
  // Player 1's app, the one the window shows and feeds.
  App& app() { return *harness_.player(0).app; }
  void Step(double dt) { harness_.StepFrame(dt); }
  game::MatchHarness& harness() { return harness_; }
  bool complete();
  // What happened, as JSON fields without the braces: score, clock, participants' goals.
  std::string SummaryFields();

 private:
  game::MatchHarness harness_;
};

}  // namespace zv::client
