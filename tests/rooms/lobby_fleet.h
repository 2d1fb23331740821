#pragma once
// Menu clients for the lobby tests: each app shows a "MainMenu" holding a
// ConnectionManager, talks to one in-process room server, and is stepped by hand.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "match/scene/match_setup.h"
#include "platform/core/app.h"
#include "platform/net/net_client.h"
#include "realtime/inprocess/in_process_hub.h"
#include "rooms/lobby/connection_manager.h"
#include "rooms/game_random.h"
#include "rooms/lobby/menu_panels.h"
#include "support/quiet_app.h"

namespace zv::game::test {

class LobbyFleet {
 public:
  static constexpr double kDt = 1.0 / 60.0;

  explicit LobbyFleet(realtime::ServerConfig config = {}) : hub_(std::move(config)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvanes-lobby-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) dir_ = made;
  }
  ~LobbyFleet() {
    apps_.clear();  // before the hub they talk to
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // A connected menu client, in the lobby (or false).
  App& Add(const std::string& name, bool spectator = false, uint32_t seed = 1) {
    AppOptions options = test_support::QuietApp(name);
    options.dataDir = dir_.string();
    auto app = std::make_unique<App>(options);
    App& a = *app;
    apps_.push_back(std::move(app));
    AppScope scope(a);
    a.Service<GameRandom>().Seed(seed + static_cast<uint32_t>(apps_.size()));
    RegisterMatch(a);
    RegisterMenuTemplates(a);
    realtime::LinkOptions linkOptions = link;
    linkOptions.seed = link.seed * 7919u + static_cast<uint32_t>(apps_.size());
    a.Service<net::NetClient>().SetTransportFactory(hub_.Factory(linkOptions));
    a.RegisterScene("MainMenu", [this, name, spectator](Scene& s) {
      auto* cm = s.CreateObject("ConnectionManager")->AddComponent<ConnectionManager>();
      cm->lobbyData.userName = name;
      cm->spectator = spectator;
      BuildConnectionMenu(s, *cm);
      if (menuExtra) menuExtra(s, *cm);
    });
    a.LoadSceneNow("MainMenu");
    ConnectionManager::Instance()->InitNetwork();
    ConnectionManager::Instance()->Connect();
    StepUntil([&] { return a.Service<net::NetClient>().InLobby(); }, 5.0);
    return a;
  }

  // Delay, jitter and loss of the links of clients added from now on (each its own draws).
  realtime::LinkOptions link;
  // Runs at the end of each client's menu build (before its first frame).
  std::function<void(Scene&, ConnectionManager&)> menuExtra;

  int size() const { return static_cast<int>(apps_.size()); }
  App& app(int i) { return *apps_.at(static_cast<size_t>(i)); }
  net::NetClient& net(int i) { return app(i).Service<net::NetClient>(); }
  template <class F>
  auto With(int i, F&& f) {
    AppScope scope(app(i));
    return f();
  }
  // Client i's manager (null once it has left the menu).
  ConnectionManager* Cm(int i) {
    return With(i, [] { return ConnectionManager::Instance(); });
  }

  void Step(int frames = 1) {
    for (int f = 0; f < frames; ++f) {
      for (auto& a : apps_) a->Step(kDt);
      hub_.Advance(kDt);
      elapsed_ += kDt;
    }
  }
  bool StepUntil(const std::function<bool()>& done, double seconds) {
    for (double t = 0; t < seconds; t += kDt) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  void Advance(double seconds) { Step(static_cast<int>(seconds / kDt + 0.5)); }
  double elapsed() const { return elapsed_; }
  realtime::InProcessHub& hub() { return hub_; }

 private:
  realtime::InProcessHub hub_;
  std::vector<std::unique_ptr<App>> apps_;
  double elapsed_ = 0.0;
  std::filesystem::path dir_;
};

}  // namespace zv::game::test
