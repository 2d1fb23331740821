#pragma once
// One row of the room lobby (a player or a bot), one row of the room browser, and the
// connection's ping indicator. Rows carry their state even without pictures, so a
// headless client runs the same lobby.
#include <array>
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/render/color.h"
#include "platform/ui/sprite.h"

namespace zv::ui {
class Image;
class Text;
}  // namespace zv::ui

namespace zv::game {

class PlayerListItem : public Component {
 public:
  static constexpr double kBotReadyDelay = 5.0;
  Ref<ui::Text> playerNameText, playerPingText, playerRankText, characterLevelText;
  Ref<ui::Image> pingImage, readyImage, characterImage;
  bool isPlayer = true;

  // The ready mark, also without a picture.
  bool readyShown() const { return readyShown_; }
  void SetReady(bool shown);

 protected:
  void Start() override;

 private:
  bool readyShown_ = false;
};

class ConnectionManager;

class RoomListItem : public Component {
 public:
  std::string roomName;
  bool locked = false;
  Ref<ui::Text> roomNameText, playersCountText, pingText;
  Ref<GameObject> lockImage, unlockImage;
  // The row's button: joins open rooms, asks locked ones for their password.
  void JoinRoom();
};

class PingCounter : public Component {
 public:
  Ref<ui::Text> pingText;
  Ref<ui::Image> pingStatusImage;
  std::array<ui::Sprite, 4> pingStatusSprites{};
  std::array<Color, 4> pingStatusColors{};

 protected:
  void Update() override;
};

}  // namespace zv::game
