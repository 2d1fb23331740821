#pragma once
// The local human's weapon launcher and the HUD that drives it. The match hands the
// manager the local character's launcher and the launcher the camera's screen effect;
// the launches themselves come with the weapons.
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv {
class PostEffect;
}

namespace zv::game {

class WeaponMaster : public Component {
 public:
  Ref<PostEffect> postProcessingBehaviour;
};

class WeaponManager : public Component {
 public:
  static WeaponManager* instance();
  Ref<WeaponMaster> weaponMaster;
};

}  // namespace zv::game
