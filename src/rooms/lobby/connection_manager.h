#pragma once
// The main menu's link to the room service: set-up, connecting and the reconnection
// rules, regions, the quick search, custom and password rooms, leaving, the busy
// overlays; and the room lobby: rows, teams, readiness, chat, bot filling, the balanced
// start and its countdown, the room browser and the per-frame ping publishing.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/ai_participant.h"
#include "common/match_making_type.h"
#include "common/team.h"
#include "common/weapon_data.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/color.h"
#include "platform/net/net_callbacks.h"
#include "platform/net/net_types.h"
#include "platform/render/color.h"
#include "platform/ui/sprite.h"
#include "rooms/start_plan.h"

namespace zv::ui {
class Button;
class Image;
class InputField;
class Text;
}  // namespace zv::ui

namespace zv::net {
class NetClient;
}

namespace zv::game {

// "Wrong password" stays this long before it fades over a second, in a red that reads on
// the prompt's navy.
inline constexpr double kWrongPasswordHoldSeconds = 2.5;
inline const Color kWrongPasswordColor = Color::Bytes(255, 120, 110);

class PlayerListItem;
class RoomListItem;

// What the lobby shows of the local player. The profile fills it once it is loaded; until
// then (and in tools) the caller sets it.
struct LocalLobbyData {
  std::string userName;
  // A room ticket from a login elsewhere (tools, tests); empty: the signed-in player fetches one.
  std::string roomTicket;
  int rank = 0;
  int characterIndex = 0;
  int characterLevel = 1;
  // The selected character's four perk slots (-1: empty) and the weapons it owns.
  std::array<int, 4> perkSlots{-1, -1, -1, -1};
  std::vector<WeaponData> weapons;
};

class PlayerData;
// What the lobby shows of the signed-in profile with character `selected` chosen: a
// character not owned shows at level 1 with no perks.
LocalLobbyData LobbyDataOf(const PlayerData& profile, int selected);

// True when the device reports any network.
bool IsConnectedToInternet();

class ConnectionManager : public Component, public net::NetCallbacks {
 public:
  static constexpr double kLobbyRefresh = 0.2;
  static constexpr double kRetryDelay = 1.0;
  // Region button labels: the connected region's and the others'.
  static constexpr Color kRegionLabelSelected = Color::Bytes(42, 91, 17);
  static constexpr Color kRegionLabel = Color::Bytes(215, 96, 11);
  static ConnectionManager* Instance();

  // --- set by the scene ---
  LocalLobbyData lobbyData;
  // The main menu's manager reads `lobbyData` from the signed-in profile (user name at
  // set-up, rank and selected character on entering a room); tools set it themselves.
  bool fromProfile = false;
  // Watches the room without a place in it (a bots-only run's host): no row, no team.
  bool spectator = false;
  Ref<ui::InputField> roomNameInputField, roomPasswordInputField, roomJoinInputField, chatMessageInputField;
  Ref<ui::Text> maxPlayersText, weatherText, roomJoinRoomTitleText, wrongPassword;
  Ref<GameObject> roomJoinRoomPasswordInputPanel;
  Ref<GameObject> waitingScreen, waitingScreen2, internetErrorPanel;
  Ref<ui::Text> waitingScreenText, waitingScreen2Text;
  std::vector<Ref<ui::Button>> regionButtons;  // object names are region code names
  ui::Sprite selectedRegionSprite, unselectedRegionSprite;
  Ref<GameObject> mainScreen, registrationPanel, matchMakingPanel, customPanel, characterSelectionPanel,
      playerListScreen, lockScreen, matchMakingLoading, teamUnbalanced;
  Ref<GameObject> playerList, roomList, chatMessage;
  std::string playerRowTemplate, roomRowTemplate, chatLineTemplate;
  std::array<ui::Sprite, 12> redCharImages{}, blueCharImages{};
  Ref<ui::Text> roomNameText;
  Ref<GameObject> readyButton, notReadyButton;
  // In front of the lock screen: the countdown's current line. Beside the ready button:
  // the hint shown while a full lobby waits for this player.
  Ref<ui::Text> countdownText;
  Ref<GameObject> readyHint;

  // --- run-time ---
  MatchMakingType matchMakingType = MatchMakingType::Duo;
  bool isDisconnected = false;
  bool isRegionChanged = false;
  std::string confirmRoomName;
  RoutineId searchRooms, wrongPswd;
  std::map<std::string, Ref<PlayerListItem>> playerListItems;
  std::map<std::string, Ref<RoomListItem>> roomListItems;

