#include "progression/score_manager.h"

#include "frontend/audio_manager.h"
#include "platform/core/app.h"
#include "rooms/room_link.h"

namespace zv::game {

ScoreManager* ScoreManager::Instance() { return SceneInstance<ScoreManager>(); }

void ScoreManager::ShowFinalScore() {
  ++finalScoreShown_;
  if (auto* panel = finalScorePanel.get()) panel->SetActive(true);
  AudioManager& audio = AudioManager::Instance();
  audio.Play("Cheer");
  audio.Play(LocalTeamWon() ? "Win" : "Lose");
}

bool ScoreManager::LocalTeamWon() {
  const int red = RoomLink::Room(vocab::room::RedTeamScore), blue = RoomLink::Room(vocab::room::BlueTeamScore);
  if (red == blue) return false;
  return RoomLink::PlayerTeam(RoomLink::LocalActor()) == (red > blue ? Team::Red : Team::Blue);
}

}  // namespace zv::game
