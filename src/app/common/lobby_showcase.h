#pragma once
// Scenes that show the menu's connection pieces with live rooms behind them, for the
// client's screenshots: "ShowMatchMaking", "ShowCustomRoom", "ShowRoomBrowser" and
// "ShowLobby" (two players and two bots). Each runs its own in-process room server and
// a few helper clients, stepped with the shown app.
#include <memory>

namespace zv {
class App;
}

namespace zv::game {

// The room server and helper clients of the show. The caller keeps it until the app is
// gone, since the app's connection runs through it.
struct ShowcaseServer;
std::shared_ptr<ShowcaseServer> RegisterLobbyShowcase(App& app);

}  // namespace zv::game
