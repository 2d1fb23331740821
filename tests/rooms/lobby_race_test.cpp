// Players doing what players do, over links with delay and jitter: ready toggles at any
// moment, team changes, leaves of the master and of others from the lobby to the match,
// late joins. Over many seeds, after each run either every client still in the room plays
// the same match, or none has left the lobby; and nobody waits long in a room that is
// closed with places nobody will fill. ZV_LOBBY_RACE_SEEDS sets the seed count (24, and 8
// in the checked build), ZV_LOBBY_RACE_FIRST_SEED the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

#include "characters/ai_controller.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "match/match_timer.h"
#include "platform/ui/text.h"
#include "rooms/lobby_fleet.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"

namespace zv::game {
namespace {

using test::LobbyFleet;

constexpr double kActionsUntil = 34.0;  // seconds after the first client enters the room
constexpr double kRunUntil = 52.0;
// How long a client may show what the others do not before it counts as a fault.
constexpr double kSplitGrace = 4.0;
constexpr double kStartGrace = 10.0;
constexpr double kUnfillableGrace = 3.0;

enum class LeavePhase { None, Lobby, Countdown, Loading, MatchCountdown, Play };
const char* PhaseName(LeavePhase p) {
  switch (p) {
    case LeavePhase::None: return "none";
    case LeavePhase::Lobby: return "lobby";
    case LeavePhase::Countdown: return "countdown";
    case LeavePhase::Loading: return "loading";
    case LeavePhase::MatchCountdown: return "match countdown";
    case LeavePhase::Play: return "play";
  }
  return "?";
}

struct Action {
  double at;
  int client;
  enum Kind { ToggleReady, SwitchTeam, LateJoin } kind;
};

// One run's draws: who is in it, what each does when, who leaves in which phase.
struct Script {
  int humans = 2;
  std::vector<Action> actions;
  LeavePhase leavePhase = LeavePhase::None;
  bool masterLeaves = false;
  double leaveDelay = 0;
  bool lateJoiner = false;
  realtime::LinkOptions link;

  static Script Draw(uint32_t seed) {
    std::mt19937 rng(seed);
    auto uni = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    auto chance = [&](double p) { return uni(0, 1) < p; };
    Script s;
    s.link.delay = uni(0.01, 0.05);
    s.link.jitter = uni(0.02, 0.05);
    s.link.seed = seed;
    s.humans = chance(0.5) ? 2 : 3;
    for (int c = 0; c < s.humans; ++c) {
      // Ready early or late, sometimes toggled off and on again near the others' moments.
      double t = uni(0.5, 18.0);
      s.actions.push_back({t, c, Action::ToggleReady});
      const int extra = std::uniform_int_distribution<int>(0, 2)(rng) * 2;
      for (int k = 0; k < extra; ++k) {
        t += uni(0.02, chance(0.5) ? 0.15 : 6.0);
        s.actions.push_back({t, c, Action::ToggleReady});
      }
      if (chance(0.25)) s.actions.push_back({uni(0.5, 25.0), c, Action::SwitchTeam});
    }
    s.lateJoiner = chance(0.4);
    if (s.lateJoiner) s.actions.push_back({uni(2.0, 26.0), s.humans, Action::LateJoin});
    const int phase = std::uniform_int_distribution<int>(0, 5)(rng);
    s.leavePhase = static_cast<LeavePhase>(phase);
    s.masterLeaves = chance(0.5);
    switch (s.leavePhase) {
      case LeavePhase::Lobby: s.leaveDelay = uni(1.0, 25.0); break;
      case LeavePhase::Countdown: s.leaveDelay = uni(0.0, 5.2); break;
      case LeavePhase::Loading: s.leaveDelay = uni(0.0, 0.3); break;
      case LeavePhase::MatchCountdown: s.leaveDelay = uni(0.0, 3.0); break;
      case LeavePhase::Play: s.leaveDelay = uni(3.0, 12.0); break;
      case LeavePhase::None: break;
    }
    std::sort(s.actions.begin(), s.actions.end(), [](const Action& a, const Action& b) { return a.at < b.at; });
    return s;
  }
};

struct Outcome {
  bool reachedMatch = false;
  std::string fault;  // empty: the run holds
};

class RaceRun {
 public:
  explicit RaceRun(const Script& s) : s_(s) { f_.link = s.link; }

