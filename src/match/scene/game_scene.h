#pragma once
namespace zv {
class App;
class GameObject;
class Scene;
}

namespace zv::game {

class GameController;

void BuildGameScene(Scene& scene);
// The match's fog and ambient light on `scene` (the weather may change them later).
void BuildMatchLighting(Scene& scene);
// The HUD under the main canvas, wired into the controller.
void BuildMatchHud(Scene& scene, GameController& gc);
// The results panel inside `results`: the reward breakdown and the team tables.
void BuildResultsPanel(Scene& scene, GameController& gc, GameObject* canvas, GameObject* results);
void RegisterResultsTemplates(App& app);

}  // namespace zv::game
