#pragma once
// The start-up scene and the main menu, registered once per app.
namespace zv {
class App;
class GameObject;
class Scene;
}  // namespace zv

namespace zv::game {

void RegisterFrontEnd(App& app);
void BuildVideoScene(Scene& scene);
void BuildMainMenuScene(Scene& scene);

// The root canvas named "Canvas" that toasts go under.
GameObject* BuildRootCanvas(Scene& scene);

}  // namespace zv::game
