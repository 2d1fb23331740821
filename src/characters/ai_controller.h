#pragma once
// A bot's body and switch. The steering itself comes with the bots; the match only
// needs to switch a bot on and off and reach its body and skin.
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv {
class AudioSource;
class ConstantForce;
class Rigidbody;
}  // namespace zv

namespace zv::game {

class AIController : public Component {
 public:
  Ref<Rigidbody> rigidbody;
  Ref<ConstantForce> constantForce;
  bool inPowercharge = false;
  // What weapon effects change on a bot, as on a human's controller.
  static constexpr float kNormalSpeed = 1750.f;
  float speed = kNormalSpeed;
  bool isFreeze = false;
  bool inSpeed = false;
  bool isInverted = false;
  bool inDash = false;
  Ref<AudioSource> swapPlayerSound, speedSound, powerChargeSound, blindSound, portalTriggerSound, shockwaveSound;
  // Switch the controller and its constant extra force.
  void Enable();
  void Disable();
  // Inverted controls for `duration` seconds: only the flag changes on a bot.
  void Invert(float duration);
};

// The bot's skin, from its place in the room's bot list.
class AIModification : public Component {
 public:
  int skinIndex = 0;
  void Init(int aiIndex);
};

}  // namespace zv::game
