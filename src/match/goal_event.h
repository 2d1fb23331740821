#pragma once
// One award popup. Created dormant (disabled) under the popup canvas; when the match
// controller switches it on it plays its clip forward, holds, plays it back, and goes.
#include <array>
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/sprite.h"

namespace zv {
class Animation;
namespace ui {
class Image;
class Text;
}  // namespace ui
}  // namespace zv

namespace zv::game {

class GoalEvent : public Component {
 public:
  static constexpr std::array<const char*, 6> clipNames = {"FirstGoal", "FastestGoal", "Hattrick",
                                                           "WinningGoal", "OvertimeGoal", "Goal"};
  Ref<Animation> animation;
  Ref<ui::Image> eventImage;
  Ref<ui::Text> eventText;
  std::string clipName;

  void SetEvent(const ui::Sprite& picture, const std::string& text, int clipIndex);

 protected:
  void Awake() override;
  void OnEnable() override;
  void DeclareReferences(ReferenceCheck& refs) const override;

 private:
  Routine Show();
  bool shown_ = false;
};

}  // namespace zv::game