  Outcome Play() {
    for (int c = 0; c < s_.humans; ++c) f_.Add("P" + std::to_string(c));
    if (s_.lateJoiner) f_.Add("Late");
    f_.With(0, [] { ConnectionManager::Instance()->Host(0); });
    if (!f_.StepUntil([&] { return InRoom(0); }, 10.0)) return Fail("the host never got a room");
    for (int c = 1; c < s_.humans; ++c) f_.With(c, [] { ConnectionManager::Instance()->JoinRoom("P0", ""); });
    if (!f_.StepUntil([&] {
          for (int c = 1; c < s_.humans; ++c) {
            if (!InRoom(c)) return false;
          }
          return true;
        },
                      5.0)) {
      return Fail("a player never joined");
    }
    const double begin = f_.elapsed();
    size_t next = 0;
    while (f_.elapsed() - begin < kRunUntil && out_.fault.empty()) {
      const double t = f_.elapsed() - begin;
      while (next < s_.actions.size() && s_.actions[next].at <= t) Do(s_.actions[next++]);
      MaybeLeave(t);
      f_.Step();
      Watch();
    }
    if (out_.fault.empty()) CompareMatches();
    return out_;
  }

 private:
  bool InRoom(int c) { return f_.net(c).InRoom(); }
  bool InMatch(int c) {
    return f_.With(c, [&] { return f_.app(c).scene().name() == "GameScene" && GameController::Instance(); });
  }
  bool Departed(int c) const { return std::find(left_.begin(), left_.end(), c) != left_.end(); }
  Outcome Fail(const std::string& why) {
    if (out_.fault.empty()) out_.fault = why;
    return out_;
  }

  void Do(const Action& a) {
    if (Departed(a.client)) return;
    if (a.kind == Action::LateJoin) {
      f_.With(a.client, [] { ConnectionManager::Instance()->JoinRoom("P0", ""); });
      return;
    }
    if (!InRoom(a.client) || InMatch(a.client)) return;
    f_.With(a.client, [&] {
      ConnectionManager* cm = ConnectionManager::Instance();
      if (!cm) return;
      if (a.kind == Action::ToggleReady) {
        cm->ChangeReadyStatus();
      } else {
        // Only a player who is not ready may change team.
        const bool ready = RoomLink::Player(RoomLink::LocalActor(), vocab::player::ReadyStatus, false);
        if (ready) cm->ChangeReadyStatus();
        cm->ChangeTeam();
        if (ready) cm->ChangeReadyStatus();
      }
    });
  }

  int Master() {
    for (int c = 0; c < f_.size(); ++c) {
      if (InRoom(c) && f_.net(c).IsMasterClient()) return c;
    }
    return -1;
  }

  void MaybeLeave(double t) {
    if (leaveDone_ || s_.leavePhase == LeavePhase::None) return;
    // The phase's moment is taken from the master's view (it leads every phase).
    const int master = Master();
    if (master < 0) return;
    if (!phaseSeenAt_) {
      bool in = false;
      switch (s_.leavePhase) {
        case LeavePhase::Lobby: in = true; break;
        case LeavePhase::Countdown: in = f_.Cm(master) && f_.Cm(master)->starting(); break;
        case LeavePhase::Loading:
        case LeavePhase::MatchCountdown: in = InMatch(master); break;
        case LeavePhase::Play:
          in = InMatch(master) && f_.With(master, [] { return GameController::Instance()->isStart; });
          break;
        case LeavePhase::None: break;
      }
      if (in) phaseSeenAt_ = s_.leavePhase == LeavePhase::Lobby ? 0.0 : t;
    }
    if (!phaseSeenAt_ || t < *phaseSeenAt_ + s_.leaveDelay) return;
    leaveDone_ = true;
    int who = master;
    if (!s_.masterLeaves) {
      for (int c = 0; c < f_.size(); ++c) {
        if (c != master && InRoom(c)) who = c;
      }
    }
    if (who == master && !s_.masterLeaves) return;  // nobody else to leave
    left_.push_back(who);
    if (InMatch(who)) {
      f_.With(who, [] { GameController::Instance()->Quit(); });
    } else {
      f_.With(who, [] { ConnectionManager::Instance()->LeaveRoom(); });
    }
  }

