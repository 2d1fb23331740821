#pragma once
// Runs one match on every client: spawning, the start check, countdown, goals and their
// pause, overtime, the end, leaving, and the in-match chat and player list.
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/team.h"
#include "match/field/ball_holder.h"
#include "match/field/match_view.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/net/wire/value.h"
#include "platform/ui/sprite.h"
#include "progression/score_manager.h"

namespace zv {
class GameObject;
class OrbitCamera;
class ParticleSystem;
class PostEffect;
class TouchJoystick;
namespace ui {
class Text;
class ScrollRect;
class CanvasGroup;
}  // namespace ui
}  // namespace zv

namespace zv::game {

class BallID;
class PlayerID;
class PlayerListInGameItem;
class Timer;

struct SpawnPoint {
  Vec3 position{0.f};
  Quat rotation{1.f, 0.f, 0.f, 0.f};
};

class GameController : public MatchView {
 public:
  static GameController* Instance();

  // --- set by the scene ---
  std::string playerTemplate = "Player";
  std::string aiTemplate = "AI";
  std::string ballTemplate = "Ball";
  BallHolder ballHolder;
  Vec3 ballSpawnPoint{0.f};
  std::array<SpawnPoint, 10> playerSpawnPoints{};
  std::array<Vec3, 2> teleportSpawnPoints{};
  std::array<Vec2, 10> lookAngles{};  // x yaw, y tilt
  std::vector<Ref<GameObject>> hud;
  Ref<GameObject> cam;  // the orbit rig; carries the post effect
  Ref<Timer> timer;
  Ref<GameObject> waitingScreen;
  Ref<ui::Text> countDownText;
  std::string goalEventTemplate = "GoalEvent";
  Ref<GameObject> mainCanvas;  // award popups live under it
  std::array<Vec3, 2> goalPosts{};  // [0] blue's own goalpost, [1] red's
  std::array<ui::Sprite, 7> eventImages{};
  std::array<Ref<ui::Text>, 2> redTeamScore{};
  std::array<Ref<ui::Text>, 2> blueTeamScore{};
  Ref<ui::ScrollRect> messagePanel;
  std::string messageTemplate = "MessageRow";
  Ref<GameObject> pausePanel;
  Ref<GameObject> finalCamPosition;
  Ref<ParticleSystem> confettiParticles;
  Ref<GameObject> leaveGameButton;
  std::string playerListItem = "PlayerListItem";
  Ref<GameObject> redTeamList;
  Ref<GameObject> blueTeamList;
  std::map<std::string, Ref<PlayerListInGameItem>> playerListItems;
  Ref<GameObject> powerHUD;  // the weapon button panel
  // What the weapons do when the local character or bot i spawns and when the match
  // ends; the scene that adds the weapons sets them.
  std::function<void(GameObject& character)> onLocalPlayerSpawned;
  std::function<void(GameObject& bot, int aiIndex)> onBotSpawned;
  std::function<void()> onMatchEnd;

  // --- run-time ---
  Ref<GameObject> playerHolder;
  int spawnIndex = 0;
  std::string team = "none";
  bool isStart = false;
  int readyPlayerCount = 0;
  bool isReset = false;
  float waitTimer = 0.f;
  bool isOverTime = false;
  bool isGameOver = false;
  bool isQuit = false;
  bool isMatchComplete = false;
  bool isMatchWin = false;
  Ref<PlayerID> winningGoalScorerRedTeam;
  Ref<PlayerID> winningGoalScorerBlueTeam;
  RoutineId resetChatBox;

  void Goal(int instanceID, const std::string& scorerName);
  void GameOver();
  void WinningGoal(Team team);
  void CheckEvent(int scoreType);
  void GoalEvent(int eventSpriteIndex, const std::string& eventString);
  Vec3 GetMyTeleportPoint() const;
  Vec3 GetTeleportPoint(Team t) const;
  Vec3 GetGoalPost(Team t) const override;
  void OpenPauseMenu();
  void ClosePauseMenu();
  void Quit();
  void UpdatePlayerList();
  // The match screen stays; only the list stops refreshing.
  void OnConnectionFailed(const std::string& cause);
  void UpdateScore();
  // Master only: bot i of the room's list, spawned at its spawn point with its team and
  // look; it joins the play at once when the bots are playing.
  GameObject* SpawnBot(int i);
  // A ball that is over: gone here at once, and the master removes it from the room so
  // that later joiners are not handed it with its calls.
  void RemoveBall(BallID& ball);
  // Master: a new ball at the spawn point for one that left the stadium; the score stays.
  void PutBallBack(BallID& ball);
  // What the pieces on the field may ask of the match.
  BallID* ballInPlay() const override { return ballHolder.ballID.get(); }
  void RegisterBall(BallID& ball) override;
  GameObject* localPlayer() const override { return playerHolder.get(); }
  OrbitCamera* orbitCamera() const override;
  Vec2 localLookAngles() const override { return lookAngles[team == "red" ? 1 : 0]; }
  GameObject* weaponPanel() const override { return powerHUD.get(); }
  std::optional<bool> Powercharged(const PlayerID& character) const override;

  // Observers for tests and the headless summary.
  int countdownRuns() const { return countdownRuns_; }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;
  void DeclareReferences(ReferenceCheck& refs) const override;

 private:
  // The results: what this client saw, the podium and the closing shot.
  ResultsScene GatherResults();
  void ShowResults();
  void StandPodium(const MatchEnd& end, const MatchResults& results);
  // One award popup under the main canvas: its picture, text and the clip it plays.
  void AddPopup(const ui::Sprite& picture, const std::string& text, int clipIndex);
  void SpawnPlayer();
  void SpawnAI();
  void SpawnBall(bool overtime = false);
  void StartCountDown();
  Routine CountDown();
  Routine GoalDone();
  Routine StartEvents();
  Routine ResetListToTop();
  void ChangeSpawnIndex();
  int HumansExpected() const;
  bool goldenGoal_ = false;
  void ResetLocalPlayer();
  void ResetBots(bool stopMotionFirst);
  void StopBots();
  void ReleaseBots();
  void OverTime();
  void EndGame();
  void OnEvent(uint8_t code, const wire::Value& content);
  void OnAddPlayerScore(const wire::Array& data);
  void OnInGameMessage(const wire::Array& data);
  void OnOtherPlayerLeft(int actor);
  void FinishQuit();
  void StopPlayerList();
  PlayerID* FindCharacter(int viewId) const;
  bool IsLocalHuman(const PlayerID& id) const;
  void FaceOrigin(GameObject& obj);

  int eventListener_ = 0;
  std::vector<int> roomListeners_;
  bool listStopped_ = false;
  int countdownRuns_ = 0;
  bool botsPlaying_ = false;  // between "GO" and the next pause
};

}  // namespace zv::game
