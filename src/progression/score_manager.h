#pragma once
// The end-of-match results panel. The match needs its panel, the character portraits and
// the call that opens it; ranking, rewards and the upload come with the results screen.
#include <array>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/sprite.h"

namespace zv::game {

class ScoreManager : public Component {
 public:
  static ScoreManager* Instance();
  Ref<GameObject> finalScorePanel;
  std::array<ui::Sprite, 12> charSprites{};
  ui::Sprite bgBlueSprite;

  void ShowFinalScore();
  // The room's scores and the local player's team: won when that team scored more.
  static bool LocalTeamWon();
  int finalScoreShown() const { return finalScoreShown_; }

 private:
  int finalScoreShown_ = 0;
};

}  // namespace zv::game
