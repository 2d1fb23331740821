#pragma once
// One room's match as the room server saw it: who took part (the identity the server keeps
// for each peer), the goals the master called, the team scores the master wrote, and each
// client's report of its results panel. At the end it makes the record the web backend
// pays from: per player the figures the reports agree on, the master's where they differ
// (flagged), and goals and wins always as relayed.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/wire/value.h"

namespace zv::realtime {

struct Member;

// A finished record goes here; the sink delivers it off the room server's loop.
class MatchRecordSink {
 public:
  virtual ~MatchRecordSink() = default;
  virtual void Deliver(std::string recordJson) = 0;
};

class MatchRecorder {
 public:
  static constexpr int kRed = 1, kBlue = 2;

  bool running() const { return running_; }
  // A match starts: everyone in the room takes part. `key` names it for the backend.
  void Begin(const std::vector<Member>& members, std::string key);
  void TeamScore(int team, int32_t score);
  // A goal the master called for the character of `scorerActor` (0: a bot's).
  void Goal(int32_t scorerActor);
  // A client's report; false when it is not one (the call is then refused).
  bool Report(int32_t actor, bool fromMaster, const wire::Array& content);
  // The record as JSON once every participant still in `present` has reported, or at once
  // with `force` when anyone reported; the recorder is idle again afterwards.
  std::optional<std::string> Finish(const std::vector<Member>& present, bool force);

 private:
  struct Figures {
    std::vector<int64_t> v;  // in the order of kFigureNames
    friend bool operator==(const Figures&, const Figures&) = default;
  };
  struct ClientReport {
    bool fromMaster = false;
    int team = 0;
    int64_t doubleXP = 0, character = -1;
    bool quit = false, complete = true;
    std::map<std::string, Figures> players;  // by in-match name
  };
  struct Participant {
    int32_t actor;
    std::string userId, nickName;
    int team = 0;
  };

  bool running_ = false;
  std::string key_;
  std::vector<Participant> participants_;
  std::map<int32_t, ClientReport> reports_;  // by reporting actor
  std::map<int32_t, int64_t> relayedGoals_;
  bool anyGoalRelayed_ = false;
  std::optional<int32_t> redScore_, blueScore_;
};

}  // namespace zv::realtime
