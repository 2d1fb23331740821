#include "frontend/ui_manager.h"

#include "platform/core/app.h"
#include "platform/ui/image.h"

namespace zv::game {

UIManager* UIManager::Instance() { return SceneInstance<UIManager>(); }

void UIManager::ChangeUI(const std::string& team) {
  if (team != "blue") return;
  auto set = [](Ref<ui::Image>& image, const ui::Sprite& sprite) {
    if (auto* i = image.get()) i->sprite = sprite;
  };
  set(jumpButton, _jumpButton);
  set(jumpButtonCD, _jumpButton);
  set(dodgeButton, _dodgeButton);
  set(dodgeButtonCD, _dodgeButton);
  set(pauseButton, _pauseButton);
  set(chatButton, _chatButton);
  set(joystickBG, _joystickBG);
  set(joystickKnob, _joystickKnob);
}

}  // namespace zv::game
