#pragma once
namespace zv {
class App;
class GameObject;
}  // namespace zv

namespace zv::game {

// The bot's object "AI": body, steering, identity, state stream, skins and weapon set-up;
// the match spawns, resets and switches it.
void BuildAI(GameObject& root);
void RegisterAITemplate(App& app);

}  // namespace zv::game
