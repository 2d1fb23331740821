#pragma once
namespace zv {
class App;
class GameObject;
}  // namespace zv

namespace zv::game {

// The bot's object "AI": body, identity, state stream, skin and weapon set-up. It stands
// still until the bots' steering is built; the match spawns, resets and switches it.
void BuildAI(GameObject& root);
void RegisterAITemplate(App& app);

}  // namespace zv::game
