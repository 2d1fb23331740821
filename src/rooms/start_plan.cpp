#include "rooms/start_plan.h"

#include <cmath>

namespace zv::game {

std::optional<int> StartPlan::SpawnOf(int actor) const {
  for (const auto& [a, s] : playerSpawns) {
    if (a == actor) return s;
  }
  return std::nullopt;
}

wire::Value StartPlanValue(const StartPlan& plan) {
  wire::Array players;
  for (const auto& [actor, spawn] : plan.playerSpawns) {
    players.emplace_back(int32_t(actor));
    players.emplace_back(int32_t(spawn));
  }
  wire::Array bots;
  for (int s : plan.botSpawns) bots.emplace_back(int32_t(s));
  return wire::Value(wire::Array{wire::Value(plan.at), wire::Value(plan.go), wire::Value(std::move(players)),
                                 wire::Value(std::move(bots))});
}

std::optional<StartPlan> ParseStartPlan(const wire::Value& v) {
  const wire::Array* a = v.get<wire::Array>();
  if (!a || a->size() != 4) return std::nullopt;
  const double* at = (*a)[0].get<double>();
  const bool* go = (*a)[1].get<bool>();
  const wire::Array* players = (*a)[2].get<wire::Array>();
  const wire::Array* bots = (*a)[3].get<wire::Array>();
  if (!at || !std::isfinite(*at) || !go || !players || !bots) return std::nullopt;
  if (players->size() % 2 != 0 || players->size() / 2 + bots->size() > size_t(kMaxPlanMembers)) return std::nullopt;
  auto spawn = [](const wire::Value& x) -> std::optional<int> {
    const int32_t* s = x.get<int32_t>();
    if (!s || *s < 0 || *s > kMaxSpawnIndex) return std::nullopt;
    return *s;
  };
  StartPlan plan;
  plan.at = *at;
  plan.go = *go;
  for (size_t i = 0; i < players->size(); i += 2) {
    const int32_t* actor = (*players)[i].get<int32_t>();
    auto s = spawn((*players)[i + 1]);
    if (!actor || !s) return std::nullopt;
    plan.playerSpawns.emplace_back(*actor, *s);
  }
  for (const wire::Value& b : *bots) {
    auto s = spawn(b);
    if (!s) return std::nullopt;
    plan.botSpawns.push_back(*s);
  }
  return plan;
}

std::optional<int> CountdownStep(const StartPlan& plan, double now) {
  const double left = plan.at - now;
  if (left > kStartCountdown) return std::nullopt;
  if (left <= 0) return static_cast<int>(kStartCountdown);
  return static_cast<int>(kStartCountdown) - static_cast<int>(std::ceil(left));
}

}  // namespace zv::game
