#pragma once
// The ring shield's visual on a character; the weapon starts it through the character's
// "RingShieldRPC".
#include "platform/core/component.h"

namespace zv::game {

class RingShield : public Component {
 public:
  void Play(float duration);
  float remaining = 0.f;

 protected:
  void Update() override;
};

}  // namespace zv::game
