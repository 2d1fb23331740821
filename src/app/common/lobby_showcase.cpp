/*
 * Registers four scenes that drive the connection menu by script, so that it appears with live
 * rooms behind it. Building a scene points the shown app's NetClient at an in-process hub and adds
 * a LobbyShowcase driver beside the menu. The driver's first Update() connects and creates the
 * helper apps the show needs; later ones step helpers and hub, and perform the show's action once
 * the client has reached the lobby.
 */
#include "app/common/lobby_showcase.h"

#include <memory>
#include <string>
#include <vector>

#include "match/scene/match_setup.h"
#include "platform/core/app.h"
#include "platform/net/net_client.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "realtime/inprocess/in_process_hub.h"
#include "rooms/lobby/connection_manager.h"
#include "rooms/game_random.h"
#include "rooms/lobby/menu_panels.h"
#include "rooms/utilit.h"

namespace zv::game {

struct ShowcaseServer {
  ~ShowcaseServer() { helpers.clear(); }  // clients before the server they talk to
  realtime::InProcessHub hub;
  std::vector<std::unique_ptr<App>> helpers;
};

namespace {

enum class Show { MatchMaking, Custom, Browser, Lobby };

void BuildMenu(Scene& s, const std::string& user) {
  auto* cm = s.CreateObject("ConnectionManager")->AddComponent<ConnectionManager>();
  cm->lobbyData.userName = user;
  cm->lobbyData.rank = 7;
  cm->lobbyData.characterLevel = 12;
  BuildConnectionMenu(s, *cm);
}

class LobbyShowcase : public Component {
 public:
  Show show = Show::Lobby;
  ShowcaseServer* server = nullptr;

 protected:
  void Update() override {
    const double dt = app().time().deltaTime();
    // The helpers have no loop of their own: they and the hub move only while this component
    // updates, by the shown app's delta. This comes before the early returns, so connecting goes
    // on while the driver waits.
    for (auto& h : server->helpers) h->Step(dt);
    server->hub.Advance(dt);
    elapsed_ += dt;
    ConnectionManager* cm = ConnectionManager::Instance();
    if (!cm) return;
    net::NetClient& net = app().Service<net::NetClient>();
    if (!started_) {
      started_ = true;
      cm->InitNetwork();
      cm->Connect();
      if (show == Show::Browser) {
        AddHelper("Anna", [](ConnectionManager& m) { m.Host(0); });
        AddHelper("Vault", [](ConnectionManager& m) { Custom(m, "Locked Vault", "secret", "6"); });
        AddHelper("Rex", [](ConnectionManager& m) { m.Host(2); });
        AddHelper("Owl", [](ConnectionManager& m) { Custom(m, "Night Owls", "", "6"); });
      } else if (show == Show::Lobby) {
        // The 5 s wait gives the shown client, whose user name is Anna, time to host before Bert
        // joins by that name.
        AddHelper("Bert", [](ConnectionManager& m) { m.JoinRoom("Anna", ""); }, 5.0);
      }
      return;
    }
    // Being in a room counts too, because the Lobby show still has its ready step to do after
    // hosting.
    if (!net.InLobby() && !net.InRoom()) return;
    if (show == Show::MatchMaking && !acted_) {
      acted_ = true;
      cm->mainScreen->SetActive(true);
      cm->MatchMaking(true);
    } else if (show == Show::Custom && !acted_) {
      acted_ = true;
      cm->mainScreen->SetActive(true);
      cm->Custom(true);
      cm->roomNameInputField->SetText("Friday Night");
      cm->roomPasswordInputField->SetText("letmein");
      cm->ChangeMaxPlayers(true);
      cm->ChangeWeather(false);
    } else if (show == Show::Browser && !acted_) {
      acted_ = true;
      cm->mainScreen->SetActive(true);
    } else if (show == Show::Lobby && !acted_) {
      acted_ = true;
      cm->Host(0);
    } else if (show == Show::Lobby && net.InRoom() && !ready_ && elapsed_ > 4.0) {
      ready_ = true;
      cm->ChangeReadyStatus();
      Utilit::RaiseEvent(Utilit::lobbyMessage, {wire::Value(std::string("<color=#98B9DC>Anna : </color><color=#7089A8>gl hf!</color>"))});
    }
  }

