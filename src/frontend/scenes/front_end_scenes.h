#pragma once
// The start-up scene and the main menu, registered once per app.
namespace zv {
class App;
class GameObject;
class Scene;
}  // namespace zv

namespace zv::game {

class LevelManager;

void RegisterFrontEnd(App& app);
void BuildVideoScene(Scene& scene);
void BuildMainMenuScene(Scene& scene);

// The root canvas named "Canvas" that toasts go under.
GameObject* BuildRootCanvas(Scene& scene);
// The loading screen with its tip, wired into a LevelManager of the scene.
LevelManager* BuildLoadingScreen(Scene& scene, GameObject& canvas);

}  // namespace zv::game
