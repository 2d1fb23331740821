#pragma once
// Switches scenes behind the loading screen; the match is entered through the room
// service's networked load, which holds match messages until the scene exists.
#include <string>

#include "platform/core/component.h"

namespace zv::game {

class LevelManager {
 public:
  // Loads `levelName` next frame; `isGameScene` goes through the networked load.
  static void LoadLevel(const std::string& levelName, bool isGameScene);
};

}  // namespace zv::game
