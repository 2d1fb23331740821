#pragma once
// The menu's connection and lobby pieces on the 1920 x 1080 canvas, for the main menu's
// scene builder to place: the matchmaking panel, the custom-room panel, the room browser,
// the room lobby with its chat, the password prompt, the region row, the waiting screens
// and the notification toast. Each builder wires what it makes into the manager.
#include "platform/core/math.h"

namespace zv {
class App;
class GameObject;
class Scene;
}  // namespace zv

namespace zv::game {

class ConnectionManager;

// The row, chat line and toast templates the lobby creates at run time.
void RegisterMenuTemplates(App& app);

void BuildMatchMakingPanel(GameObject& parent, ConnectionManager& cm);
void BuildCustomPanel(GameObject& parent, ConnectionManager& cm);
GameObject& BuildRoomBrowser(GameObject& parent, ConnectionManager& cm);
void BuildLobbyScreen(GameObject& parent, ConnectionManager& cm);
// The region buttons and the ping beside them, `topLeft` in the parent.
void BuildRegionRow(GameObject& parent, ConnectionManager& cm, Vec2 topLeft = {40.f, 30.f});
void BuildWaitingScreens(GameObject& parent, ConnectionManager& cm);
// All of the above under a new root canvas "Canvas" (the toast's parent).
GameObject& BuildConnectionMenu(Scene& scene, ConnectionManager& cm);

}  // namespace zv::game