  // Every frame: no split lasts, a loaded match starts, a short room is not left shut.
  void Watch() {
    const double now = f_.elapsed();
    std::vector<int> inMatch, inLobby;
    for (int c = 0; c < f_.size(); ++c) {
      if (Departed(c) || !InRoom(c)) continue;
      (InMatch(c) ? inMatch : inLobby).push_back(c);
    }
    if (!inMatch.empty()) out_.reachedMatch = true;
    if (!inMatch.empty() && !inLobby.empty()) {
      if (!splitSince_) splitSince_ = now;
      if (now - *splitSince_ > kSplitGrace) {
        Fail("split: " + std::to_string(inMatch.size()) + " in the match, " + std::to_string(inLobby.size()) +
             " still in the lobby");
      }
    } else {
      splitSince_.reset();
    }
    for (int c : inMatch) {
      if (!loadedAt_.count(c)) loadedAt_[c] = now;
      const bool started = f_.With(c, [] { return GameController::Instance()->isStart; });
      if (!started && now - loadedAt_[c] > kStartGrace) {
        const std::string seen = f_.With(c, [&] {
          int characters = 0;
          for (PlayerID* id : f_.app(c).scene().FindObjectsOfType<PlayerID>()) {
            if (!id->GetComponent<AIController>()) ++characters;
          }
          return std::to_string(characters) + " characters of " + std::to_string(RoomLink::Players().size()) +
                 " players, " + std::to_string(RoomAIList::aiList().size()) + " bots";
        });
        Fail("client " + std::to_string(c) + "'s match never started: " + seen);
      }
    }
    for (int c : inLobby) {
      const net::NetRoom* room = f_.net(c).room();
      const int members = f_.With(c, [] {
        return static_cast<int>(RoomLink::Players().size() + RoomAIList::aiList().size());
      });
      const bool starting = f_.Cm(c) && f_.Cm(c)->starting();
      const bool unfillable = room && !room->isOpen && members < room->maxPlayers && !starting;
      if (!unfillable) {
        shutSince_.erase(c);
      } else if (!shutSince_.count(c)) {
        shutSince_[c] = now;
      } else if (now - shutSince_[c] > kUnfillableGrace) {
        Fail("client " + std::to_string(c) + " waits in a shut room with " + std::to_string(members) + " of " +
             std::to_string(room->maxPlayers));
      }
    }
  }

  // What one client shows of the match: who plays for which team from where, the score
  // and the clock.
  struct View {
    std::vector<std::string> members;
    std::string score;
    float clock = 0;
    bool spawnFitsTeam = true;
  };
  View Look(int c) {
    return f_.With(c, [] {
      View v;
      for (const RoomPlayer& p : RoomLink::Players()) {
        v.members.push_back(p.nickName + ":" + std::string(TeamName(p.team)) + "@" +
                            std::to_string(RoomLink::Player(p.actor, vocab::player::SpawnIndex, -1)));
      }
      for (const AIParticipant& b : RoomAIList::aiList()) {
        v.members.push_back("bot " + b.nickName + ":" + std::string(TeamName(b.team)) + "@" +
                            std::to_string(b.spawnIndex));
      }
      std::sort(v.members.begin(), v.members.end());
      GameController* gc = GameController::Instance();
      v.score = gc->redTeamScore[0]->text + "-" + gc->blueTeamScore[0]->text;
      if (Timer* t = gc->timer.get()) v.clock = t->timeLeft;
      const Team team = RoomLink::PlayerTeam(RoomLink::LocalActor());
      v.spawnFitsTeam = (gc->spawnIndex % 2 == 1) == (team == Team::Red);
      return v;
    });
  }

