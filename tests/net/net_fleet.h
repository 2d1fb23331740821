/*
 * Builds connected clients on demand and keeps a text record for each, so a test can act through
 * one client and assert on what the others heard. Adding a client registers scenes, templates and
 * RPC handlers, points its probes, listener and event callback at one journal, connects it and
 * steps the whole fleet while waiting for the lobby. Requests are answered as the fleet steps, so
 * a test steps, or waits on a condition, before it checks a result.
 */
#pragma once
// Several apps, each with its own NetClient, and one in-process room server, stepped
// together frame by frame.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/net/net_client.h"
#include "platform/net/network_view.h"
#include "realtime/inprocess/in_process_hub.h"

namespace zv::net::testing {

inline constexpr const char* kVersion = "Tormivale_v4.0";

// Everything a client heard, in one timeline: "event 3 bot-a", "rpc 1001 ApplySkin 3".
struct Journal {
  std::vector<std::string> lines;
  void Add(std::string s) { lines.push_back(std::move(s)); }
  size_t Count(const std::string& prefix) const {
    size_t n = 0;
    // Searching from position 0 only makes this a starts-with test. The prefix "event 3" also
    // counts "event 30 ...", so end it with a space when the number must match exactly.
    for (auto& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

// A character-like test object: handlers for the calls the tests send, and a stream
// of its position.
class Probe : public Component, public NetworkObserved {
 public:
  Journal* journal = nullptr;
  std::vector<Vec3> received;  // positions read from the stream

  void ApplySkin(int32_t skin) { Note("ApplySkin " + std::to_string(skin)); }
  void DashRPC(const Vec3& p) { Note("DashRPC " + std::to_string(p.x)); }
  void MagnetRPC(float force) { Note("MagnetRPC " + std::to_string(force)); }
  void PlayerPortal(int32_t id, const Vec3&, const Quat&) { Note("PortalRPC player " + std::to_string(id)); }
  void BallPortal(const Vec3&, const Quat&) { Note("PortalRPC ball"); }
  void WithInfo(int32_t v, const MessageInfo& info) { Note("WithInfo " + std::to_string(v) + " from " + std::to_string(info.sender)); }

  // One method serves both directions, so what is read must match what is written in order and
  // type: one Vec3 each way. A read that fails adds nothing to received.
  void OnSerializeView(NetStream& s, const MessageInfo&) override {
    if (s.isWriting()) {
      s.SendNext(Value(transform().position()));
    } else {
      Vec3 p;
      if (s.Receive(p)) received.push_back(p);
    }
  }

  static void RegisterRpcs(RpcRegistry& r) {
    r.Register("ApplySkin", &Probe::ApplySkin);
    r.Register("DashRPC", &Probe::DashRPC);
    r.Register("MagnetRPC", &Probe::MagnetRPC);
    // Both handlers share one name and differ only in parameters: (int, Vec3, Quat) against (Vec3,
    // Quat). Their journal lines differ too, which shows a test the overload that ran.
    r.Register("PortalRPC", &Probe::PlayerPortal);
    r.Register("PortalRPC", &Probe::BallPortal);
    r.Register("WithInfo", &Probe::WithInfo);
  }

 private:
  void Note(const std::string& s) {
    // Without a NetworkView the line carries id 0.
    auto* v = GetComponent<NetworkView>();
    if (journal) journal->Add("rpc " + std::to_string(v ? v->viewID() : 0) + " " + s);
  }
};

// Records every notification.
class Listener : public NetCallbacks {
 public:
  Journal* journal = nullptr;
  std::vector<RoomInfo> lastRoomList;
  std::vector<wire::FriendInfo> friends;
  void OnConnectedToMaster() override { journal->Add("connected"); }
  void OnDisconnected(const std::string& r) override { journal->Add("disconnected " + r); }
  void OnConnectionFailed(const std::string& r) override { journal->Add("connect failed " + r); }
  void OnCreatedRoom() override { journal->Add("created"); }
  void OnJoinedRoom() override { journal->Add("joined"); }
  void OnJoinRoomFailed(int32_t code, const std::string&) override { journal->Add("join failed " + std::to_string(code)); }
  void OnCreateRoomFailed(int32_t code, const std::string&) override { journal->Add("create failed " + std::to_string(code)); }
  void OnLeftRoom() override { journal->Add("left"); }
  void OnPlayerEnteredRoom(const NetPlayer& p) override { journal->Add("entered " + p.nickName); }
  void OnPlayerLeftRoom(const NetPlayer& p) override { journal->Add("player left " + p.nickName); }
  void OnMasterClientSwitched(const NetPlayer& p) override { journal->Add("master " + p.nickName); }
  void OnRoomPropertiesUpdate(const Map& m) override {
    std::string keys;
    for (auto& [k, v] : m) keys += " " + k;
    journal->Add("room props" + keys);
  }
  void OnPlayerPropertiesUpdate(const NetPlayer& p, const Map& m) override {
    std::string keys;
    for (auto& [k, v] : m) keys += " " + k;
    journal->Add("player props " + p.nickName + keys);
  }
  void OnRoomListUpdate(const std::vector<RoomInfo>&) override { journal->Add("room list"); }
  // Replaces the stored list and writes no journal line, so look in friends and not in the
  // journal.
  void OnFriendListUpdate(const std::vector<wire::FriendInfo>& f) override { friends = f; }
};

struct Client {
  std::unique_ptr<App> app;
  NetClient* net = nullptr;
  Journal journal;
  Listener listener;
  std::string name;
  int eventCallback = 0;

  GameObject* Spawn(const std::string& templ = "Player", Vec3 pos = Vec3(0.f)) {
    AppScope scope(*app);
    return net->Instantiate(templ, pos, Quat(1, 0, 0, 0));
  }
  NetworkView* View(int32_t id) { return net->FindView(id); }
  Probe* ProbeOf(int32_t id) {
    NetworkView* v = View(id);
    return v ? v->GetComponent<Probe>() : nullptr;
  }
};

inline AppOptions QuietApp(const std::string& name) {
  AppOptions o;
  o.profile = name;
  o.log.console = false;
  o.log.name = name;
  return o;
}

class Fleet {
 public:
  explicit Fleet(realtime::ServerConfig config = {}) : hub(std::move(config)) {}
  ~Fleet() {
    clients.clear();  // apps go before the hub they talk to
  }

  Client& Add(const std::string& name, const std::string& version = kVersion, realtime::LinkOptions link = {}) {
    auto c = std::make_unique<Client>();
    c->name = name;
    c->app = std::make_unique<App>(QuietApp(name));
    App& app = *c->app;
    // The callbacks below outlive the local c, so they capture the plain pointer. It stays valid
    // because the Client itself stays put when its unique_ptr moves into clients.
    Client* raw = c.get();
    app.RegisterScene("MainMenu", [](Scene&) {});
    app.RegisterScene("GameScene", [](Scene& s) { s.CreateObject("Stadium"); });
    // "Ball" is the same probe, but takeable (the server's default rules name it).
    for (const char* templ : {"Player", "Ball"}) {
      app.RegisterTemplate(templ, [raw](GameObject& g) {
        g.AddComponent<NetworkView>();
        auto* p = g.AddComponent<Probe>();
        p->journal = &raw->journal;
        g.GetComponent<NetworkView>()->AddObserved(p);
      });
    }
    app.LoadSceneNow("MainMenu");
    c->net = &app.Service<NetClient>();
    Probe::RegisterRpcs(c->net->rpcs());
    c->listener.journal = &c->journal;
    c->net->AddCallbackTarget(&c->listener);
    c->eventCallback = c->net->AddEventCallback([raw](uint8_t code, const Value& content, int32_t sender) {
      std::string text;
      // Only a leading string of an array payload is kept. Other content leaves text empty, and
      // the line then has two spaces, as in "event 3  from 2".
      if (auto* a = content.get<Array>(); a && !a->empty() && a->at(0).is<std::string>()) text = *a->at(0).get<std::string>();
      raw->journal.Add("event " + std::to_string(code) + " " + text + " from " + std::to_string(sender));
    });
    c->net->SetTransportFactory(hub.Factory(link));
    NetSettings s;
    s.gameVersion = version;
    s.userId = name;
    s.nickName = name;
    c->net->ConnectUsingSettings(s);
    // Step reaches only the clients in this vector, so the new one must be in it before the wait.
    // The wait's result is ignored: a client that fails to reach the lobby is returned as well,
    // after about 5 seconds of game time.
    clients.push_back(std::move(c));
    StepUntil([raw] { return raw->net->InLobby(); });
    return *raw;
  }

  void Step(int frames = 1, double dt = 1.0 / 60.0) {
    for (int i = 0; i < frames; ++i) {
      // All apps step before the hub, so they first step on the hub's latest work in the next
      // frame.
      for (auto& c : clients) c->app->Step(dt);
      hub.Advance(dt);
    }
  }
  // Steps until `done` holds, at most `seconds` of game time; returns whether it held.
  bool StepUntil(const std::function<bool()>& done, double seconds = 5.0) {
    // The condition is tested before the step, so one that already holds costs no frame. Five
    // seconds make about 300 frames, and the check after the loop covers the last of them.
    for (double t = 0; t < seconds; t += 1.0 / 60.0) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  static RoomOptions GameRoom(uint8_t maxPlayers = 8) {
    RoomOptions o;
    o.maxPlayers = Byte{maxPlayers};
    o.publishUserId = true;
    o.cleanupCacheOnLeave = false;
    o.lobbyProperties = {"RoomPing", "Password", "Status", "AICount"};
    o.customProperties = {{"Password", Value("")}, {"Status", Value("Matching")}, {"RoomPing", Value(0)}};
    return o;
  }
  void CreateAndJoin(Client& host, const std::string& room, std::vector<Client*> others) {
    host.net->CreateRoom(room, GameRoom());
    StepUntil([&] { return host.net->InRoom(); });
    // Joining one at a time fixes the order in which the clients enter. The waits are not checked
    // here, so a test that depends on a join should assert InRoom itself.
    for (Client* c : others) {
      c->net->JoinRoom(room);
      StepUntil([&] { return c->net->InRoom(); });
    }
    Step(3);
  }

  // Declared before clients, so it is built first and destroyed last.
  realtime::InProcessHub hub;
  std::vector<std::unique_ptr<Client>> clients;
};

}  // namespace zv::net::testing
