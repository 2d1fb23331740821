#pragma once
namespace zv {
class Scene;
}

namespace zv::game {

class GameController;

void BuildGameScene(Scene& scene);
// The HUD under the main canvas, wired into the controller.
void BuildMatchHud(Scene& scene, GameController& gc);

}  // namespace zv::game
