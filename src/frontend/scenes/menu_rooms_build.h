#pragma once
// The main menu's way into rooms: the matchmaking panel, the custom-room screen with the
// room browser and the region row on the main screen, the room lobby over the menu, and
// the menu's shared overlays handed to the connection manager.
namespace zv {
class GameObject;
class Scene;
}  // namespace zv

namespace zv::game {

class ConnectionManager;
class MenuScreens;

// The region row sits on the main screen; the matchmaking and custom-room screens and the
// lobby go on the canvas above it.
void BuildRoomsMenu(Scene& s, GameObject& canvas, GameObject& mainScreen, ConnectionManager& cm);
// The waiting screens, the internet-error panel and the screen states are the menu's own.
void ShareMenuScreens(const MenuScreens& screens, ConnectionManager& cm);

}  // namespace zv::game
