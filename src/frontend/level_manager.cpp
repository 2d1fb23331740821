#include "frontend/level_manager.h"

#include "platform/core/app.h"
#include "rooms/room_link.h"

namespace zv::game {

void LevelManager::LoadLevel(const std::string& levelName, bool isGameScene) {
  App* app = App::Current();
  if (!app) return;
  if (isGameScene) {
    RoomLink::LoadNetworkedScene(levelName);
  } else {
    app->LoadScene(levelName);
  }
}

}  // namespace zv::game