  void CompareMatches() {
    std::vector<int> in;
    for (int c = 0; c < f_.size(); ++c) {
      if (!Departed(c) && InRoom(c)) in.push_back(c);
    }
    std::vector<int> playing;
    for (int c : in) {
      if (InMatch(c)) playing.push_back(c);
    }
    if (playing.empty()) return;  // nobody left the lobby
    if (playing.size() != in.size()) {
      Fail("at the end " + std::to_string(playing.size()) + " of " + std::to_string(in.size()) + " play");
      return;
    }
    const View first = Look(playing[0]);
    for (int c : playing) {
      const View v = Look(c);
      std::ostringstream who;
      for (const auto& m : v.members) who << m << " ";
      if (v.members != first.members) Fail("client " + std::to_string(c) + " sees other members: " + who.str());
      if (v.score != first.score) Fail("client " + std::to_string(c) + " shows " + v.score + ", not " + first.score);
      if (std::abs(v.clock - first.clock) > 1.5f) {
        Fail("client " + std::to_string(c) + "'s clock " + std::to_string(v.clock) + " vs " +
             std::to_string(first.clock));
      }
      if (!v.spawnFitsTeam) Fail("client " + std::to_string(c) + " spawned on the other team's side");
    }
  }

  Script s_;
  LobbyFleet f_;
  Outcome out_;
  std::vector<int> left_;
  bool leaveDone_ = false;
  std::optional<double> phaseSeenAt_;
  std::optional<double> splitSince_;
  std::map<int, double> loadedAt_;
  std::map<int, double> shutSince_;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultSeeds = 8;  // the checked build steps each frame many times slower
#else
constexpr int kDefaultSeeds = 24;
#endif

int EnvInt(const char* name, int fallback) {
  const char* env = std::getenv(name);
  const int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : fallback;
}

TEST(LobbyRace, EveryoneStillInTheRoomPlaysTheSameMatchOrNobodyLeftTheLobby) {
  const int seeds = EnvInt("ZV_LOBBY_RACE_SEEDS", kDefaultSeeds);
  const int firstSeed = EnvInt("ZV_LOBBY_RACE_FIRST_SEED", 1);  // to replay one seed
  int faults = 0, matches = 0;
  std::map<std::string, int> leaves;
  for (int seed = firstSeed; seed < firstSeed + seeds; ++seed) {
    const Script s = Script::Draw(static_cast<uint32_t>(seed));
    const Outcome o = RaceRun(s).Play();
    ++leaves[std::string(s.masterLeaves ? "master" : "other") + " in " + PhaseName(s.leavePhase)];
    if (o.reachedMatch) ++matches;
    if (!o.fault.empty()) {
      ++faults;
      ADD_FAILURE() << "seed " << seed << " (" << s.humans << " players" << (s.lateJoiner ? " + late joiner" : "")
                    << ", " << (s.masterLeaves ? "master" : "other") << " leaves in " << PhaseName(s.leavePhase)
                    << ", delay " << s.link.delay << " s + jitter " << s.link.jitter << " s): " << o.fault;
    }
  }
  std::ostringstream mix;
  for (const auto& [k, n] : leaves) mix << k << ": " << n << "; ";
  std::printf("lobby race: %d runs (seeds %d..%d), %d reached a match, %d faults\nleaves: %s\n", seeds, firstSeed,
              firstSeed + seeds - 1, matches, faults, mix.str().c_str());
  EXPECT_GT(matches, seeds / 3) << "most runs should get as far as a match";
}

}  // namespace
}  // namespace zv::game