 private:
  struct Helper {
    std::unique_ptr<App> app;
  };
  static void Custom(ConnectionManager& m, const std::string& name, const std::string& password,
                     const std::string& places) {
    // CreateRoom() takes no arguments, so the name, password and places go into the menu's own
    // controls first.
    m.roomNameInputField->SetText(name);
    m.roomPasswordInputField->SetText(password);
    m.maxPlayersText->text = places;
    m.SetMatchMakingType(MatchMakingType::Custom);
    m.CreateRoom();
  }

  // A client that connects and, once in the lobby (and after `delay`), acts.
  void AddHelper(const std::string& name, std::function<void(ConnectionManager&)> act, double delay = 0.0) {
    AppOptions o;
    o.profile = "showcase-" + name;
    o.log.console = false;
    auto helper = std::make_unique<App>(o);
    App& a = *helper;
    {
      // ConnectionManager::Instance() names no app, so the helper has to be the current one while
      // its scene is built and connected.
      AppScope scope(a);
      // The list has not grown yet, so the first helper gets seed 11, the second 12 and so on:
      // distinct but repeatable.
      a.Service<GameRandom>().Seed(static_cast<uint32_t>(server->helpers.size() + 11));
      RegisterMatch(a);
      RegisterMenuTemplates(a);
      a.Service<net::NetClient>().SetTransportFactory(server->hub.Factory());
      a.RegisterScene("MainMenu", [name, act, delay](Scene& s) {
        BuildMenu(s, name);
        s.CreateObject("Act")->AddComponent<HelperAct>()->Set(act, delay);
      });
      a.LoadSceneNow("MainMenu");
      ConnectionManager::Instance()->InitNetwork();
      ConnectionManager::Instance()->Connect();
    }
    server->helpers.push_back(std::move(helper));
  }

  // Runs one action on a helper's manager. The delay counts only time spent in the lobby, and a
  // zero delay acts on the first update there. done_ is set before the action, so it runs at most
  // once.
  class HelperAct : public Component {
   public:
    void Set(std::function<void(ConnectionManager&)> act, double delay) {
      act_ = std::move(act);
      delay_ = delay;
    }

   protected:
    void Update() override {
      if (done_ || !app().Service<net::NetClient>().InLobby()) return;
      waited_ += app().time().deltaTime();
      if (waited_ < delay_) return;
      done_ = true;
      if (ConnectionManager* m = ConnectionManager::Instance()) act_(*m);
    }

   private:
    std::function<void(ConnectionManager&)> act_;
    double delay_ = 0.0;
    double waited_ = 0.0;
    bool done_ = false;
  };

  bool started_ = false, acted_ = false, ready_ = false;
  double elapsed_ = 0.0;
};

void Register(App& app, ShowcaseServer* server, const std::string& scene, Show show) {
  app.RegisterScene(scene, [server, show](Scene& s) {
    auto* driver = s.CreateObject("Showcase")->AddComponent<LobbyShowcase>();
    driver->show = show;
    driver->server = server;
    App::Current()->Service<net::NetClient>().SetTransportFactory(server->hub.Factory());
    BuildMenu(s, "Anna");
  });
}

}  // namespace

// The four scenes share this one server through plain pointers that do not keep it alive. Helpers
// are appended to its list and stay there until it is destroyed.
std::shared_ptr<ShowcaseServer> RegisterLobbyShowcase(App& app) {
  auto server = std::make_shared<ShowcaseServer>();
  RegisterMatch(app);
  RegisterMenuTemplates(app);
  Register(app, server.get(), "ShowMatchMaking", Show::MatchMaking);
  Register(app, server.get(), "ShowCustomRoom", Show::Custom);
  Register(app, server.get(), "ShowRoomBrowser", Show::Browser);
  Register(app, server.get(), "ShowLobby", Show::Lobby);
  return server;
}

}  // namespace zv::game
