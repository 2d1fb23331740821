#include "match/leaver_bots.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "characters/ai_controller.h"
#include "match/field/match_rules.h"
#include "match/game_controller.h"
#include "platform/core/app.h"
#include "rooms/lobby_rules.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"
#include "rooms/start_plan.h"
#include "rooms/utilit.h"

namespace zv::game {

namespace {
std::optional<StartPlan> CommittedPlan() {
  auto v = RoomLink::RoomProperty(vocab::room::StartPlan.name);
  std::optional<StartPlan> plan = v ? ParseStartPlan(*v) : std::nullopt;
  return plan && plan->go ? plan : std::nullopt;
}

std::vector<Team> BotTeamRecord() {
  return lobby::ParseBotTeams(RoomLink::Room(vocab::room::BotTeams, wire::Array{}));
}

// Blue holds the even points, red the odd ones.
Team TeamOfSpawn(int spawn) { return spawn % 2 == 1 ? Team::Red : Team::Blue; }
}  // namespace

bool LeaverBots::LeaversGetBots() {
  auto lock = RoomLink::RoomProperty(vocab::room::Locked.name);
  const bool* locked = lock ? lock->get<bool>() : nullptr;
  return locked && !*locked && CommittedPlan();
}

void LeaverBots::OnEnable() {
  eventListener_ = RoomLink::AddEventListener([this](uint8_t code, const wire::Value& content, int) {
    if (code == Utilit::addAI) OnAddAI(content);
  });
}

void LeaverBots::OnDisable() {
  RoomLink::RemoveEventListener(eventListener_);
  eventListener_ = 0;
}

void LeaverBots::OnAddAI(const wire::Value& content) {
  std::optional<AIParticipant> bot = lobby::ParseAddAI(content);
  if (!bot) {
    app().log().Warn("ignored a bot join that is not of the catalogue's shape");
    return;
  }
  // The master writes the records before it raises the join, so they are here already.
  const size_t index = RoomAIList::aiList().size();
  const std::optional<StartPlan> plan = CommittedPlan();
  const std::vector<Team> teams = BotTeamRecord();
  if (plan && index < plan->botSpawns.size()) bot->spawnIndex = plan->botSpawns[index];
  bot->team = index < teams.size() ? teams[index] : TeamOfSpawn(bot->spawnIndex);
  RoomAIList::AddAI(*bot);
}

void LeaverBots::Update() {
  if (!RoomLink::InRoom() || !RoomLink::IsMasterClient() || !LeaversGetBots()) return;
  HandOverPlaces();
  SpawnMissingBots();
}

void LeaverBots::HandOverPlaces() {
  std::optional<StartPlan> plan = CommittedPlan();
  std::vector<Team> teams = BotTeamRecord();
  const std::vector<AIParticipant> bots = RoomAIList::aiList();
  // Teams the record misses are taken from this client's list; without them, wait.
  for (size_t i = teams.size(); i < plan->botSpawns.size() && i < bots.size(); ++i) teams.push_back(bots[i].team);
  if (teams.size() < plan->botSpawns.size()) return;
  teams.resize(plan->botSpawns.size());
  const std::vector<RoomPlayer> players = RoomLink::Players();
  int handed = 0;
  for (auto it = plan->playerSpawns.begin(); it != plan->playerSpawns.end();) {
    const int actor = it->first;
    if (std::any_of(players.begin(), players.end(), [actor](const RoomPlayer& p) { return p.actor == actor; })) {
      ++it;
      continue;
    }
    // Where he would stand now: his spawn index follows the goals' rotation.
    auto last = RoomLink::LeaverProperty(actor, vocab::player::SpawnIndex.name);
    const int32_t* now = last ? last->get<int32_t>() : nullptr;
    const int spawn = now ? std::clamp<int>(*now, 0, kSpawnPointCount - 1) : it->second;
    plan->botSpawns.push_back(spawn);
    teams.push_back(TeamOfSpawn(spawn));
    it = plan->playerSpawns.erase(it);
    ++handed;
  }
  if (handed == 0) return;
  wire::Map change;
  change.emplace(vocab::room::StartPlan.name, StartPlanValue(*plan));
  change.insert(Prop(vocab::room::BotTeams, lobby::BotTeamsContent(teams)));
  RoomLink::SetRoomProperties(std::move(change));
  std::vector<std::string> taken;
  for (const RoomPlayer& p : players) taken.push_back(p.nickName);
  for (const AIParticipant& b : bots) taken.push_back(b.nickName);
  for (int i = 0; i < handed; ++i) taken.push_back(Utilit::RaiseAddAI(taken));
}

void LeaverBots::SpawnMissingBots() {
  GameController* gc = GameController::Instance();
  if (!gc || !gc->isStart || gc->isMatchComplete) return;
  const int count = static_cast<int>(RoomAIList::aiList().size());
  std::vector<bool> present(static_cast<size_t>(count), false);
  for (AIModification* mod : scene().FindObjectsOfType<AIModification>(true)) {
    if (mod->aiIndex >= 0 && mod->aiIndex < count) present[static_cast<size_t>(mod->aiIndex)] = true;
  }
  for (int i = 0; i < count; ++i) {
    if (!present[static_cast<size_t>(i)]) gc->SpawnBot(i);
  }
}

}  // namespace zv::game
