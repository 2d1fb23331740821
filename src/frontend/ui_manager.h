#pragma once
// Restyles the match HUD for the blue team.
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/sprite.h"

namespace zv::ui {
class Image;
}

namespace zv::game {

class UIManager : public Component {
 public:
  static UIManager* Instance();
  Ref<ui::Image> jumpButton, jumpButtonCD, dodgeButton, dodgeButtonCD, pauseButton, chatButton, joystickBG,
      joystickKnob;
  ui::Sprite _jumpButton, _dodgeButton, _pauseButton, _chatButton, _joystickBG, _joystickKnob;

  // Blue players get the blue button set; red keeps the default.
  void ChangeUI(const std::string& team);
};

}  // namespace zv::game
