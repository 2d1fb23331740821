#pragma once
// A bot's body and switch. The steering itself comes with the bots; the match only
// needs to switch a bot on and off and reach its body and skin.
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv {
class ConstantForce;
class Rigidbody;
}  // namespace zv

namespace zv::game {

class AIController : public Component {
 public:
  Ref<Rigidbody> rigidbody;
  Ref<ConstantForce> constantForce;
  bool inPowercharge = false;
  // Switch the controller and its constant extra force.
  void Enable();
  void Disable();
};

// The bot's skin, from its place in the room's bot list.
class AIModification : public Component {
 public:
  int skinIndex = 0;
  void Init(int aiIndex);
};

// The bot's weapons, from its place in the room's bot list.
class AIWeaponMaster : public Component {
 public:
  void InitWeaponData(int aiIndex);
  int aiIndex = -1;
};

}  // namespace zv::game
