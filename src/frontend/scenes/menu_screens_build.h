#pragma once
// The main menu's profile and settings screens, the quick-message editor, and its overlays.
namespace zv {
class GameObject;
class Scene;
}  // namespace zv

namespace zv::game {

class MenuScreens;
class MenuSettings;
class UserLogin;

void BuildProfileScreen(Scene& s, GameObject& canvas, MenuSettings& settings);
void BuildSettingsScreen(Scene& s, GameObject& canvas, MenuSettings& settings);
// The sixteen quick messages, each with its Edit (then Save) button; opened from Settings.
void BuildQuickMessageEditor(Scene& s, GameObject& canvas, MenuSettings& settings);
// Waiting screens and the internet-error panel, over everything but the loading screen.
void BuildMenuOverlays(Scene& s, GameObject& canvas, MenuScreens& screens, UserLogin& login);

}  // namespace zv::game
