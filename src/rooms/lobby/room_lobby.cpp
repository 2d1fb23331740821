// The room lobby side of ConnectionManager: entering, the rows, teams and readiness,
// bot filling, the start, the chat and the room browser.
#include <algorithm>

#include "frontend/level_manager.h"
#include "platform/core/app.h"
#include "platform/net/net_client.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "progression/player_data.h"
#include "rooms/lobby/connection_manager.h"
#include "rooms/game_random.h"
#include "rooms/lobby_rules.h"
#include "rooms/lobby/lobby_rows.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"
#include "rooms/room_seat.h"
#include "rooms/start_plan.h"
#include "rooms/utilit.h"

namespace zv::game {

namespace {
// A bot's shown ping, fresh on every refresh.
constexpr const char* kSelectedCharacterKey = "SelectedCharacterIndex";
constexpr int kBotPingLow = 76;
constexpr int kBotPingHigh = 150;
constexpr int kBotDelayLow = 5;
constexpr int kBotDelayHigh = 7;
// Update publishes pings and room properties on every third frame only.
constexpr int kPublishEveryFrames = 3;
// Cached bot joins replayed to a client entering the room were raised before it came:
// it does not count itself when it places those bots.
constexpr int kReplayFrames = 1;

// An empty reference is passed over, so callers can switch a series of panels without testing each
// one.
void SetActive(const Ref<GameObject>& obj, bool on) {
  if (GameObject* o = obj.get()) o->SetActive(on);
}

// Writes the chosen perks as slot-level pairs: slots 3 and 7 with weapons at levels 2 and 1 give
// "3-2,7-1". Negative slots and slots that match no weapon index are left out.
std::string PerksText(const LocalLobbyData& d) {
  std::string out;
  for (int slot : d.perkSlots) {
    if (slot < 0) continue;
    auto it = std::find_if(d.weapons.begin(), d.weapons.end(),
                           [slot](const WeaponData& w) { return static_cast<int>(w.index) == slot; });
    if (it == d.weapons.end()) continue;
    // The comma is added only once a pair is certain, so a skipped slot leaves no gap.
    if (!out.empty()) out += ",";
    out += std::to_string(slot) + "-" + std::to_string(it->level);
  }
  return out;
}
}  // namespace

void ConnectionManager::OnJoinedRoom() {
  replayFrames_ = kReplayFrames;
  HideWaiting();
  SetActive(mainScreen, false);
  SetActive(matchMakingPanel, false);
  SetActive(customPanel, false);
  SetActive(playerListScreen, true);
  SetActive(roomJoinRoomPasswordInputPanel, false);
  if (ui::InputField* f = roomJoinInputField.get()) f->SetText("");
  SetActive(readyButton, true);
  SetActive(notReadyButton, false);
  starting_ = false;
  unbalancedShown_ = false;
  unbalancedDismissed_ = false;
  loadingMatch_ = false;
  flagsWrite_.reset();
  ownsPlan_ = false;
  myPlan_.reset();
  shownStep_ = -1;
  SetActive(lockScreen, false);
  SetActive(readyHint, false);
  app().Service<RoomSeat>().spectator = spectator;
  if (fromProfile) {
    lobbyData = LobbyDataOf(app().Service<PlayerData>(),
                            app().Service<PreferencesStore>().GetInt(kSelectedCharacterKey, 0));
  }
  if (!spectator) {
    RoomLink::SetLocalTeam(Team::Red);
    RoomLink::SetPlayerProperties(RoomLink::LocalActor(),
                                  {Prop(vocab::player::ReadyStatus, false),
                                   Prop(vocab::player::PlayerRank, int32_t(lobbyData.rank)),
                                   Prop(vocab::player::PlayerSkinIndex, int32_t(lobbyData.characterIndex)),
                                   Prop(vocab::player::CharLevel, int32_t(lobbyData.characterLevel)),
                                   Prop(vocab::player::Perks, PerksText(lobbyData))});
  }
  lobbyRefreshing_ = true;
  InvokeRepeating("UpdatePlayerList", 0.0, kLobbyRefresh, [this] { UpdatePlayerList(); });
  UpdatePlayerList();
  CheckMaxPlayers();
}

void ConnectionManager::StopLobbyRefresh() {
  CancelInvoke("UpdatePlayerList");
  lobbyRefreshing_ = false;
}

// Finds the row for a name or makes one. The name is the key, so equal names would share a row;
// AddAI therefore looks for a bot name that is not taken.
PlayerListItem& ConnectionManager::Row(const std::string& name, bool isPlayer) {
  auto it = playerListItems.find(name);
  // An entry whose row no longer exists counts as absent and is replaced further down.
  if (it != playerListItems.end() && it->second) return *it->second;
  GameObject* parent = playerList.get();
  GameObject* obj = playerRowTemplate.empty() ? nullptr
                                              : scene().Instantiate(playerRowTemplate, vec3::zero, kIdentity, parent);
  // With no template, or none that could be created, a bare object carries the row's state.
  if (!obj) obj = scene().CreateObject(name, parent);
  obj->SetName(name);
  auto* row = obj->GetComponent<PlayerListItem>();
  if (!row) row = obj->AddComponent<PlayerListItem>();
  // Start reads this flag to decide whether the row readies itself, so it is set in the same call
  // that creates the row.
  row->isPlayer = isPlayer;
  playerListItems[name] = Ref<PlayerListItem>(row);
  return *row;
}

void ConnectionManager::FillRow(PlayerListItem& row, const std::string& name, Team team, int character, int rank,
                                int level) {
  // Keeps the picture index inside the twelve portraits: -1 becomes 0 and 15 becomes 11.
  const size_t c = static_cast<size_t>(std::clamp(character, 0, 11));
  if (team == Team::Red) {
    // Red rows move to the top and Blue rows to the bottom on every refresh, which keeps the teams
    // grouped after a change. Two Reds visited as A, B end up as B, A, and the same again next
    // time. A member without a team keeps its place, picture and colour.
    row.transform().SetAsFirstSibling();
    if (auto* img = row.characterImage.get()) img->sprite = redCharImages[c];
    if (auto* t = row.playerNameText.get()) t->color = Color::Bytes(250, 159, 32);
  } else if (team == Team::Blue) {
    row.transform().SetAsLastSibling();
    if (auto* img = row.characterImage.get()) img->sprite = blueCharImages[c];
    if (auto* t = row.playerNameText.get()) t->color = Color::Bytes(40, 207, 255);
  }
  if (auto* t = row.playerRankText.get()) t->text = std::to_string(rank);
  if (auto* t = row.characterLevelText.get()) t->text = std::to_string(level);
  if (auto* t = row.playerNameText.get()) t->text = name;
}

void ConnectionManager::ShowRowPing(PlayerListItem& row, int ms) {
  const Color c = lobby::RowPingColor(ms);
  if (auto* img = row.pingImage.get()) img->color = c;
  if (auto* t = row.playerPingText.get()) {
    t->color = c;
    t->text = lobby::RowPingText(ms);
  }
}

// Counts the marks shown, not the network properties, so a bot counts as soon as its own timer has
// run.
int ConnectionManager::readyRows() const {
  int n = 0;
  for (const auto& [name, row] : playerListItems) {
    if (row && row->readyShown()) ++n;
  }
  return n;
}

// Reads the names from the live child order, top to bottom, and passes over children that are not
// player rows.
std::vector<std::string> ConnectionManager::RowOrder() const {
  std::vector<std::string> out;
  if (const GameObject* list = playerList.get()) {
    for (int i = 0; i < list->transform().childCount(); ++i) {
      const GameObject& child = list->transform().GetChild(i)->gameObject();
      if (child.GetComponent<PlayerListItem>()) out.push_back(child.name());
    }
  }
  return out;
}

// Bots plus players, without the local spectator: two bots and three players, one of them the
// local spectator, make 4.
int ConnectionManager::Members() const {
  int n = static_cast<int>(RoomAIList::aiList().size());
  for (const RoomPlayer& p : RoomLink::Players()) {
    if (!(spectator && p.actor == RoomLink::LocalActor())) ++n;
  }
  return n;
}

void ConnectionManager::UpdatePlayerList() {
  if (!RoomLink::InRoom()) return;
  std::vector<std::string> visited;
  std::vector<Team> teams;
  for (const RoomPlayer& p : RoomLink::Players()) {
    if (spectator && p.actor == RoomLink::LocalActor()) continue;
    if (Net().room()->masterClientId == p.actor) {
      if (auto* t = roomNameText.get()) t->text = p.nickName + "'s Room";
    }
    PlayerListItem& row = Row(p.nickName, true);
    FillRow(row, p.nickName, p.team, RoomLink::Player(p.actor, vocab::player::PlayerSkinIndex, 0),
            RoomLink::Player(p.actor, vocab::player::PlayerRank, 0),
            RoomLink::Player(p.actor, vocab::player::CharLevel, 1));
    if (auto ping = RoomLink::PlayerProperty(p.actor, vocab::player::PlayerPing.name)) {
      if (const int32_t* ms = ping->get<int32_t>()) ShowRowPing(row, *ms);
    }
    if (auto ready = RoomLink::PlayerProperty(p.actor, vocab::player::ReadyStatus.name)) {
      if (const bool* b = ready->get<bool>()) row.SetReady(*b);
    }
    visited.push_back(p.nickName);
    teams.push_back(p.team);
  }
  const std::vector<AIParticipant> bots = RoomAIList::aiList();
  for (const AIParticipant& bot : bots) {
    PlayerListItem& row = Row(bot.nickName, false);
    FillRow(row, bot.nickName, bot.team, bot.characterIndex, bot.aiRank, bot.characterLevel);
    ShowRowPing(row, GameRandom::Current().Range(kBotPingLow, kBotPingHigh));
    visited.push_back(bot.nickName);
  }
  for (auto it = playerListItems.begin(); it != playerListItems.end();) {
    if (std::find(visited.begin(), visited.end(), it->first) == visited.end()) {
      if (PlayerListItem* row = it->second.get()) scene().Destroy(&row->gameObject());
      it = playerListItems.erase(it);
    } else {
      ++it;
    }
  }
  const int max = RoomLink::MaxPlayers();
  const bool full = Members() == max;
  const bool allReady = full && readyRows() == max;
  const bool balanced = lobby::Balanced(lobby::CountTeams(teams, bots), max);
  const bool localReady = RoomLink::Player(RoomLink::LocalActor(), vocab::player::ReadyStatus, false);
  SetActive(readyHint, full && !localReady && !spectator && !starting_);
  if (allReady && !balanced) {
    // Once dismissed, the warning stays away until the teams change or someone unreadies.
    if (!unbalancedDismissed_) {
      SetActive(lockScreen, false);
      if (GameObject* w = teamUnbalanced.get()) {
        w->transform().SetAsLastSibling();
        w->SetActive(true);
      }
    }
    unbalancedShown_ = true;
  } else {
    unbalancedDismissed_ = false;
    if (balanced) SetActive(teamUnbalanced, false);
  }
  DecideStart(allReady && balanced);
  // A place freed by a leaver gets a bot again, whoever was master when he left.
  if (!full && !addAIPending_ && !starting_) CheckMaxPlayers();
}

void ConnectionManager::DismissUnbalanced() {
  unbalancedDismissed_ = true;
  SetActive(teamUnbalanced, false);
}

std::optional<StartPlan> ConnectionManager::RoomPlan() const {
  auto v = RoomLink::RoomProperty(vocab::room::StartPlan.name);
  return v ? ParseStartPlan(*v) : std::nullopt;
}

void ConnectionManager::WritePlan(std::optional<StartPlan> plan) {
  ownsPlan_ = true;
  myPlan_ = plan;
  wire::Map change;
  change.emplace(vocab::room::StartPlan.name, plan ? StartPlanValue(*plan) : wire::Value());
  RoomLink::SetRoomProperties(std::move(change));
}

void ConnectionManager::DecideStart(bool startable) {
  if (!RoomLink::IsMasterClient() || loadingMatch_) return;
  // Until its own write comes back the master goes by what it decided, not by the room.
  const std::optional<StartPlan> plan = ownsPlan_ ? myPlan_ : RoomPlan();
  if (!plan) {
    if (startable) AnnounceStart();
  } else if (!plan->go) {
    if (!startable) {
      WritePlan(std::nullopt);
    } else if (RoomLink::ServerTime() >= plan->at) {
      StartPlan committed = *plan;
      committed.go = true;
      WritePlan(committed);
    }
  }
}

void ConnectionManager::AnnounceStart() {
  std::vector<RoomPlayer> players = RoomLink::Players();
  if (spectator) {
    std::erase_if(players, [](const RoomPlayer& p) { return p.actor == RoomLink::LocalActor(); });
  }
  std::vector<Team> playerTeams, botTeams;
  for (const RoomPlayer& p : players) playerTeams.push_back(p.team);
  for (const AIParticipant& b : RoomAIList::aiList()) botTeams.push_back(b.team);
  const lobby::SpawnIndexes idx = lobby::AssignSpawnIndexes(playerTeams, botTeams);
  StartPlan plan;
  plan.at = RoomLink::ServerTime() + kStartCountdown;
  plan.botSpawns = idx.bots;
  for (size_t i = 0; i < players.size(); ++i) {
    if (!idx.players[i]) continue;
    plan.playerSpawns.emplace_back(players[i].actor, *idx.players[i]);
    // The match reads each player's own property; it goes out before the plan.
    RoomLink::SetPlayerProperties(players[i].actor, {Prop(vocab::player::SpawnIndex, int32_t(*idx.players[i]))});
  }
  Net().SetRoomOpenVisible(false, false);
  flagsWrite_.reset();
  WritePlan(plan);
}

void ConnectionManager::FollowStart() {
  const std::optional<StartPlan> plan = RoomPlan();
  if (plan && plan->go) {
    LoadMatch(*plan);
    return;
  }
  if (!plan) {
    if (starting_) {
      // The master called the start off (someone left or unreadied): back to the lobby.
      starting_ = false;
      shownStep_ = -1;
      SetActive(lockScreen, false);
      if (ui::Text* t = countdownText.get()) t->text.clear();
    }
    return;
  }
  if (!starting_) {
    starting_ = true;
    SetActive(teamUnbalanced, false);
    SetActive(readyHint, false);
    if (GameObject* lock = lockScreen.get()) {
      lock->transform().SetAsLastSibling();
      lock->SetActive(true);
    }
  }
  const std::optional<int> step = CountdownStep(*plan, RoomLink::ServerTime());
  if (!step || *step <= shownStep_) return;
  shownStep_ = *step;
  const std::string& line = lobby::CountdownLines()[static_cast<size_t>(*step)];
  AddChatLine(line);
  if (ui::Text* t = countdownText.get()) t->text = line;
}

void ConnectionManager::LoadMatch(const StartPlan& plan) {
  if (loadingMatch_) return;
  loadingMatch_ = true;
  starting_ = true;
  StopLobbyRefresh();
  CancelInvoke("AddAI");
  addAIPending_ = false;
  if (std::vector<AIParticipant>* records = RoomAIList::Records()) {
    for (size_t i = 0; i < records->size() && i < plan.botSpawns.size(); ++i) {
      (*records)[i].spawnIndex = plan.botSpawns[i];
    }
  }
  LevelManager::Load(kGameSceneName, true);
}

// A ready player cannot switch, and one without a team stays without. Only the local player's team
// is written; the row moves at the next refresh.
void ConnectionManager::ChangeTeam() {
  const int me = RoomLink::LocalActor();
  if (RoomLink::Player(me, vocab::player::ReadyStatus, false)) return;
  const Team t = RoomLink::PlayerTeam(me);
  if (t != Team::None) RoomLink::SetLocalTeam(OtherTeam(t));
}

void ConnectionManager::ChangeReadyStatus() {
  const int me = RoomLink::LocalActor();
  const bool ready = !RoomLink::Player(me, vocab::player::ReadyStatus, false);
  RoomLink::SetPlayerProperties(me, {Prop(vocab::player::ReadyStatus, ready)});
  // The visible button names the next action, so a player who has just become ready sees Not
  // Ready.
  SetActive(readyButton, !ready);
  SetActive(notReadyButton, ready);
}

void ConnectionManager::CheckMaxPlayers() {
  CancelInvoke("AddAI");
  addAIPending_ = false;
  if (!RoomLink::InRoom()) return;
  if (Members() >= RoomLink::MaxPlayers() || !RoomLink::IsMasterClient() || starting_ || loadingMatch_) return;
  auto lock = RoomLink::RoomProperty(vocab::room::Locked.name);
  const bool* locked = lock ? lock->get<bool>() : nullptr;
  if (!locked || *locked) return;  // no flag, or a locked room: never bots
  const int delay = GameRandom::Current().Range(kBotDelayLow, kBotDelayHigh);
  addAIPending_ = true;
  Invoke("AddAI", delay, [this] {
    addAIPending_ = false;
    AddAI();
  });
}

void ConnectionManager::AddAI() {
  if (!RoomLink::IsMasterClient()) return;
  std::vector<std::string> taken;
  for (const auto& [name, row] : playerListItems) taken.push_back(name);
  for (const AIParticipant& b : RoomAIList::aiList()) taken.push_back(b.nickName);
  Utilit::RaiseAddAI(taken);
}

// Codes other than these two are ignored here.
void ConnectionManager::OnEvent(uint8_t code, const wire::Value& content, int sender) {
  if (code == Utilit::addAI) {
    OnAddAI(content);
  } else if (code == Utilit::lobbyMessage) {
    OnLobbyMessage(content, sender);
  }
}

void ConnectionManager::OnAddAI(const wire::Value& content) {
  std::optional<AIParticipant> bot = lobby::ParseAddAI(content);
  if (!bot) {
    app().log().Warn("ignored a bot join that is not of the catalogue's shape");
    return;
  }
  const size_t index = RoomAIList::aiList().size();
  const std::vector<Team> record = lobby::ParseBotTeams(RoomLink::Room(vocab::room::BotTeams, wire::Array{}));
  if (index < record.size()) {
    bot->team = record[index];
  } else {
    // Before the master's record says: the rule, as the master applies it.
    std::vector<Team> teams;
    for (const RoomPlayer& p : RoomLink::Players()) {
      if (replayFrames_ > 0 && p.actor == RoomLink::LocalActor()) continue;
      teams.push_back(p.team);
    }
    bot->team = lobby::BotTeam(lobby::CountTeams(teams, RoomAIList::aiList()));
  }
  RoomAIList::AddAI(*bot);
  if (RoomLink::IsMasterClient()) WriteBotTeams();
  CheckMaxPlayers();
}

void ConnectionManager::WriteBotTeams() {
  std::vector<Team> teams;
  for (const AIParticipant& b : RoomAIList::aiList()) teams.push_back(b.team);
  if (lobby::ParseBotTeams(RoomLink::Room(vocab::room::BotTeams, wire::Array{})) == teams) return;
  RoomLink::SetRoomProperties({Prop(vocab::room::BotTeams, lobby::BotTeamsContent(teams))});
}

void ConnectionManager::OnRoomPropertiesUpdate(const net::Map& changed) {
  // The master's first spawns follow its go in the same delivery: the load must begin
  // before they are handled, or they would land in this menu scene.
  if (changed.count(vocab::room::StartPlan.name) && !loadingMatch_) FollowStart();
  if (!changed.count(vocab::room::BotTeams.name)) return;
  const std::vector<Team> record = lobby::ParseBotTeams(RoomLink::Room(vocab::room::BotTeams, wire::Array{}));
  std::vector<AIParticipant>* bots = RoomAIList::Records();
  for (size_t i = 0; bots && i < bots->size() && i < record.size(); ++i) (*bots)[i].team = record[i];
}

// Empty input sends nothing. The line is not drawn here; chat rows are made in OnLobbyMessage.
void ConnectionManager::SendLobbyMessage() {
  ui::InputField* field = chatMessageInputField.get();
  if (!field || field->text().empty()) return;
  Utilit::RaiseEvent(Utilit::lobbyMessage, {wire::Value(lobby::LobbyLine(RoomLink::LocalNickName(), field->text()))});
  field->SetText("");
}

void ConnectionManager::OnLobbyMessage(const wire::Value& content, int sender) {
  const wire::Array* a = content.get<wire::Array>();
  const std::string* line = a && !a->empty() ? (*a)[0].get<std::string>() : nullptr;
  if (!line) return;
  AddChatLine(*line);
}

void ConnectionManager::AddChatLine(const std::string& line) {
  lobbyLines_.push_back(line);
  GameObject* parent = chatMessage.get();
  if (auto* scroll = parent ? parent->GetComponent<ui::ScrollRect>() : nullptr) {
    if (scroll->content) parent = &scroll->content->gameObject();
  }
  GameObject* obj = chatLineTemplate.empty() ? nullptr
                                             : scene().Instantiate(chatLineTemplate, vec3::zero, kIdentity, parent);
  if (!obj) obj = scene().CreateObject("ChatLine", parent);
  obj->transform().SetAsLastSibling();
  ui::Text* text = obj->GetComponentInChildren<ui::Text>(true);
  if (!text) text = obj->AddComponent<ui::Text>();
  text->text = line;
  chatLines_.push_back(obj);
  StartRoutine(ResetListToTop());
}

Routine ConnectionManager::ResetListToTop() {
  // The wait lets the frame that created the line finish. The chat reference is looked up
  // afterwards, as the object may have gone by then.
  co_await EndOfFrame();
  auto* scroll = chatMessage ? chatMessage->GetComponent<ui::ScrollRect>() : nullptr;
  // The content is measured again before the position is set, so the position refers to a height
  // that includes the new line.
  if (scroll && scroll->content) ui::ForceRebuildLayoutImmediate(*scroll->content);
  if (scroll) scroll->SetNormalizedPosition({0.f, 0.f});
  if (scroll && scroll->content) ui::ForceRebuildLayoutImmediate(*scroll->content);
}

void ConnectionManager::OnPlayerEnteredRoom(const net::NetPlayer&) { CheckMaxPlayers(); }
void ConnectionManager::OnPlayerLeftRoom(const net::NetPlayer&) { CheckMaxPlayers(); }
void ConnectionManager::OnMasterClientSwitched(const net::NetPlayer&) {
  // A new master goes by the room's plan and flags, not by what it last wrote as master before.
  ownsPlan_ = false;
  myPlan_.reset();
  flagsWrite_.reset();
  CheckMaxPlayers();
}

void ConnectionManager::OnRoomListUpdate(const std::vector<wire::RoomInfo>&) { RefreshRoomRows(); }

void ConnectionManager::RefreshRoomRows() {
  std::vector<std::string> listed;
  int i = 0;
  for (const wire::RoomInfo& room : Net().roomList()) {
    if (room.removed) continue;
    listed.push_back(room.name);
    auto it = roomListItems.find(room.name);
    RoomListItem* row = it != roomListItems.end() ? it->second.get() : nullptr;
    if (!row) {
      GameObject* parent = roomList.get();
      if (auto* scroll = parent ? parent->GetComponent<ui::ScrollRect>() : nullptr) {
        if (scroll->content) parent = &scroll->content->gameObject();
      }
      GameObject* obj = roomRowTemplate.empty() ? nullptr
                                                : scene().Instantiate(roomRowTemplate, vec3::zero, kIdentity, parent);
      if (!obj) obj = scene().CreateObject(room.name, parent);
      obj->SetName(room.name);
      row = obj->GetComponent<RoomListItem>();
      if (!row) row = obj->AddComponent<RoomListItem>();
      roomListItems[room.name] = Ref<RoomListItem>(row);
    }
    if (auto* bg = row->GetComponent<ui::Image>()) {
      bg->color = i % 2 == 0 ? Color::Bytes(152, 185, 220, 32) : Color::Clear();
    }
    row->transform().SetAsFirstSibling();
    row->roomName = room.name;
    if (auto* t = row->roomNameText.get()) t->text = room.name;
    auto lock = room.properties.find(vocab::room::Locked.name);
    const bool* flag = lock != room.properties.end() ? lock->second.get<bool>() : nullptr;
    const bool locked = flag && *flag;
    row->locked = locked;
    SetActive(row->lockImage, locked);
    SetActive(row->unlockImage, !locked);
    int count = room.playerCount;
    auto ai = room.properties.find(vocab::room::AICount.name);
    if (ai != room.properties.end()) {
      if (const int32_t* n = ai->second.get<int32_t>()) count += *n;
    }
    if (auto* t = row->playersCountText.get()) {
      t->text = std::to_string(count) + " / " + std::to_string(room.maxPlayers.value);
    }
    auto ping = room.properties.find(vocab::room::RoomPing.name);
    const int32_t* ms = ping != room.properties.end() ? ping->second.get<int32_t>() : nullptr;
    if (auto* t = row->pingText.get()) t->text = ms ? std::to_string(*ms) : "0";
    ++i;
  }
  for (auto it = roomListItems.begin(); it != roomListItems.end();) {
    if (std::find(listed.begin(), listed.end(), it->first) == listed.end()) {
      if (RoomListItem* row = it->second.get()) scene().Destroy(&row->gameObject());
      it = roomListItems.erase(it);
    } else {
      ++it;
    }
  }
}

void ConnectionManager::Update() {
  if (replayFrames_ > 0) --replayFrames_;
  net::NetClient& net = Net();
  if (!net.IsConnected()) return;
  if (app().time().frameCount() % kPublishEveryFrames == 0) {
    // Unchanged values are not written again: readers see the same merged set either way.
    if (net.InRoom() && !spectator) {
      const int ping = net.GetPing();
      if (RoomLink::Player(RoomLink::LocalActor(), vocab::player::PlayerPing, -1) != ping) {
        RoomLink::SetPlayerProperties(RoomLink::LocalActor(), {Prop(vocab::player::PlayerPing, int32_t(ping))});
      }
    }
    if (net.InRoom() && net.IsMasterClient()) {
      std::vector<int> pings;
      for (const RoomPlayer& p : RoomLink::Players()) {
        if (auto v = RoomLink::PlayerProperty(p.actor, vocab::player::PlayerPing.name)) {
          if (const int32_t* ms = v->get<int32_t>()) pings.push_back(*ms);
        }
      }
      const int roomPing = lobby::RoomPing(pings);
      const int aiCount = static_cast<int>(RoomAIList::aiList().size());
      // A room its players and bots fill is closed, so no search sends a human that has no
      // place; a leaver opens it again, also when he was the master. The start closes and
      // hides it; a start called off shows it again.
      const bool open = Members() < RoomLink::MaxPlayers();
      const net::NetRoom& room = *net.room();
      const bool startingHere = starting_ || loadingMatch_ || (ownsPlan_ && myPlan_);
      if (startingHere || (room.isOpen == open && room.isVisible)) {
        flagsWrite_.reset();
      } else if (flagsWrite_ != open) {
        flagsWrite_ = open;
        net.SetRoomOpenVisible(open, true);
      }
      wire::Map changes;
      if (RoomLink::Room(vocab::room::RoomPing, -1) != roomPing) changes.insert(Prop(vocab::room::RoomPing, int32_t(roomPing)));
      if (RoomLink::Room(vocab::room::AICount, -1) != aiCount) changes.insert(Prop(vocab::room::AICount, int32_t(aiCount)));
      if (!changes.empty()) RoomLink::SetRoomProperties(std::move(changes));
    }
  }
  if (net.InRoom() && !loadingMatch_) FollowStart();
  if (!(net.InRoom() && Members() < RoomLink::MaxPlayers()) && addAIPending_) {
    CancelInvoke("AddAI");
    addAIPending_ = false;
  }
}

}  // namespace zv::game
