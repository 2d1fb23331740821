/*
 * Plain data holder for the widgets and values of a single row, with no logic of its own;
 * GameController::UpdatePlayerList fills it.
 */
#pragma once
// One row of the in-match scoreboard.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv::ui {
class Image;
class Text;
}  // namespace zv::ui

namespace zv::game {

class PlayerListInGameItem : public Component {
 public:
  Ref<ui::Image> background;
  Ref<ui::Image> characterImage;
  Ref<ui::Text> playerNameText;
  Ref<ui::Text> scoreText;
  Ref<ui::Image> playerRankBG;
  Ref<ui::Text> playerRankText;
  int score = 0;
  // Parallel to perkLevel: entry i of both describes the same perk, so append to them together.
  std::vector<int> perks;
  std::vector<int> perkLevel;
};

}  // namespace zv::game
