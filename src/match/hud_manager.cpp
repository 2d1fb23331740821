#include "match/hud_manager.h"

#include "platform/core/app.h"

namespace zv::game {
HUDManager* HUDManager::Instance() { return SceneInstance<HUDManager>(); }
}  // namespace zv::game
