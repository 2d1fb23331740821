#include "realtime/core/match_recorder.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/net/net_types.h"
#include "realtime/core/room.h"

namespace zv::realtime {

namespace {
using wire::Array;
using wire::Map;
using wire::Value;

// The figures of one player, in this order everywhere below.
constexpr const char* kFigureNames[] = {"wins",        "goals",     "mvp",         "firstGoal",
                                        "fastestGoal", "hattrick",  "winningGoal", "overtimeGoal"};
constexpr size_t kWins = 0, kGoals = 1;
constexpr size_t kFigureCount = std::size(kFigureNames);
// A report is small: a full room and its bots.
constexpr size_t kMaxReportedPlayers = 16;
constexpr int32_t kMaxFigure = 1000;

const Value* Field(const Map& m, const char* key) {
  auto it = m.find(key);
  return it == m.end() ? nullptr : &it->second;
}
std::optional<int64_t> Count(const Map& m, const char* key, int32_t high = kMaxFigure) {
  const Value* v = Field(m, key);
  const int32_t* i = v ? v->get<int32_t>() : nullptr;
  if (!i || *i < 0 || *i > high) return std::nullopt;
  return *i;
}
bool Flag(const Map& m, const char* key, bool otherwise) {
  const Value* v = Field(m, key);
  const bool* b = v ? v->get<bool>() : nullptr;
  return b ? *b : otherwise;
}
int TeamOf(const Member& m) {
  auto it = m.properties.find(net::kTeamKey);
  if (it == m.properties.end()) return 0;
  if (const auto* b = it->second.get<wire::Byte>()) return b->value;
  return 0;
}
}  // namespace

void MatchRecorder::Begin(const std::vector<Member>& members, std::string key) {
  *this = MatchRecorder{};
  running_ = true;
  key_ = std::move(key);
  for (const Member& m : members) participants_.push_back({m.actor, m.userId, m.nickName, TeamOf(m)});
}

void MatchRecorder::TeamScore(int team, int32_t score) {
  if (!running_) return;
  (team == kRed ? redScore_ : blueScore_) = score;
}

void MatchRecorder::Goal(int32_t scorerActor) {
  if (!running_) return;
  anyGoalRelayed_ = true;
  if (scorerActor != 0) ++relayedGoals_[scorerActor];
}

bool MatchRecorder::Report(int32_t actor, bool fromMaster, const Array& content) {
  if (!running_ || content.size() != 1) return false;
  const Map* m = content[0].get<Map>();
  if (!m) return false;
  ClientReport r;
  r.fromMaster = fromMaster;
  r.team = static_cast<int>(Count(*m, "team", 2).value_or(0));
  r.doubleXP = Count(*m, "doubleXP", 3).value_or(0);
  r.character = Count(*m, "character", 11).value_or(-1);
  r.quit = Flag(*m, "quit", false);
  r.complete = Flag(*m, "complete", true);
  const Value* players = Field(*m, "players");
  const Array* list = players ? players->get<Array>() : nullptr;
  if (!list || list->size() > kMaxReportedPlayers) return false;
  for (const Value& pv : *list) {
    const Map* p = pv.get<Map>();
    const Value* name = p ? Field(*p, "name") : nullptr;
    const std::string* n = name ? name->get<std::string>() : nullptr;
    if (!n) return false;
    Figures f;
    for (const char* key : kFigureNames) {
      auto c = Count(*p, key);
      if (!c) return false;
      f.v.push_back(*c);
    }
    r.players[*n] = std::move(f);
  }
  reports_[actor] = std::move(r);  // a second report replaces the first
  return true;
}

std::optional<std::string> MatchRecorder::Finish(const std::vector<Member>& present, bool force) {
  if (!running_ || reports_.empty()) return std::nullopt;
  // Who took part and is still here must have reported, unless the match is forced to end.
  for (const Participant& p : participants_) {
    const bool here = std::any_of(present.begin(), present.end(), [&](const Member& m) { return m.actor == p.actor; });
    if (here && !reports_.count(p.actor) && !force) return std::nullopt;
  }
  const ClientReport* master = nullptr;
  for (const auto& [actor, r] : reports_) {
    if (r.fromMaster) master = &r;
  }
  const ClientReport& global = master ? *master : reports_.begin()->second;
  nlohmann::ordered_json record;
  record["match"] = key_;
  record["redScore"] = redScore_.value_or(0);
  record["blueScore"] = blueScore_.value_or(0);
  record["quit"] = global.quit;
  record["complete"] = global.complete;
  bool anyFlag = false;
  auto players = nlohmann::ordered_json::array();
  for (const Participant& p : participants_) {
    // A panel credits the winning goal to its own team only, so the player's team speaks for it.
    std::vector<std::pair<const ClientReport*, const Figures*>> seen;
    for (int pass = 0; pass < 2 && seen.empty(); ++pass) {
      for (const auto& [actor, r] : reports_) {
        if (pass == 0 && r.team != p.team) continue;
        auto it = r.players.find(p.nickName);
        if (it == r.players.end()) it = r.players.find(p.userId);
        if (it != r.players.end()) seen.push_back({&r, &it->second});
      }
    }
    if (seen.empty()) continue;
    bool flagged = !std::all_of(seen.begin(), seen.end(), [&](const auto& s) { return *s.second == *seen[0].second; });
    Figures f = *seen[0].second;
    if (flagged) {
      auto own = reports_.find(p.actor);
      auto pick = std::find_if(seen.begin(), seen.end(), [](const auto& s) { return s.first->fromMaster; });
      if (pick != seen.end()) {
        f = *pick->second;
      } else if (own != reports_.end()) {
        for (const auto& s : seen) {
          if (s.first == &own->second) f = *s.second;
        }
      }
    }
    if (anyGoalRelayed_) {
      const int64_t goals = relayedGoals_.count(p.actor) ? relayedGoals_.at(p.actor) : 0;
      flagged |= f.v[kGoals] != goals;
      f.v[kGoals] = goals;
    }
    if (redScore_ && blueScore_ && (p.team == kRed || p.team == kBlue)) {
      const int32_t mine = p.team == kRed ? *redScore_ : *blueScore_, theirs = p.team == kRed ? *blueScore_ : *redScore_;
      const int64_t won = mine > theirs ? 1 : 0;
      flagged |= f.v[kWins] != won;
      f.v[kWins] = won;
    }
    nlohmann::ordered_json j;
    j["user"] = p.userId;
    auto own = reports_.find(p.actor);
    j["character"] = own != reports_.end() ? own->second.character : -1;
    for (size_t i = 0; i < kFigureCount; ++i) j[kFigureNames[i]] = f.v[i];
    j["doubleXP"] = own != reports_.end() ? own->second.doubleXP : 0;
    j["flagged"] = flagged;
    anyFlag |= flagged;
    players.push_back(std::move(j));
  }
  record["flagged"] = anyFlag;
  record["players"] = std::move(players);
  running_ = false;
  return record.dump();
}

}  // namespace zv::realtime
