#pragma once
namespace zv {
class App;
class GameObject;
}  // namespace zv
namespace zv::game {
class CharacterMotor;
void RegisterMatchTemplates(App& app);
// What human and bot characters both carry: jump and dodge values, clips, sounds, the
// ability lines, trails and ring, and the team ring at the feet.
void BuildCharacterParts(GameObject& root, CharacterMotor& m);
}  // namespace zv::game
