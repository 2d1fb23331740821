#pragma once
namespace zv {
class App;
}

namespace zv::game {

inline constexpr const char* kGameSceneName = "GameScene";

// The match scene, its object templates and the remote calls of its components, once
// per app (before the app joins a room).
void RegisterMatch(App& app);

}  // namespace zv::game
