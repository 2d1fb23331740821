#include "match/game_controller.h"

#include <algorithm>
#include <charconv>

#include "characters/ai_controller.h"
#include "characters/character_motor.h"
#include "characters/extention.h"
#include "characters/player_controller.h"
#include "frontend/audio_manager.h"
#include "frontend/level_manager.h"
#include "frontend/ui_manager.h"
#include "frontend/weather/weather_manager.h"
#include "match/field/ball_id.h"
#include "match/field/match_rules.h"
#include "match/field/player_id.h"
#include "match/goal_event.h"
#include "match/hud_manager.h"
#include "match/leaver_bots.h"
#include "match/match_timer.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/app.h"
#include "platform/core/check.h"
#include "platform/core/reference_check.h"
#include "platform/input/orbit_camera.h"
#include "platform/net/network_view.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/post_effect.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "progression/advertise.h"
#include "progression/player_data.h"
#include "progression/score_manager.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"
#include "rooms/room_seat.h"
#include "rooms/start_plan.h"
#include "rooms/utilit.h"

namespace zv::game {

namespace {
constexpr double kPlayerListInterval = 0.1;
constexpr double kPopupInterval = 0.5;
constexpr double kChatHold = 3.0;

void Release(AIController& bot) {
  if (auto* body = bot.rigidbody.get()) body->SetIsKinematic(false);
  bot.Enable();
}
}  // namespace

GameController* GameController::Instance() { return SceneInstance<GameController>(); }

// Looks the rig up afresh on each call and gives null when cam is empty, so callers test the
// result.
OrbitCamera* GameController::orbitCamera() const {
  GameObject* rig = cam.get();
  return rig ? rig->GetComponentInParent<OrbitCamera>() : nullptr;
}

void GameController::RegisterBall(BallID& ball) {
  ballHolder.ballID.Reset(&ball);
  ballHolder.rigidbody = ball.rigidbody;
  // the camera keeps the ball in frame as well as the local character
  if (OrbitCamera* rig = orbitCamera()) rig->SetSecondTarget(&ball.gameObject());
}

// An empty result means the character has no motor, which is different from false, a motor that is
// not charged.
std::optional<bool> GameController::Powercharged(const PlayerID& character) const {
  if (auto* motor = character.GetComponent<CharacterMotor>()) return motor->inPowercharge;
  return std::nullopt;
}

void GameController::OnEnable() {
  // Match events are heard while the component is enabled; the room callbacks registered in Start
  // stay until OnDestroy.
  eventListener_ = RoomLink::AddEventListener(
      [this](uint8_t code, const wire::Value& content, int) { OnEvent(code, content); });
}

void GameController::OnDisable() {
  RoomLink::RemoveEventListener(eventListener_);
  eventListener_ = 0;
}

void GameController::OnDestroy() {
  for (int id : roomListeners_) RoomLink::RemoveListener(id);
  roomListeners_.clear();
}

void GameController::Start() {
  // The name is the handle by which StopPlayerList cancels this timer, so the two strings must
  // match.
  InvokeRepeating("UpdatePlayerList", 0.0, kPlayerListInterval, [this] { UpdatePlayerList(); });
  roomListeners_.push_back(RoomLink::OnPlayerLeft([this](int actor) { OnOtherPlayerLeft(actor); }));
  // FinishQuit returns at once unless Quit has set isGameOver.
  roomListeners_.push_back(RoomLink::OnLeftRoom([this] { FinishQuit(); }));
  roomListeners_.push_back(RoomLink::OnConnectionFailed([this](const std::string& cause) { OnConnectionFailed(cause); }));
  roomListeners_.push_back(RoomLink::OnDisconnected([this] {
    StopPlayerList();
    Quit();
  }));
  // A new master takes the bots over: they play on from where they are.
  roomListeners_.push_back(RoomLink::OnMasterSwitched([this] {
    // botsPlaying_ is set at "GO" on all clients, not just the master, so a client promoted later
    // knows whether play is on. During a countdown it is false and the bots stay held until
    // CountDown releases them.
    if (botsPlaying_ && RoomLink::IsMasterClient()) ReleaseBots();
  }));
  // A spectator gets no character: playerHolder stays empty, and the code that uses it has to cope
  // with that.
  if (!app().Service<RoomSeat>().spectator) SpawnPlayer();
  if (RoomLink::IsMasterClient()) RoomLink::SetRoomProperties({Prop(vocab::room::BlueTeamScore, 0), Prop(vocab::room::RedTeamScore, 0)});
  UpdateScore();
}

// Aims at the origin at the object's own height, so it turns without tilting. From (3, 1, 4) the
// target is (0, 1, 0).
void GameController::FaceOrigin(GameObject& obj) {
  Vec3 p = obj.transform().position();
  obj.transform().LookAt(Vec3(0.f, p.y, 0.f));
}

void GameController::SpawnPlayer() {
  // The clamp keeps a missing, negative or too large property usable as an index into the spawn
  // points and look angles.
  spawnIndex = std::clamp(RoomLink::Player(RoomLink::LocalActor(), vocab::player::SpawnIndex, 0), 0, kSpawnPointCount - 1);
  const SpawnPoint& sp = playerSpawnPoints[static_cast<size_t>(spawnIndex)];
  GameObject* character = RoomLink::Instantiate(playerTemplate, sp.position, sp.rotation, 0);
  if (!character) return;
  // Set before the callback below, and relied on by IsLocalHuman, CountDown and ResetLocalPlayer
  // to find the own character.
  playerHolder.Reset(character);
  FaceOrigin(*character);
  if (auto* hudManager = HUDManager::Instance()) hudManager->LocalPlayer.Reset(character);
  // The team field is assigned further down, so a callback reading it here still sees its earlier
  // value.
  if (onLocalPlayerSpawned) onLocalPlayerSpawned(*character);
  if (OrbitCamera* rig = orbitCamera()) {
    const Vec2 look = lookAngles[static_cast<size_t>(spawnIndex)];
    rig->SetAngles(look.x, look.y);
    rig->SetTarget(character);
    // Snap comes after the angles and the target so that it acts on the new ones.
    rig->Snap();
    // the ears ride with the own character, so its jumps are heard up close
    if (auto* ears = rig->GetComponent<AudioListener>()) ears->follow.Reset(character);
  }
  team = std::string(TeamName(RoomLink::PlayerTeam(RoomLink::LocalActor())));
  if (auto* id = character->GetComponent<PlayerID>()) id->SetTeam(team);
  if (auto* ui = UIManager::Instance()) ui->ChangeUI(team);
}

void GameController::Update() {
  waitTimer = isReset ? waitTimer + app().time().deltaTime() : 0.f;
  if (isStart) return;
  // Only human characters count: the master's bots can reach a client in the same
  // delivery as the last human, and counting them would keep that client from starting.
  int characters = 0;
  for (PlayerID* id : scene().FindObjectsOfType<PlayerID>()) {
    if (!id->GetComponent<AIController>()) ++characters;
  }
  if (characters < HumansExpected()) return;
  isStart = true;
  // The match clock is the master's: the server takes it from nobody else.
  if (RoomLink::IsMasterClient()) {
    RoomLink::SetRoomProperties({Prop(vocab::room::StartTime, RoomLink::ServerTime())});
    SpawnAI();
    SpawnBall();
  }
  StartCountDown();
}

int GameController::HumansExpected() const {
  // The places not taken by bots; but of the players the lobby's start named, only those
  // still in the room: one who left between the start and his spawn is not waited for.
  const int places = RoomLink::MaxPlayers() - static_cast<int>(RoomAIList::aiList().size());
  auto value = RoomLink::RoomProperty(vocab::room::StartPlan.name);
  const std::optional<StartPlan> plan = value ? ParseStartPlan(*value) : std::nullopt;
  if (!plan) return places;
  const std::vector<RoomPlayer> players = RoomLink::Players();
  int present = 0;
  for (const auto& [actor, spawn] : plan->playerSpawns) {
    present += std::any_of(players.begin(), players.end(), [a = actor](const RoomPlayer& p) { return p.actor == a; });
  }
  return std::min(places, present);
}

void GameController::SpawnAI() {
  const int bots = static_cast<int>(RoomAIList::aiList().size());
  for (int i = 0; i < bots; ++i) SpawnBot(i);
}

GameObject* GameController::SpawnBot(int i) {
  const auto bots = RoomAIList::aiList();
  if (i < 0 || i >= static_cast<int>(bots.size())) return nullptr;
  const AIParticipant& bot = bots[static_cast<size_t>(i)];
  const int s = std::clamp(bot.spawnIndex, 0, kSpawnPointCount - 1);
  const SpawnPoint& sp = playerSpawnPoints[static_cast<size_t>(s)];
  GameObject* obj = RoomLink::InstantiateRoomObject(aiTemplate, sp.position, sp.rotation, 0, AIModification::SpawnData(i));
  if (!obj) return nullptr;
  FaceOrigin(*obj);
  if (auto* id = obj->GetComponent<PlayerID>()) {
    id->spawnIndex = s;
    id->SetTeam(std::string(TeamName(bot.team)), bot.nickName);
  }
  if (auto* mod = obj->GetComponent<AIModification>()) mod->Init(i);
  if (onBotSpawned) onBotSpawned(*obj, i);
  if (auto* ai = obj->GetComponent<AIController>(); ai && botsPlaying_) Release(*ai);
  return obj;
}

// The overtime mark goes into the spawn data, which lets OverTime tell the new ball from those of
// regular time.
void GameController::SpawnBall(bool overtime) {
  RoomLink::InstantiateRoomObject(ballTemplate, ballSpawnPoint, kIdentity, 0, BallID::SpawnData(overtime));
}

void GameController::StartCountDown() { StartRoutine(CountDown()); }

// Holds the local player for three one-second steps, then starts the clock and the bots at "GO".
// It serves the first start, the restart after a goal and the start of overtime.
Routine GameController::CountDown() {
  ++countdownRuns_;
  auto show = [this](const char* text) {
    if (auto* label = countDownText.get()) label->text = text;
  };
  auto* controller = playerHolder ? playerHolder->GetComponent<PlayerController>() : nullptr;
  if (controller) controller->Disable();
  AudioManager& audio = AudioManager::Instance();
  show("3");
  audio.Play("Beep");
  co_await Wait(1.0);
  show("2");
  audio.Play("Beep");
  co_await Wait(1.0);
  show("1");
  audio.Play("Beep");
  co_await Wait(1.0);
  // Looked up again because the character may have gone during the three seconds of waiting.
  controller = playerHolder ? playerHolder->GetComponent<PlayerController>() : nullptr;
  if (controller) controller->Enable();
  show("GO");
  audio.Play("GoBeep");
  audio.Play("Whistle");
  if (Timer* clock = timer.get()) {
    // Moves the start forward by the pause, so the time spent waiting is not counted as play.
    // After a goal that is about 8 seconds: 5 in GoalDone and 3 here. At the first start it is 0.
    clock->startTime += waitTimer;
    isReset = false;
    clock->SetEnabled(true);
  } else {
    isReset = false;
  }
  // Set before the master check so that the other clients know it too, in case one of them becomes
  // master during play.
  botsPlaying_ = true;
  if (RoomLink::IsMasterClient()) ReleaseBots();
  co_await Wait(0.5);
  show("");
}

// Gives null both for an unknown view and for a view whose object has no PlayerID.
PlayerID* GameController::FindCharacter(int viewId) const {
  NetworkView* view = RoomLink::FindView(viewId);
  return view ? view->GetComponent<PlayerID>() : nullptr;
}

// False for bots, for other people's characters, and for everyone when this client is a spectator.
bool GameController::IsLocalHuman(const PlayerID& id) const {
  return playerHolder && &id.gameObject() == playerHolder.get();
}

void GameController::Goal(int instanceID, const std::string& scorerName) {
  if (goldenGoal_) return;  // the match is over once its sequence has run
  isReset = true;
  // Overtime has no end of its own: its first goal decides the match.
  goldenGoal_ = isOverTime;
  bool hatTrick = false;
  PlayerID* scorer = instanceID == -1 ? nullptr : FindCharacter(instanceID);
  if (instanceID == -1) {
    AddPopup(eventImages[kGoalPictureIndex], scorerName + "\nScored..!!", kGoalEventIndex);
    winningGoalScorerBlueTeam.Reset();
    winningGoalScorerRedTeam.Reset();
  } else if (scorer) {
    scorer->AddScore(kGoalPoints);
    scorer->goals += 1;
    if (scorer->team == Team::Blue) winningGoalScorerBlueTeam.Reset(scorer);
    if (scorer->team == Team::Red) winningGoalScorerRedTeam.Reset(scorer);
    if (IsHatTrick(scorer->goals)) {
      scorer->SetScore(kHatTrick);
      if (IsLocalHuman(*scorer)) PlayerData::Instance().MissionProgress(0);
      hatTrick = true;
    }
    if (goldenGoal_) scorer->SetScore(kOvertimeGoal);
    if (IsLocalHuman(*scorer)) {
      AddPopup(eventImages[kGoalPictureIndex], "Goal\n+1000", kGoalEventIndex);
      if (hatTrick) CheckEvent(kHatTrick);
      if (goldenGoal_) CheckEvent(kOvertimeGoal);
    } else {
      int skin = 0;
      bool known = false;
      if (auto* mod = scorer->GetComponent<PlayerModification>()) {
        skin = mod->skinIndex;
        known = true;
      } else if (auto* ai = scorer->GetComponent<AIModification>()) {
        skin = ai->skinIndex;
        known = true;
      }
      if (known) {
        ScoreManager* sm = ScoreManager::Instance();
        ui::Sprite picture = sm ? sm->charSprites[static_cast<size_t>(std::clamp(skin, 0, 11))] : ui::Sprite{};
        AddPopup(picture, scorer->playerName + "\nScored..!!", kGoalEventIndex);
      }
    }
  }
  UpdateScore();
  if (RoomLink::IsMasterClient()) ChangeSpawnIndex();
  StartRoutine(GoalDone());
}

void GameController::UpdateScore() {
  const std::string red = TwoDigits(RoomLink::Room(vocab::room::RedTeamScore, 0));
  const std::string blue = TwoDigits(RoomLink::Room(vocab::room::BlueTeamScore, 0));
  for (auto& label : redTeamScore) {
    if (auto* l = label.get()) l->text = red;
  }
  for (auto& label : blueTeamScore) {
    if (auto* l = label.get()) l->text = blue;
  }
}

// Moves everybody on to their next spawn point. Humans get it through their player property, which
// their own client reads; a bot's index is changed on its PlayerID here, on the master, which also
// places the bots.
void GameController::ChangeSpawnIndex() {
  for (const RoomPlayer& p : RoomLink::Players()) {
    auto current = RoomLink::PlayerProperty(p.actor, vocab::player::SpawnIndex.name);
    const int32_t* a = current ? current->get<int32_t>() : nullptr;
    // A player whose property is missing or not a 32-bit integer is left as he is.
    if (!a) continue;
    RoomLink::SetPlayerProperties(p.actor, {Prop(vocab::player::SpawnIndex, int32_t(NextPlayerSpawnIndex(*a, p.team)))});
  }
  for (PlayerID* id : scene().FindObjectsOfType<PlayerID>(true)) {
    if (!id->GetComponent<AIController>()) continue;
    id->spawnIndex = NextBotSpawnIndex(id->spawnIndex, id->team);
  }
}

void GameController::ReleaseBots() {
  for (AIController* bot : scene().FindObjectsOfType<AIController>(true)) Release(*bot);
}

void GameController::StopBots() {
  botsPlaying_ = false;
  for (AIController* bot : scene().FindObjectsOfType<AIController>(true)) {
    // The controller is switched off before the body is frozen, so it does not set the body moving
    // again.
    bot->Disable();
    if (auto* body = bot->rigidbody.get()) Extention::Freeze(*body);
  }
}

void GameController::ResetLocalPlayer() {
  GameObject* character = playerHolder.get();
  if (!character) return;
  // Motion is stopped before the move, so the character does not carry its old speed to the spawn
  // point.
  if (auto* body = character->GetComponent<Rigidbody>()) Extention::Freeze(*body);
  // The current index is the default, so without a property the character returns to the place it
  // had.
  spawnIndex = std::clamp(RoomLink::Player(RoomLink::LocalActor(), vocab::player::SpawnIndex, int32_t(spawnIndex)), 0,
                          kSpawnPointCount - 1);
  if (OrbitCamera* rig = orbitCamera()) {
    const Vec2 look = lookAngles[static_cast<size_t>(spawnIndex)];
    rig->SetAngles(look.x, look.y);
  }
  const SpawnPoint& sp = playerSpawnPoints[static_cast<size_t>(spawnIndex)];
  Extention::PosRot(character->transform(), sp.position, sp.rotation);
  FaceOrigin(*character);
  // Done last, because the camera has to settle on the character's new position rather than the
  // one it left.
  if (OrbitCamera* rig = orbitCamera()) rig->Snap();
}

void GameController::ResetBots(bool stopMotionFirst) {
  // Cleared before the master check, so all clients agree that the bots are paused.
  botsPlaying_ = false;
  if (!RoomLink::IsMasterClient()) return;
  for (PlayerID* id : scene().FindObjectsOfType<PlayerID>(true)) {
    auto* bot = id->GetComponent<AIController>();
    if (!bot) continue;
    Rigidbody* body = bot->rigidbody.get();
    // GoalDone passes false, since the master's StopBots froze the bodies before its pause;
    // OverTime has no such pause and passes true.
    if (stopMotionFirst && body) Extention::Freeze(*body);
    const SpawnPoint& sp = playerSpawnPoints[static_cast<size_t>(std::clamp(id->spawnIndex, 0, kSpawnPointCount - 1))];
    Extention::PosRot(id->transform(), sp.position, sp.rotation);
    FaceOrigin(id->gameObject());
    // Kinematic holds the bot on its spot through the countdown until ReleaseBots clears it.
    if (body) body->SetIsKinematic(true);
    bot->Disable();
  }
}

Routine GameController::GoalDone() {
  if (Timer* clock = timer.get()) clock->SetEnabled(false);
  StartRoutine(StartEvents());
  if (RoomLink::IsMasterClient()) StopBots();
  co_await Wait(0.3);
  AudioManager::Instance().Play("Goal");
  co_await Wait(0.2);
  AudioManager::Instance().Play("GoalCheerYahoo");
  co_await Wait(4.5);
  if (goldenGoal_) {
    UpdateScore();
    EndGame();
    co_return;
  }
  if (RoomLink::IsMasterClient()) SpawnBall();
  ResetLocalPlayer();
  ResetBots(false);
  StartCountDown();
}

void GameController::DeclareReferences(ReferenceCheck& refs) const {
  refs.Require(cam, "cam");
  refs.Require(timer, "timer");
  refs.Require(countDownText, "countDownText");
  refs.Require(mainCanvas, "mainCanvas");
}

// The score type serves at once as picture index, clip index and key to the text.
void GameController::CheckEvent(int scoreType) { GoalEvent(scoreType, AwardText(scoreType)); }

void GameController::GoalEvent(int eventSpriteIndex, const std::string& eventString) {
  // Seven pictures give indices 0 to 6, so 9 would show picture 6. The clip index is passed on
  // unclamped because SetEvent ignores one that is out of range.
  const size_t i = static_cast<size_t>(std::clamp(eventSpriteIndex, 0, static_cast<int>(eventImages.size()) - 1));
  AddPopup(eventImages[i], eventString, eventSpriteIndex);
}

void GameController::AddPopup(const ui::Sprite& picture, const std::string& text, int clipIndex) {
  GameObject* canvas = mainCanvas.get();
  ZV_CHECK(canvas, this, "no canvas for the award popup");
  // The popup must be a child of the main canvas, since StartEvents looks for popups there.
  GameObject* popup = scene().Instantiate(goalEventTemplate, vec3::zero, kIdentity, canvas);
  ZV_CHECK(popup, this, "no template '" + goalEventTemplate + "' for the award popup");
  // The namespace is needed: inside this class the plain name GoalEvent means the member function.
  if (auto* ev = popup->GetComponent<game::GoalEvent>()) ev->SetEvent(picture, text, clipIndex);
}

Routine GameController::StartEvents() {
  // Waiting for a first child lets awards that arrive over the network after the goal still be
  // shown.
  co_await Until([this] { return mainCanvas && mainCanvas->transform().childCount() > 0; });
  // The child count is read anew each round, so popups added meanwhile get their turn. The canvas
  // is tested again because it may go away during a wait.
  for (int i = 0; mainCanvas && i < mainCanvas->transform().childCount(); ++i) {
    if (auto* ev = mainCanvas->transform().GetChild(i)->gameObject().GetComponent<game::GoalEvent>()) {
      ev->SetEnabled(true);
    }
    // Spaces the popups half a second apart; a child that is not a popup uses up its half second
    // too.
    co_await Wait(kPopupInterval);
  }
}

void GameController::WinningGoal(Team t) {
  if (t != Team::Red && t != Team::Blue) return;
  PlayerID* scorer = (t == Team::Red ? winningGoalScorerRedTeam : winningGoalScorerBlueTeam).get();
  // The award appears just on the client whose own character scored, so a bot's or another
  // player's goal shows nothing here.
  if (!scorer || !IsLocalHuman(*scorer)) return;
  CheckEvent(kWinningGoal);
  // No goal pause follows to show this popup, so the pass over the canvas is started here.
  StartRoutine(StartEvents());
}

void GameController::GameOver() {
  auto parse = [](const Ref<ui::Text>& label) {
    int v = 0;
    // Reads the leading digits of a label: "03" gives 3, and empty or non-numeric text leaves 0.
    // The decision thus rests on what UpdateScore last wrote.
    if (const ui::Text* l = label.get()) std::from_chars(l->text.data(), l->text.data() + l->text.size(), v);
    return v;
  };
  const int red = parse(redTeamScore[0]);
  const int blue = parse(blueTeamScore[0]);
  // Quit sets isGameOver, so a match that is being left gets neither results nor overtime.
  if (isGameOver) return;
  // After a side has emptied, isQuit ends the match even at 2:2; otherwise a draw leads to
  // overtime.
  if (isQuit || red != blue) {
    EndGame();
  } else {
    OverTime();
  }
}

void GameController::RemoveBall(BallID& ball) {
  // The holder is emptied for its own ball alone, as a newer ball may already have been
  // registered.
  if (ballHolder.ballID.get() == &ball) {
    ballHolder.ballID.Reset();
    ballHolder.rigidbody.Reset();
  }
  // If the room removal succeeds there is nothing left to do. Other clients, and a master whose
  // removal fails, destroy their local copy instead.
  if (RoomLink::IsMasterClient() && RoomLink::Destroy(&ball.gameObject())) return;
  scene().Destroy(&ball.gameObject());
}

void GameController::PutBallBack(BallID& ball) {
  if (!RoomLink::IsMasterClient()) return;
  const bool overtime = ball.overtimeBall;
  RemoveBall(ball);
  SpawnBall(overtime);
}

void GameController::EndGame() {
  // Several paths can end a match; this guard keeps the results and the whistle to a single run.
  if (isMatchComplete) return;
  botsPlaying_ = false;
  StopPlayerList();
  isMatchComplete = true;
  if (onMatchEnd) onMatchEnd();
  for (auto& obj : hud) {
    if (GameObject* o = obj.get()) o->SetActive(false);
  }
  // The target markers belong to play, not to the results and the closing shot.
  if (HUDManager* markers = HUDManager::Instance()) markers->SetEnabled(false);
  // the final whistle; the weather's music gives way to the results' own sounds
  AudioManager::Instance().Play("Whistle");
  if (WeatherManager* weather = WeatherManager::Instance()) weather->StopMusic();
  ShowResults();
}

void GameController::OverTime() {
  if (isOverTime) return;
  // Forgets the scorers of regular time, so the winning goal award can go to an overtime goal
  // alone.
  winningGoalScorerBlueTeam.Reset();
  winningGoalScorerRedTeam.Reset();
  isOverTime = true;
  if (Timer* clock = timer.get()) {
    clock->overTime = true;
    clock->startTime += kOvertimeStartShift;
    clock->gameTime = 0.f;
    // The clock rests until "GO" enables it again.
    clock->SetEnabled(false);
  }
  // Makes Update measure the coming countdown, about 3 seconds, which CountDown adds to the start
  // time.
  isReset = true;
  // Each client's clock runs out on its own, so the master's overtime ball may already
  // be here: only the balls of regular time go.
  for (BallID* ball : scene().FindObjectsOfType<BallID>(true)) {
    if (!ball->overtimeBall) RemoveBall(*ball);
  }
  if (RoomLink::IsMasterClient()) SpawnBall(true);
  if (RoomLink::IsMasterClient()) StopBots();
  ResetLocalPlayer();
  ResetBots(true);
  StartCountDown();
}

// Slot 0 is blue's and slot 1 takes any other value, including the "none" of a spectator.
Vec3 GameController::GetMyTeleportPoint() const { return teleportSpawnPoints[team == "blue" ? 0 : 1]; }
Vec3 GameController::GetTeleportPoint(Team t) const { return teleportSpawnPoints[t == Team::Blue ? 0 : 1]; }
Vec3 GameController::GetGoalPost(Team t) const { return goalPosts[t == Team::Blue ? 0 : 1]; }

void GameController::OpenPauseMenu() {
  AudioManager::Instance().Play("MenuOpen");
  if (GameObject* p = pausePanel.get()) p->SetActive(true);
}

void GameController::ClosePauseMenu() {
  AudioManager::Instance().Play("MenuClose");
  if (GameObject* p = pausePanel.get()) p->SetActive(false);
}

void GameController::Quit() {
  Advertise::Instance().ShowInterstitialAd();
  // Must be set before LeaveRoom, because FinishQuit, called once the room is left, checks it.
  isGameOver = true;
  isMatchComplete = false;
  isMatchWin = false;
  if (GameObject* w = waitingScreen.get()) w->SetActive(true);
  if (RoomLink::InRoom()) {
    RoomLink::LeaveRoom();
  } else {
    // Outside a room no "left" callback will follow, so the last step is called directly.
    FinishQuit();
  }
}

void GameController::FinishQuit() {
  if (!isGameOver) return;
  isGameOver = false;
  if (WeatherManager* weather = WeatherManager::Instance()) {
    weather->StopMusic();
    weather->StopAmbience();
  }
  AudioManager& audio = AudioManager::Instance();
  audio.Stop("Cheer");
  audio.Stop("Win");
  audio.Stop("Lose");
  LevelManager::Load("MainMenu", false);
}

void GameController::OnConnectionFailed(const std::string& cause) {
  app().log().Warn("connection failed: " + cause);
  StopPlayerList();
}

void GameController::StopPlayerList() {
  CancelInvoke("UpdatePlayerList");
  listStopped_ = true;
}

void GameController::OnOtherPlayerLeft(int actor) {
  // The room keeps a leaver's objects for later joiners, but nobody drives his character
  // any more: this client drops its copy, and the list strikes his name through.
  for (PlayerController* pc : scene().FindObjectsOfType<PlayerController>()) {
    const auto* view = pc->GetComponent<NetworkView>();
    if (view && view->creatorActorNr() == actor) scene().Destroy(&pc->gameObject());
  }
  // Where leavers hand their places to bots, no team is left empty.
  if (LeaverBots::LeaversGetBots()) return;
  int blue = 0, red = 0;
  for (const RoomPlayer& p : RoomLink::Players()) {
    if (p.team == Team::Blue) ++blue;
    if (p.team == Team::Red) ++red;
  }
  for (const AIParticipant& bot : RoomAIList::aiList()) {
    if (bot.team == Team::Blue) ++blue;
    if (bot.team == Team::Red) ++red;
  }
  if ((blue > 0 && red == 0) || (red > 0 && blue == 0)) {
    isQuit = true;
    GameOver();
  }
}

void GameController::OnEvent(uint8_t code, const wire::Value& content) {
  const wire::Array* data = content.get<wire::Array>();
  if (code == Utilit::addPlayerScore && data) {
    OnAddPlayerScore(*data);
  } else if (code == Utilit::startGame) {
    if (++readyPlayerCount == HumansExpected()) {
      if (RoomLink::IsMasterClient()) {
        RoomLink::SetRoomProperties({Prop(vocab::room::StartTime, RoomLink::ServerTime())});
        SpawnAI();
        SpawnBall();
      }
      StartCountDown();
    }
  } else if (code == Utilit::inGameMessage && data) {
    OnInGameMessage(*data);
  }
}

void GameController::OnAddPlayerScore(const wire::Array& data) {
  auto intAt = [&](size_t i) -> std::optional<int> {
    if (i >= data.size()) return std::nullopt;
    const int32_t* v = data[i].get<int32_t>();
    return v ? std::optional<int>(*v) : std::nullopt;
  };
  // The array holds target view, points, score type and scorer, in that order. One missing or
  // wrongly typed entry discards the whole event, so no half award is booked.
  auto target = intAt(0), points = intAt(1), type = intAt(2), scorer = intAt(3);
  if (!target || !points || !type || !scorer) return;  // not the catalogue's shape
  if (*scorer == -1) return;
  PlayerID* id = FindCharacter(*target);
  if (!id) return;
  id->AddScore(*points);
  id->SetScore(*type);
  PlayerData& profile = PlayerData::Instance();
  const bool local = IsLocalHuman(*id);
  // Mission 17 advances on the own fastest goal, and is reset by the own first goal or by an award
  // to another character.
  if (local) {
    if (*type == kFastestGoal) {
      profile.MissionProgress(6);
      profile.MissionProgress(17);
    } else if (*type == kFirstGoal) {
      profile.MissionProgress(19);
      profile.ResetMission(17);
    }
    profile.MissionProgress(8);
  } else {
    profile.ResetMission(17);
  }
  if (isOverTime) {
    auto* view = id->GetComponent<NetworkView>();
    if (view && view->isMine()) profile.MissionProgress(1);
  }
  // The popup stays dormant until a StartEvents pass switches it on.
  if (local) CheckEvent(*type);
}

void GameController::OnInGameMessage(const wire::Array& data) {
  if (data.size() < 2) return;
  const std::string* text = data[0].get<std::string>();
  const std::string* target = data[1].get<std::string>();
  if (!text || !target) return;
  // Shows messages for everybody or for the own side: with team "blue", one for "red" is dropped.
  // A spectator's "none" matches neither side, so he sees just those for everybody.
  if (*target != vocab::event::kAudienceAll && !((*target == "red" || *target == "blue") && *target == team)) return;
  ui::ScrollRect* panel = messagePanel.get();
  if (!panel || !panel->content) return;
  GameObject* row = scene().Instantiate(messageTemplate, vec3::zero, kIdentity, &panel->content->gameObject());
  if (row) {
    if (auto* label = row->GetComponentInChildren<ui::Text>(true)) label->text = *text;
  }
  // Stops the fade begun by the previous message, so it cannot dim the chat while the new one is
  // shown.
  StopRoutine(resetChatBox);
  resetChatBox = StartRoutine(ResetListToTop());
}

Routine GameController::ResetListToTop() {
  ui::ScrollRect* panel = messagePanel.get();
  ui::CanvasGroup* group = panel ? panel->GetComponent<ui::CanvasGroup>() : nullptr;
  if (group) group->alpha = 1.f;
  co_await EndOfFrame();
  // The layout is rebuilt before scrolling, so that the position is worked out with the new row
  // included.
  if (panel && panel->content) ui::ForceRebuildLayoutImmediate(*panel->content);
  if (panel) panel->SetNormalizedPosition({0.f, 0.f});
  if (panel && panel->content) ui::ForceRebuildLayoutImmediate(*panel->content);
  co_await Wait(kChatHold);
  float t = 0.f;
  while (t < 1.f) {
    t += app().time().deltaTime();
    // Fades evenly over one second: alpha is 0.75 at t = 0.25. The maximum catches the last step,
    // where t may pass 1.
    if (group) group->alpha = std::max(0.f, 1.f - t);
    co_await NextFrame();
  }
  if (group) group->alpha = 0.f;
}

}  // namespace zv::game
