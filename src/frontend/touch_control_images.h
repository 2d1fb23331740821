#pragma once
// The pictures of the match's on-screen controls: the jump and dodge buttons where the
// touch controls take their presses, with a darker copy over each while it is held, and
// the stick's ring and knob wherever the stick is while it shows. The pictures take no
// presses themselves, so the touch controls under them still do.
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv {
class TouchControls;
}
namespace zv::ui {
class Image;
}

namespace zv::game {

class TouchControlImages : public Component {
 public:
  Ref<TouchControls> controls;
  Ref<ui::Image> jump, jumpHeld, dodge, dodgeHeld, stickBackground, stickKnob;

 protected:
  void LateUpdate() override;
};

}  // namespace zv::game
