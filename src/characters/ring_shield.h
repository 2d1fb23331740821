#pragma once
// The ring shield's visual on a character: four orbs and a circle around it. The weapon
// starts it through the character's "RingShieldRPC".
#include <array>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv {
class LineRenderer;
class ParticleSystem;
}  // namespace zv

namespace zv::game {

class RingShield : public Component {
 public:
  std::array<Ref<ParticleSystem>, 4> orbs{};
  Ref<LineRenderer> circleLine;
  float stopDelay = 5.f;

  void Enable();
  void Disable();
  // Shows the ring for `duration` seconds.
  void Play(float duration);
};

}  // namespace zv::game
