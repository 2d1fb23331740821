#pragma once
namespace zv {
class App;
}

namespace zv::game {

// The weapons' part of the match: their remote calls, the shot and device templates, and
// the weapon pieces of the "Player", "AI" and "Ball" templates. Runs after the match has
// registered its own templates.
void RegisterWeapons(App& app);

}  // namespace zv::game
