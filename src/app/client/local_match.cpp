#include "app/client/local_match.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/match_timer.h"
#include "platform/ui/text.h"
#include "rooms/room_link.h"

namespace zv::client {

namespace {

// One person and one scripted opponent: the smallest match that plays out.
constexpr int kLocalPlayers = 2;

game::HarnessOptions HarnessFor(const LocalMatchOptions& o) {
  game::HarnessOptions h;
  h.humans = kLocalPlayers;
  h.server = o.server;
  h.tickets = o.tickets;
  h.quiet = o.quiet;
  // A room of its own each launch: the server keeps an emptied room for a while.
  h.roomName = "LocalMatch-" + std::to_string(std::random_device{}());
  h.devicePlayer = 0;
  h.weather = o.weather;
  if (o.setup) h.onAppCreated = [setup = o.setup](App& app, int) { setup(app); };
  return h;
}

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    // Control characters are dropped rather than escaped. The cast keeps bytes from 0x80 up, which
    // are negative where char is signed, so UTF-8 names survive.
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  }
  return out + "\"";
}

}  // namespace

LocalMatch::LocalMatch(LocalMatchOptions options) : harness_(HarnessFor(options)) {}

bool LocalMatch::Start(std::string& error) {
  if (!harness_.Start()) {
    error = harness_.failure();
    if (!harness_.options().server.empty()) error += " (room server " + harness_.options().server + ")";
    return false;
  }
  harness_.player(1).script = game::MatchHarness::Striker(*harness_.player(1).app);
  return true;
}

bool LocalMatch::complete() {
  game::GameController* gc = harness_.controller(0);
  return gc && gc->isMatchComplete;
}

std::string LocalMatch::SummaryFields() {
  return harness_.With(0, [] {
    using namespace game;
    // Without a controller or a timer the fields still appear, with an empty clock and 0.0 seconds
    // left.
    GameController* gc = GameController::Instance();
    std::string clock;
    float left = 0.f;
    if (gc && gc->timer) {
      left = gc->timer->timeLeft;
      if (gc->timer->timerText) clock = gc->timer->timerText->text;
    }
    char head[256];
    std::snprintf(head, sizeof head, "\"score\":{\"red\":%d,\"blue\":%d},\"clock\":%s,\"timeLeft\":%.1f,\"overtime\":%s,\"complete\":%s",
                  RoomLink::Room(vocab::room::RedTeamScore, 0), RoomLink::Room(vocab::room::BlueTeamScore, 0), Quoted(clock).c_str(),
                  static_cast<double>(left), gc && gc->isOverTime ? "true" : "false",
                  gc && gc->isMatchComplete ? "true" : "false");
    std::string out = head;
    out += ",\"players\":[";
    bool first = true;
    for (PlayerID* id : App::Current()->scene().FindObjectsOfType<PlayerID>(true)) {  // the podium hides the losers
      out += first ? "" : ",";
      first = false;
      out += "{\"name\":" + Quoted(id->playerName) + ",\"team\":" + Quoted(std::string(TeamName(id->team))) +
             ",\"goals\":" + std::to_string(id->goals) + "}";
    }
    return out + "]";
  });
}

}  // namespace zv::client
