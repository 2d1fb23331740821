#pragma once
// One row of the leaderboard: medal badges for places 1 to 3, the place as a number
// otherwise, and the player's level, name and statistics.
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv::ui {
class Text;
}

namespace zv::game {

class LeaderboardItem : public Component {
 public:
  Ref<GameObject> rank1, rank2, rank3;
  Ref<ui::Text> rankText;
  Ref<ui::Text> levelText;
  Ref<ui::Text> nameText;
  Ref<ui::Text> matchesText;
  Ref<ui::Text> winsText;
  Ref<ui::Text> goalsText;
  Ref<ui::Text> mvpText;

  // Place i: only its badge for 1, 2 or 3, the number for any other.
  void Ranks(int i);
  // A place that is shown as written, without a badge (the own row's place from the backend).
  void ShowPlaceText(const std::string& place);
};

}  // namespace zv::game
