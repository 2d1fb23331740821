#pragma once
#include "frontend/level_manager.h"

namespace zv {
class App;
}

namespace zv::game {

// The match scene, its object templates and the remote calls of its components, once
// per app (before the app joins a room).
void RegisterMatch(App& app);

}  // namespace zv::game
