#pragma once
// One row of the results panel: a participant's portrait, level, name, goals, final
// score, MVP badge, perks and the button that asks them to be friends.
#include <array>
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv {
class GameObject;
namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui
}  // namespace zv

namespace zv::game {

class FinalScoreItem : public Component {
 public:
  static constexpr int kPerkTiles = 4;

  Ref<ui::Image> background;
  Ref<ui::Image> characterImage;
  Ref<ui::Image> playerRankBG;
  Ref<GameObject> mvpIcon;
  Ref<ui::Button> addFriendButton;
  Ref<ui::Text> playerRankText;
  Ref<ui::Text> playerNameText;
  Ref<ui::Text> goalsText;
  Ref<ui::Text> scoreText;
  // Each tile's own image is the perk's background, its first child the perk's icon.
  std::array<Ref<ui::Image>, kPerkTiles> perks;
  // A bot's row: it has no account to befriend.
  bool isBot = false;

  // Sends a friend request for the shown name, behind the match's waiting screen, whose
  // text then says how it went.
  void AddFriend();

 private:
  Routine SendRequest();
  bool sending_ = false;
};

}  // namespace zv::game