  // Connection.
  void InitNetwork();
  void Connect();
  // Any flag set before this decides whether a reconnection follows.
  void Disconnect();
  void ChangeRegion(int regionCode);
  void CheckRegion();
  // Panels.
  void MatchMaking(bool isOpen);
  void Custom(bool isOpen);
  void Host(int type);
  void SetMatchMakingType(MatchMakingType type) { matchMakingType = type; }
  void CancelMatchMaking();
  void CreateRoom();
  // The prompt's join: the room it was opened for, with the password typed.
  void JoinRoom();
  // The server checks the password; a wrong one comes back as a failed join.
  void JoinRoom(const std::string& roomName, const std::string& password);
  void WrongPassword();
  void ChangeMaxPlayers(bool isNext);
  void ChangeWeather(bool isNext);
  void LeaveRoom();
  void RetryInternet();
  void Wait(bool isShow, const std::string& message = {});
  // Lobby.
  void UpdatePlayerList();
  void ChangeTeam();
  void ChangeReadyStatus();
  void SendLobbyMessage();
  void CheckMaxPlayers();
  void AddAI();
  void ShowPasswordPrompt(const std::string& roomName);
  // A listed room's join (browser row, friend row): straight in when it is open, else
  // the password prompt for it.
  void JoinListedRoom(const std::string& roomName, bool locked);
  // The uneven-teams warning's OK.
  void DismissUnbalanced();

  // Observers for tests and tools.
  bool addAIPending() const { return addAIPending_; }
  bool starting() const { return starting_; }
  // The uneven-teams warning has been shown since the room was entered.
  bool unbalancedShown() const { return unbalancedShown_; }
  // Row keys in list order, top first.
  std::vector<std::string> RowOrder() const;
  int readyRows() const;
  const std::vector<std::string>& lobbyLines() const { return lobbyLines_; }
  // The region row's state: the code name of the button that cannot be chosen.
  std::string selectedRegion() const { return selectedRegion_; }
  int wrongPasswordAlpha() const { return wrongPasswordAlpha_; }
  // The service turned this client away as full: no more connecting until a restart.
  bool userLimitReached() const { return userLimitReached_; }

  // Service notifications.
  void OnConnectedToMaster() override;
  void OnDisconnected(const std::string& reason) override;
  void OnConnectionFailed(const std::string& reason) override;
  void OnUserLimitReached() override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(int32_t code, const std::string& message) override;
  void OnJoinRoomFailed(int32_t code, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnLeftRoom() override;
  void OnPlayerEnteredRoom(const net::NetPlayer& player) override;
  void OnPlayerLeftRoom(const net::NetPlayer& player) override;
  void OnMasterClientSwitched(const net::NetPlayer& newMaster) override;
  void OnRoomListUpdate(const std::vector<wire::RoomInfo>& changed) override;
  void OnRoomPropertiesUpdate(const net::Map& changed) override;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  net::NetClient& Net();
  Routine SearchRooms();
  // Fetches a fresh room ticket from the backend, then connects.
  Routine ConnectWithTicket();
  Routine WrongPasswordFade();
  Routine ResetListToTop();
  void ShowWaiting(const std::string& text);
  void HideWaiting();
  void ReturnToMainScreen();
  void OnEvent(uint8_t code, const wire::Value& content, int sender);
  void OnAddAI(const wire::Value& content);
  void OnLobbyMessage(const wire::Value& content, int sender);
  void AddChatLine(const std::string& line);
  void WriteBotTeams();
  // The start: the master decides and announces it, every client follows the room's plan.
  std::optional<StartPlan> RoomPlan() const;
  void DecideStart(bool startable);
  void AnnounceStart();
  void WritePlan(std::optional<StartPlan> plan);
  void FollowStart();
  void LoadMatch(const StartPlan& plan);
  void ShowConnectionLost();
  PlayerListItem& Row(const std::string& name, bool isPlayer);
  void FillRow(PlayerListItem& row, const std::string& name, Team team, int character, int rank, int level);
  void ShowRowPing(PlayerListItem& row, int ms);
  int Members() const;
  void RefreshRoomRows();
  void StopLobbyRefresh();

  int eventListener_ = 0;
  int replayFrames_ = 0;
  bool unbalancedShown_ = false;
  bool unbalancedDismissed_ = false;
  bool loadingMatch_ = false;
  // The open flag this master last asked for, until the room shows it.
  std::optional<bool> flagsWrite_;
  // The master's own start decision, ahead of the room property it wrote.
  bool ownsPlan_ = false;
  std::optional<StartPlan> myPlan_;
  int shownStep_ = -1;
  net::NetSettings pendingSettings_;
  RoutineId connecting_;
  bool lobbyRefreshing_ = false;
  bool userLimitReached_ = false;
  bool addAIPending_ = false;
  bool starting_ = false;
  std::string selectedRegion_;
  int wrongPasswordAlpha_ = 0;
  std::vector<std::string> lobbyLines_;
  std::vector<GameObject*> chatLines_;
};

}  // namespace zv::game
