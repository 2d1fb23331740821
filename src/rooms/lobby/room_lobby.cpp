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
#include "rooms/utilit.h"

namespace zv::game {

namespace {
// A bot's shown ping, fresh on every refresh.
constexpr const char* kSelectedCharacterKey = "SelectedCharacterIndex";
constexpr int kBotPingLow = 76;
constexpr int kBotPingHigh = 150;
constexpr int kBotDelayLow = 5;
constexpr int kBotDelayHigh = 7;
constexpr double kCountdownStep = 1.0;
constexpr int kPublishEveryFrames = 3;
// Cached bot joins replayed to a client entering the room were raised before it came:
// it does not count itself when it places those bots.
constexpr int kReplayFrames = 1;

void SetActive(const Ref<GameObject>& obj, bool on) {
  if (GameObject* o = obj.get()) o->SetActive(on);
}

std::string PerksText(const LocalLobbyData& d) {
  std::string out;
  for (int slot : d.perkSlots) {
    if (slot < 0) continue;
    auto it = std::find_if(d.weapons.begin(), d.weapons.end(),
                           [slot](const WeaponData& w) { return static_cast<int>(w.index) == slot; });
    if (it == d.weapons.end()) continue;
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
  loadingMatch_ = false;
  lastOpenWrite_ = true;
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

PlayerListItem& ConnectionManager::Row(const std::string& name, bool isPlayer) {
  auto it = playerListItems.find(name);
  if (it != playerListItems.end() && it->second) return *it->second;
  GameObject* parent = playerList.get();
  GameObject* obj = playerRowTemplate.empty() ? nullptr
                                              : scene().Instantiate(playerRowTemplate, vec3::zero, kIdentity, parent);
  if (!obj) obj = scene().CreateObject(name, parent);
  obj->SetName(name);
  auto* row = obj->GetComponent<PlayerListItem>();
  if (!row) row = obj->AddComponent<PlayerListItem>();
  row->isPlayer = isPlayer;
  playerListItems[name] = Ref<PlayerListItem>(row);
  return *row;
}

void ConnectionManager::FillRow(PlayerListItem& row, const std::string& name, Team team, int character, int rank,
                                int level) {
  const size_t c = static_cast<size_t>(std::clamp(character, 0, 11));
  if (team == Team::Red) {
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

int ConnectionManager::readyRows() const {
  int n = 0;
  for (const auto& [name, row] : playerListItems) {
    if (row && row->readyShown()) ++n;
  }
  return n;
}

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
  if (Members() != max || readyRows() != max) return;
  if (!lobby::Balanced(lobby::CountTeams(teams, bots), max)) {
    SetActive(lockScreen, false);
    if (GameObject* w = teamUnbalanced.get()) {
      w->transform().SetAsLastSibling();
      w->SetActive(true);
    }
    unbalancedShown_ = true;
    return;
  }
  StartMatch();
}

void ConnectionManager::StartMatch() {
  StopLobbyRefresh();
  starting_ = true;
  SetActive(teamUnbalanced, false);
  SetActive(lockScreen, true);
  if (RoomLink::IsMasterClient()) {
    std::vector<RoomPlayer> players = RoomLink::Players();
    if (spectator) {
      players.erase(std::remove_if(players.begin(), players.end(),
                                   [](const RoomPlayer& p) { return p.actor == RoomLink::LocalActor(); }),
                    players.end());
    }
    std::vector<Team> playerTeams, botTeams;
    for (const RoomPlayer& p : players) playerTeams.push_back(p.team);
    std::vector<AIParticipant>* records = RoomAIList::Records();
    if (records) {
      for (const AIParticipant& b : *records) botTeams.push_back(b.team);
    }
    const lobby::SpawnIndexes idx = lobby::AssignSpawnIndexes(playerTeams, botTeams);
    for (size_t i = 0; records && i < records->size(); ++i) (*records)[i].spawnIndex = idx.bots[i];
    for (size_t i = 0; i < players.size(); ++i) {
      if (idx.players[i]) {
        RoomLink::SetPlayerProperties(players[i].actor, {Prop(vocab::player::SpawnIndex, int32_t(*idx.players[i]))});
      }
    }
  }
  StopRoutine(startGame);
  startGame = StartRoutine(StartGame());
}

Routine ConnectionManager::StartGame() {
  if (RoomLink::IsMasterClient()) Net().SetRoomOpenVisible(false, false);
  const auto& lines = lobby::CountdownLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (RoomLink::IsMasterClient()) Utilit::RaiseEvent(Utilit::lobbyMessage, {wire::Value(lines[i])});
    if (i + 1 < lines.size()) co_await zv::Wait(kCountdownStep);
  }
  // Any other client loads on the master's last line: one whose own countdown ran ahead
  // would spawn its character into the master's menu scene, where it is lost.
  co_await zv::Until([this] { return loadingMatch_ || RoomLink::IsMasterClient(); });
  LoadMatch();
}

void ConnectionManager::LoadMatch() {
  if (loadingMatch_) return;
  loadingMatch_ = true;
  StopLobbyRefresh();
  RoomLink::LoadNetworkedScene(kGameSceneName);
}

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
  SetActive(readyButton, !ready);
  SetActive(notReadyButton, ready);
}

void ConnectionManager::CheckMaxPlayers() {
  CancelInvoke("AddAI");
  addAIPending_ = false;
  if (!RoomLink::InRoom()) return;
  if (static_cast<int>(playerListItems.size()) == RoomLink::MaxPlayers() || !RoomLink::IsMasterClient()) return;
  auto password = RoomLink::RoomProperty(vocab::room::Password.name);
  const std::string* text = password ? password->get<std::string>() : nullptr;
  if (!text || !text->empty()) return;  // no key, or a locked room: never bots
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
  GameRandom& rnd = GameRandom::Current();
  AIParticipant bot;
  bot.nickName = lobby::UniqueBotName(taken, [&rnd] { return rnd.Range(0, 77); });
  bot.aiRank = Utilit::GetRandomPlayerRank(rnd.Range(0, 8));
  bot.characterLevel = Utilit::GetRandomCharacterLevel(rnd.Range(0, 8));
  bot.characterIndex = Utilit::GetRandomCharacter(rnd.Range(0, 8));
  const int extra = rnd.Range(0, 8);
  bot.weaponData = Utilit::GetRandomWeapons();
  Utilit::RaiseEvent(Utilit::addAI, lobby::AddAIContent(bot, extra), true);
}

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
  std::vector<Team> teams;
  for (const RoomPlayer& p : RoomLink::Players()) {
    if (replayFrames_ > 0 && p.actor == RoomLink::LocalActor()) continue;
    teams.push_back(p.team);
  }
  bot->team = lobby::BotTeam(lobby::CountTeams(teams, RoomAIList::aiList()));
  RoomAIList::AddAI(*bot);
  CheckMaxPlayers();
}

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
  lobbyLines_.push_back(*line);
  // The master's last countdown line is its scene load: a client whose own countdown
  // runs behind loads now, or the master's first spawns would land in this menu scene.
  const net::NetRoom* room = Net().room();
  if (*line == lobby::CountdownLines().back() && room && sender == room->masterClientId) LoadMatch();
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
  text->text = *line;
  chatLines_.push_back(obj);
  StartRoutine(ResetListToTop());
}

Routine ConnectionManager::ResetListToTop() {
  co_await EndOfFrame();
  auto* scroll = chatMessage ? chatMessage->GetComponent<ui::ScrollRect>() : nullptr;
  if (scroll && scroll->content) ui::ForceRebuildLayoutImmediate(*scroll->content);
  if (scroll) scroll->SetNormalizedPosition({0.f, 0.f});
  if (scroll && scroll->content) ui::ForceRebuildLayoutImmediate(*scroll->content);
}

void ConnectionManager::OnPlayerEnteredRoom(const net::NetPlayer&) { CheckMaxPlayers(); }
void ConnectionManager::OnPlayerLeftRoom(const net::NetPlayer&) { CheckMaxPlayers(); }
void ConnectionManager::OnMasterClientSwitched(const net::NetPlayer&) { CheckMaxPlayers(); }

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
    row->password.clear();
    auto pw = room.properties.find(vocab::room::Password.name);
    const std::string* pwText = pw != room.properties.end() ? pw->second.get<std::string>() : nullptr;
    const bool locked = pwText && !pwText->empty();
    if (locked) row->password = *pwText;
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
      // place; a leaver opens it again. The start then closes and hides it for good.
      const bool open = Members() < RoomLink::MaxPlayers();
      if (!starting_ && !loadingMatch_ && net.room()->isOpen != open && open != lastOpenWrite_) {
        lastOpenWrite_ = open;
        net.SetRoomOpenVisible(open, true);
      }
      wire::Map changes;
      if (RoomLink::Room(vocab::room::RoomPing, -1) != roomPing) changes.insert(Prop(vocab::room::RoomPing, int32_t(roomPing)));
      if (RoomLink::Room(vocab::room::AICount, -1) != aiCount) changes.insert(Prop(vocab::room::AICount, int32_t(aiCount)));
      if (!changes.empty()) RoomLink::SetRoomProperties(std::move(changes));
    }
  }
  if (!(net.InRoom() && static_cast<int>(playerListItems.size()) < RoomLink::MaxPlayers()) && addAIPending_) {
    CancelInvoke("AddAI");
    addAIPending_ = false;
  }
}

}  // namespace zv::game
