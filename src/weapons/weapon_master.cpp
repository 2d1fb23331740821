#include "weapons/weapon_master.h"

#include "platform/core/app.h"

namespace zv::game {

WeaponManager* WeaponManager::instance() { return SceneInstance<WeaponManager>(); }

}  // namespace zv::game
