#include "progression/score_manager.h"

#include "platform/core/app.h"

namespace zv::game {

ScoreManager* ScoreManager::Instance() { return SceneInstance<ScoreManager>(); }

void ScoreManager::ShowFinalScore() {
  ++finalScoreShown_;
  if (auto* panel = finalScorePanel.get()) panel->SetActive(true);
}

}  // namespace zv::game
