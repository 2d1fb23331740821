#pragma once
// The loading screen with its tip over everything of a scene, wired into the scene's
// LevelManager: every scene that can be left builds one.
namespace zv {
class GameObject;
class Scene;
}  // namespace zv

namespace zv::game {

class LevelManager;

LevelManager* BuildLoadingScreen(Scene& scene, GameObject& canvas);

}  // namespace zv::game
