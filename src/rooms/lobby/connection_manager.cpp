#include "rooms/lobby/connection_manager.h"

#include "account/web_services.h"
#include "frontend/audio_manager.h"
#include "frontend/level_manager.h"
#include "platform/core/app.h"
#include "platform/device/device.h"
#include "platform/net/net_client.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "progression/advertise.h"
#include "rooms/game_random.h"
#include "progression/player_data.h"
#include "rooms/lobby_rules.h"
#include "rooms/lobby/lobby_rows.h"
#include "rooms/realtime_config.h"
#include "rooms/room_link.h"
#include "rooms/utilit.h"

namespace zv::game {

namespace {
constexpr const char* kRegionKey = "Region";
constexpr double kSearchFirstWait = 1.0;
constexpr double kSearchStep = 0.5;
constexpr const char* kConnectionLost = "The connection to the room service was lost. Try again to reconnect.";

void SetActive(const Ref<GameObject>& obj, bool on) {
  if (GameObject* o = obj.get()) o->SetActive(on);
}
void SetText(const Ref<ui::Text>& label, const std::string& text) {
  if (ui::Text* l = label.get()) l->text = text;
}
std::string TextOf(const Ref<ui::Text>& label, const std::string& fallback = {}) {
  const ui::Text* l = label.get();
  return l ? l->text : fallback;
}
std::string InputOf(const Ref<ui::InputField>& field) {
  const ui::InputField* f = field.get();
  return f ? f->text() : std::string{};
}
void ClearInput(const Ref<ui::InputField>& field) {
  if (ui::InputField* f = field.get()) f->SetText("");
}
}  // namespace

LocalLobbyData LobbyDataOf(const PlayerData& profile, int selected) {
  LocalLobbyData d;
  d.userName = profile.userName;
  d.rank = profile.myRank;
  d.characterIndex = selected;
  // For a character the profile lacks, level, perks and weapons keep the struct's defaults, while
  // characterIndex still names the chosen one.
  if (const CharacterData* c = profile.FindCharacter(selected)) {
    d.characterLevel = c->level;
    d.perkSlots = c->selectedPerks;
    d.weapons = c->weaponData;
  }
  return d;
}

bool IsConnectedToInternet() {
  return App::Current()->Service<Device>().reachability() != NetworkReachability::NotReachable;
}

ConnectionManager* ConnectionManager::Instance() { return SceneInstance<ConnectionManager>(); }

net::NetClient& ConnectionManager::Net() { return app().Service<net::NetClient>(); }

void ConnectionManager::Awake() {}

void ConnectionManager::Start() {
  // Without the menu's panels (a headless client) the rows still need a parent.
  if (!playerList) playerList.Reset(scene().CreateObject("PlayerList", &gameObject()));
  if (!roomList) roomList.Reset(scene().CreateObject("RoomList", &gameObject()));
  if (!chatMessage) chatMessage.Reset(scene().CreateObject("ChatMessage", &gameObject()));
  for (auto* panel : {&mainScreen, &matchMakingPanel, &customPanel, &characterSelectionPanel, &playerListScreen,
                      &lockScreen, &matchMakingLoading}) {
    SetActive(*panel, false);
  }
  SetActive(registrationPanel, true);
  SetText(weatherText, vocab::room::kMorning);
  AudioManager::Instance().Play("MainMenu");
  // Back from a match the connection stands: no new one will paint the region row.
  if (Net().InLobby()) CheckRegion();
}

// Registration is paired with OnDisable. The listener captures `this`, so its id is kept to remove
// it before the component goes away.
void ConnectionManager::OnEnable() {
  Net().AddCallbackTarget(this);
  eventListener_ = RoomLink::AddEventListener(
      [this](uint8_t code, const wire::Value& content, int sender) { OnEvent(code, content, sender); });
}

void ConnectionManager::OnDisable() {
  Net().RemoveCallbackTarget(this);
  RoomLink::RemoveEventListener(eventListener_);
  eventListener_ = 0;
}

void ConnectionManager::InitNetwork() {
  if (fromProfile) lobbyData.userName = app().Service<PlayerData>().userName;
  net::NetSettings s = Net().settings();
  const RealtimeConfig& where = app().Service<RealtimeConfig>();
  s.host = where.host;
  s.port = where.port;
  s.useAlternativeUdpPorts = true;
  s.sendRate = 60;
  s.serializationRate = 20;
  s.backgroundTimeout = 120;
  s.authValues = {{"UserID", wire::Value(lobbyData.userName)}};
  s.userId = lobbyData.userName;
  s.ticket = lobbyData.roomTicket;
  s.nickName = lobbyData.userName;
  s.gameVersion = kGameVersion;
  s.preferredRegion = app().Service<PreferencesStore>().GetInt(kRegionKey, 0);
  pendingSettings_ = s;
}

void ConnectionManager::Connect() {
  if (!IsConnectedToInternet() || userLimitReached_) return;
  net::NetClient& net = Net();
  if (!net.IsConnected()) {
    if (net.state() == net::ClientState::Connecting) return;
    ShowWaiting(TextOf(waitingScreenText, "Loading..."));
    StopRoutine(connecting_);
    // A signed-in player brings a ticket; anyone else is told by the server to sign in.
    if (lobbyData.roomTicket.empty() && app().Service<PlayerData>().userID > 0) {
      connecting_ = StartRoutine(ConnectWithTicket());
    } else {
      net.ConnectUsingSettings(pendingSettings_);
    }
  } else if (net.InRoom()) {
    net.LeaveRoom();
  }
}

void ConnectionManager::Disconnect() { Net().Disconnect(); }

// The region goes both into the pending settings, for the reconnection OnDisconnected makes when
// isRegionChanged is set, and into the preferences, where InitNetwork reads it next time.
void ConnectionManager::ChangeRegion(int regionCode) {
  Net().Disconnect();
  pendingSettings_.preferredRegion = regionCode;
  isRegionChanged = true;
  SetText(waitingScreenText, "Please wait...");
  auto& prefs = app().Service<PreferencesStore>();
  prefs.SetInt(kRegionKey, regionCode);
  prefs.Save();
}

void ConnectionManager::CheckRegion() {
  const net::Region* current = Net().region();
  selectedRegion_ = current ? current->code : std::string{};
  for (auto& ref : regionButtons) {
    ui::Button* b = ref.get();
    if (!b) continue;
    auto* image = b->GetComponent<ui::Image>();
    ui::Text* label = b->transform().childCount() > 0
                          ? b->transform().GetChild(0)->gameObject().GetComponent<ui::Text>()
                          : nullptr;
    const bool selected = current && b->gameObject().name() == current->code;
    if (image) {
      image->sprite = selected ? selectedRegionSprite : unselectedRegionSprite;
      image->color = selected ? Color::Bytes(255, 255, 255, 64) : Color::White();
    }
    if (label) label->color = selected ? kRegionLabelSelected : kRegionLabel;
    b->SetInteractable(!selected);
  }
}

void ConnectionManager::MatchMaking(bool isOpen) { SetActive(matchMakingPanel, isOpen); }
void ConnectionManager::Custom(bool isOpen) { SetActive(customPanel, isOpen); }

void ConnectionManager::Host(int type) {
  if (type < 0 || type > 3) return;
  if (!Net().IsConnected()) return ShowConnectionLost();
  matchMakingType = static_cast<MatchMakingType>(type);
  if (type <= 2) SetActive(matchMakingLoading, true);
  StopRoutine(searchRooms);
  searchRooms = StartRoutine(SearchRooms());
}

Routine ConnectionManager::ConnectWithTicket() {
  const std::string url = WebServices::RoomTicketUrl() + "?Region=" + std::to_string(pendingSettings_.preferredRegion);
  HttpResult r = co_await WebServices::Get(url);
  std::string_view ticket = WebServices::Trim(r.text);
  // Without a ticket the room server refuses the connection with its reason, which the
  // player is shown: a connection that is never tried would say nothing.
  pendingSettings_.ticket = r.ok() && ticket.starts_with("zt1.") ? std::string(ticket) : std::string();
  if (!r.ok()) WebServices::LogRequestError(app().log(), "ConnectionManager_RoomTicket", r.error);
  net::NetClient& net = Net();
  if (net.IsConnected() || net.state() == net::ClientState::Connecting) co_return;
  net.ConnectUsingSettings(pendingSettings_);
}

// Works on one snapshot of the room list taken after the first wait, so rooms listed later are not
// considered. With three candidates that do not qualify, the waits are 1 + 0.5 + 3 x 0.5 + 0.5 =
// 3.5 before a room is created; if the second qualifies they add up to 3 before the join.
Routine ConnectionManager::SearchRooms() {
  // The zv:: prefix is needed, since a plain Wait would name this class's overlay method.
  co_await zv::Wait(kSearchFirstWait);
  const std::vector<wire::RoomInfo> kept = lobby::SearchCandidates(Net().roomList(), matchMakingType);
  co_await zv::Wait(kSearchStep);
  std::string found;
  for (const wire::RoomInfo& room : kept) {
    if (lobby::QualifiesForQuickJoin(room)) {
      found = room.name;
      co_await zv::Wait(kSearchStep);
      break;
    }
    co_await zv::Wait(kSearchStep);
  }
  co_await zv::Wait(kSearchStep);
  if (!found.empty()) {
    JoinRoom(found, "");
  } else {
    CreateRoom();
  }
}

// Stopping the routine also drops the join or creation it would have ended in.
void ConnectionManager::CancelMatchMaking() {
  if (matchMakingType != MatchMakingType::Custom) SetActive(matchMakingLoading, false);
  StopRoutine(searchRooms);
  searchRooms = {};
}

void ConnectionManager::CreateRoom() {
  wire::RoomOptions o;
  o.playerTtlMs = 0;
  o.emptyRoomTtlMs = 0;
  o.publishUserId = true;
  o.isOpen = true;
  o.isVisible = true;
  o.cleanupCacheOnLeave = false;
  o.lobbyProperties = {std::begin(vocab::kLobbyKeys), std::end(vocab::kLobbyKeys)};
  const std::string password = InputOf(roomPasswordInputField);
  o.customProperties = {Prop(vocab::room::Locked, !password.empty()),
                        Prop(vocab::room::Status, vocab::room::kStatusMatching),
                        Prop(vocab::room::RoomPing, int32_t(0))};
  int places = PlaceCount(matchMakingType).value_or(0);
  if (matchMakingType == MatchMakingType::Custom) {
    o.customProperties.insert(Prop(vocab::room::Weather, TextOf(weatherText, vocab::room::kMorning)));
    places = std::atoi(TextOf(maxPlayersText, "4").c_str());
    if (!IsValidPlaceCount(places)) places = 4;
  }
  o.maxPlayers = wire::Byte{static_cast<uint8_t>(places)};
  std::string name = InputOf(roomNameInputField);
  if (name.empty()) name = RoomLink::LocalNickName();
  for (const wire::RoomInfo& r : Net().roomList()) {
    if (!r.removed && r.name == name) {
      Utilit::Notification("Room name is already available, choose another name");
      return;
    }
  }
  if (!Net().CreateRoom(name, o, password)) {
    if (!Net().IsConnected()) ShowConnectionLost();
    return;
  }
  SetActive(mainScreen, false);
  ShowWaiting("Creating room, please wait...");
}

void ConnectionManager::JoinRoom() { JoinRoom(confirmRoomName, InputOf(roomJoinInputField)); }

void ConnectionManager::JoinRoom(const std::string& roomName, const std::string& password) {
  if (!Net().JoinRoom(roomName, password)) {
    // Busy joining already: the first press stands.
    if (!Net().IsConnected()) ShowConnectionLost();
    return;
  }
  ShowWaiting("Joining " + roomName + ", please wait...");
}

void ConnectionManager::JoinListedRoom(const std::string& roomName, bool locked) {
  if (locked) {
    ShowPasswordPrompt(roomName);
  } else {
    JoinRoom(roomName, "");
  }
}

void ConnectionManager::ShowPasswordPrompt(const std::string& roomName) {
  confirmRoomName = roomName;
  SetText(roomJoinRoomTitleText, roomName);
  SetActive(roomJoinRoomPasswordInputPanel, true);
}

// A fade in progress is stopped, so a new miss starts again from full red and two routines never
// write the label together.
void ConnectionManager::WrongPassword() {
  StopRoutine(wrongPswd);
  wrongPswd = StartRoutine(WrongPasswordFade());
}

Routine ConnectionManager::WrongPasswordFade() {
  double elapsed = 0.0;
  while (true) {
    // it stands long enough to be read, then fades
    const double fading = std::max(0.0, elapsed - kWrongPasswordHoldSeconds);
    const bool done = fading > 1.0;
    wrongPasswordAlpha_ = done ? 0 : static_cast<int>(255.0 * (1.0 - fading) + 0.5);
    if (ui::Text* label = wrongPassword.get()) {
      label->color = kWrongPasswordColor;
      label->color.a = static_cast<float>(wrongPasswordAlpha_) / 255.f;
    }
    if (done) co_return;
    co_await NextFrame();
    elapsed += app().time().deltaTime();
  }
}

void ConnectionManager::ChangeMaxPlayers(bool isNext) {
  const int current = std::atoi(TextOf(maxPlayersText, "4").c_str());
  SetText(maxPlayersText, std::to_string(lobby::NextMaxPlayers(current, isNext)));
}

void ConnectionManager::ChangeWeather(bool isNext) {
  SetText(weatherText, lobby::NextWeather(TextOf(weatherText, vocab::room::kMorning), isNext));
}

void ConnectionManager::LeaveRoom() {
  if (Net().InRoom()) Net().LeaveRoom();
  Advertise::Instance().ShowInterstitialAd();
  ShowWaiting("Leaving room,Please wait...");
}

// Only checks the network again and shows or hides the error panel; it does not connect.
void ConnectionManager::RetryInternet() {
  SetActive(waitingScreen, false);
  SetActive(waitingScreen2, false);
  SetActive(internetErrorPanel, !IsConnectedToInternet());
}

// Uses its own overlay, so HideWaiting does not close it and it does not disturb the connection's
// text.
void ConnectionManager::Wait(bool isShow, const std::string& message) {
  SetActive(waitingScreen2, isShow);
  SetText(waitingScreen2Text, message.empty() ? "Loading..." : message);
}

void ConnectionManager::ShowWaiting(const std::string& text) {
  SetText(waitingScreenText, text);
  SetActive(waitingScreen, true);
}

void ConnectionManager::HideWaiting() {
  SetActive(waitingScreen, false);
  // Connect reuses whatever text is here, so it is reset to keep an old message from showing up
  // again.
  SetText(waitingScreenText, "Loading...");
}

// Both flags are cleared, so a later disconnection is followed by a reconnection only if one is
// set anew.
void ConnectionManager::OnConnectedToMaster() {
  SetActive(waitingScreen, false);
  isDisconnected = false;
  isRegionChanged = false;
  CheckRegion();
}

void ConnectionManager::ShowConnectionLost() {
  // Said at once, and the player's next action finds a connection on its way.
  CancelMatchMaking();
  HideWaiting();
  Utilit::Notification(kConnectionLost);
  Connect();
}

void ConnectionManager::OnDisconnected(const std::string& reason) {
  if (!isRegionChanged && !isDisconnected && !Net().lastDisconnectLocal()) {
    app().log().Warn("lost the room service: " + reason);
    CancelMatchMaking();
    HideWaiting();
    Utilit::Notification(kConnectionLost);
  }
  if (isRegionChanged) {
    isRegionChanged = false;
    Connect();
  } else if (isDisconnected) {
    isDisconnected = false;
    Invoke("Connect", kRetryDelay, [this] { Connect(); });
  }
}

// Every failed attempt schedules the next, so retries go on until one succeeds or Connect returns
// early.
void ConnectionManager::OnConnectionFailed(const std::string&) {
  Invoke("Connect", kRetryDelay, [this] { Connect(); });
}

void ConnectionManager::OnUserLimitReached() {
  userLimitReached_ = true;
  HideWaiting();
  if (LevelManager* levels = LevelManager::Instance()) levels->ShowLoadingScreen();
}

void ConnectionManager::OnCreatedRoom() {
  // Custom rooms were created with their weather. For the others the creator draws from 0 to 9,
  // both ends included, so ten values are possible.
  if (matchMakingType != MatchMakingType::Custom) {
    RoomLink::SetRoomProperties(
        {Prop(vocab::room::Weather, lobby::WeatherForDraw(GameRandom::Current().Range(0, 9)))});
  }
  HideWaiting();
}

void ConnectionManager::OnCreateRoomFailed(int32_t, const std::string&) { ReturnToMainScreen(); }

void ConnectionManager::OnJoinRoomFailed(int32_t code, const std::string& message) {
  if (code != int32_t(wire::ErrorCode::WrongPassword)) return ReturnToMainScreen();
  // The prompt stays for another try, with the server's reason.
  HideWaiting();
  SetText(wrongPassword, message);
  WrongPassword();
}

void ConnectionManager::OnLeftRoom() {
  ReturnToMainScreen();
  // Cleared on leaving but not after a failed creation, where the typed password stays for another
  // try.
  ClearInput(roomPasswordInputField);
}

// Shared by leaving and by failed joins and creations. The search is cancelled too, so it cannot
// open a room behind the main screen.
void ConnectionManager::ReturnToMainScreen() {
  StopLobbyRefresh();
  CancelMatchMaking();
  SetActive(playerListScreen, false);
  SetActive(waitingScreen, false);
  SetActive(mainScreen, true);
  // chatLines_ holds bare pointers, so it is emptied right after its objects are destroyed.
  for (GameObject* line : chatLines_) scene().Destroy(line);
  chatLines_.clear();
  lobbyLines_.clear();
  ClearInput(chatMessageInputField);
}

}  // namespace zv::game
