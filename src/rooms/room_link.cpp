#include "rooms/room_link.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/core/app.h"
#include "platform/net/net_callbacks.h"
#include "platform/net/net_client.h"
#include "platform/net/network_view.h"
#include "rooms/remote_call.h"

namespace zv::game {

namespace {

// Fans the service's notifications out to the game's listeners of one app.
class RoomNotifications : public AppService, public net::NetCallbacks {
 public:
  explicit RoomNotifications(App& app) : net_(app.Service<net::NetClient>()) { net_.AddCallbackTarget(this); }
  // Calls through net_, so the client must outlive this service.
  ~RoomNotifications() override { net_.RemoveCallbackTarget(this); }

  // Takes a callback for each kind of notification; callers fill one and leave the others empty,
  // and empty ones are skipped when notifying. Ids count up from 1 and are shared by all five
  // kinds, so Remove needs no kind.
  int Add(std::function<void(int)> left, std::function<void()> leftRoom, std::function<void()> dropped,
          std::function<void(const std::string&)> failed = {}, std::function<void()> master = {}) {
    listeners_.push_back(
        {++lastId_, std::move(left), std::move(leftRoom), std::move(dropped), std::move(failed), std::move(master)});
    return lastId_;
  }
  void Remove(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; }),
                     listeners_.end());
  }

  // Our own writes, readable at once: the service applies a write only when the
  // room echoes it, and the goal sequence reads the score back right after writing it.
  void Remember(int actor, const wire::Map& props) {
    for (auto& [k, v] : props) pending_[{actor, k}] = v;
  }
  const wire::Value* Pending(int actor, const std::string& key) const {
    auto it = pending_.find({actor, key});
    return it == pending_.end() ? nullptr : &it->second;
  }
  void OnRoomPropertiesUpdate(const wire::Map& changed) override { Settle(0, changed); }
  void OnPlayerPropertiesUpdate(const net::NetPlayer& target, const wire::Map& changed) override {
    Settle(target.actorNumber, changed);
  }
  void OnJoinedRoom() override {
    pending_.clear();
    departed_.clear();
  }
  const wire::Value* Departed(int actor, const std::string& key) const {
    auto it = departed_.find(actor);
    return it == departed_.end() ? nullptr : it->second.Get(key);
  }

  void OnPlayerLeftRoom(const net::NetPlayer& p) override {
    departed_[p.actorNumber] = p;
    for (auto l : Snapshot()) {
      if (l.left) l.left(p.actorNumber);
    }
  }
  void OnMasterClientSwitched(const net::NetPlayer&) override {
    for (auto l : Snapshot()) {
      if (l.master) l.master();
    }
  }
  void OnLeftRoom() override {
    pending_.clear();
    departed_.clear();
    for (auto l : Snapshot()) {
      if (l.leftRoom) l.leftRoom();
    }
  }
  void OnConnectionFailed(const std::string& cause) override {
    for (auto l : Snapshot()) {
      if (l.failed) l.failed(cause);
    }
  }
  void OnDisconnected(const std::string&) override {
    pending_.clear();
    for (auto l : Snapshot()) {
      if (l.dropped) l.dropped();
    }
  }

 private:
  struct Listener {
    int id;
    std::function<void(int)> left;
    std::function<void()> leftRoom;
    std::function<void()> dropped;
    std::function<void(const std::string&)> failed;
    std::function<void()> master;
  };
  // A write stays ours until the room hands back that very value; a different value
  // arriving first is an earlier write of someone else, which ours will follow.
  void Settle(int actor, const wire::Map& changed) {
    // Example: we write a score of 2 and then 3, leaving 3 pending. The echo of 2 differs and
    // changes nothing, so readers still get 3; the echo of 3 matches and erases the entry, and
    // from then on they read the service's copy.
    for (auto& [k, v] : changed) {
      auto it = pending_.find({actor, k});
      if (it != pending_.end() && it->second == v) pending_.erase(it);
    }
  }
  // A listener may remove itself (its scene ends) while being called.
  std::vector<Listener> Snapshot() const { return listeners_; }

  net::NetClient& net_;
  std::vector<Listener> listeners_;
  int lastId_ = 0;
  std::map<std::pair<int, std::string>, wire::Value> pending_;
  std::map<int, net::NetPlayer> departed_;  // the last word of each player who left this room
};

// Needs a current app, as does every call below that goes through it or Notifications().
net::NetClient& Net() { return App::Current()->Service<net::NetClient>(); }
RoomNotifications& Notifications() { return App::Current()->Service<RoomNotifications>(); }

const net::NetPlayer* PlayerOf(int actor) {
  const net::NetRoom* room = Net().room();
  return room ? room->Player(actor) : nullptr;
}

}  // namespace

bool RoomLink::InRoom() { return Net().InRoom(); }
bool RoomLink::IsMasterClient() { return Net().IsMasterClient(); }
double RoomLink::ServerTime() { return Net().ServerTime(); }
int RoomLink::LocalActor() { return Net().localActor(); }

std::string RoomLink::LocalNickName() {
  const net::NetPlayer* p = Net().localPlayer();
  return p ? p->nickName : Net().settings().nickName;
}

int RoomLink::MaxPlayers() {
  const net::NetRoom* room = Net().room();
  return room ? room->maxPlayers : 0;
}

std::vector<RoomPlayer> RoomLink::Players() {
  std::vector<RoomPlayer> out;
  if (const net::NetRoom* room = Net().room()) {
    for (const auto& [actor, p] : room->players) {
      // The team is read through PlayerTeam, so a team just set locally shows here before its
      // echo.
      out.push_back({actor, p.nickName, p.userId, PlayerTeam(actor)});
    }
  }
  return out;
}

std::optional<wire::Value> RoomLink::RoomProperty(const std::string& key) {
  const net::NetRoom* room = Net().room();
  if (!room) return std::nullopt;
  // A pending write wins over the service's copy: with 2 in customProperties and 3 just written,
  // this returns 3. The room check comes first, so outside a room even a pending write reads as
  // unset.
  if (const wire::Value* mine = Notifications().Pending(0, key)) return *mine;
  auto it = room->customProperties.find(key);
  if (it == room->customProperties.end()) return std::nullopt;
  return it->second;
}

// The value is not converted: a property held as a double, such as StartTime, gives the fallback
// here and must be read with RoomDouble.
int RoomLink::RoomInt(const std::string& key, int fallback) {
  auto v = RoomProperty(key);
  const int32_t* i = v ? v->get<int32_t>() : nullptr;
  return i ? *i : fallback;
}

double RoomLink::RoomDouble(const std::string& key, double fallback) {
  auto v = RoomProperty(key);
  const double* d = v ? v->get<double>() : nullptr;
  return d ? *d : fallback;
}

std::string RoomLink::RoomString(const std::string& key, const std::string& fallback) {
  auto v = RoomProperty(key);
  const std::string* s = v ? v->get<std::string>() : nullptr;
  return s ? *s : fallback;
}

void RoomLink::SetRoomProperties(wire::Map props) {
  // Remembered only when the client accepts the write; otherwise the entry would wait for an echo
  // of a write that was not sent and hide the real value meanwhile.
  if (Net().SetRoomProperties(props)) Notifications().Remember(0, props);
}

std::optional<wire::Value> RoomLink::PlayerProperty(int actor, const std::string& key) {
  const net::NetPlayer* p = PlayerOf(actor);
  // An actor who is not in the room reads as unset, even if a write for it is still pending.
  if (!p) return std::nullopt;
  if (const wire::Value* mine = Notifications().Pending(actor, key)) return *mine;
  const wire::Value* v = p->Get(key);
  return v ? std::optional<wire::Value>(*v) : std::nullopt;
}

std::optional<wire::Value> RoomLink::LeaverProperty(int actor, const std::string& key) {
  const wire::Value* v = Notifications().Departed(actor, key);
  return v ? std::optional<wire::Value>(*v) : std::nullopt;
}

int RoomLink::PlayerInt(int actor, const std::string& key, int fallback) {
  auto v = PlayerProperty(actor, key);
  const int32_t* i = v ? v->get<int32_t>() : nullptr;
  return i ? *i : fallback;
}

std::string RoomLink::PlayerString(int actor, const std::string& key, const std::string& fallback) {
  auto v = PlayerProperty(actor, key);
  const std::string* s = v ? v->get<std::string>() : nullptr;
  return s ? *s : fallback;
}

void RoomLink::SetPlayerProperties(int actor, wire::Map props) {
  if (Net().SetPlayerProperties(actor, props)) Notifications().Remember(actor, props);
}

Team RoomLink::PlayerTeam(int actor) {
  auto v = PlayerProperty(actor, vocab::player::team.name);
  const wire::Byte* b = v ? v->get<wire::Byte>() : nullptr;
  // An unset property, one of another type and a byte that TeamFromByte does not map all come out
  // as Team::None.
  return b ? TeamFromByte(b->value).value_or(Team::None) : Team::None;
}

void RoomLink::SetLocalTeam(Team team) {
  const wire::Map props{{vocab::player::team.name, wire::Value(wire::Byte{static_cast<uint8_t>(team)})}};
  // Filed under the local actor number, the key PlayerTeam looks up, so the new team can be read
  // back at once.
  if (Net().SetLocalPlayerProperties(props)) Notifications().Remember(Net().localActor(), props);
}

GameObject* RoomLink::Instantiate(const std::string& templateName, const Vec3& pos, const Quat& rot, int group,
                                  wire::Array data) {
  // The group travels as one byte, so it must lie within 0 to 255; 256 would wrap to 0.
  return Net().Instantiate(templateName, pos, rot, static_cast<uint8_t>(group), std::move(data));
}

GameObject* RoomLink::InstantiateRoomObject(const std::string& templateName, const Vec3& pos, const Quat& rot,
                                            int group, wire::Array data) {
  return Net().InstantiateRoomObject(templateName, pos, rot, static_cast<uint8_t>(group), std::move(data));
}

bool RoomLink::Destroy(GameObject* obj) { return Net().Destroy(obj); }
NetworkView* RoomLink::FindView(int viewId) { return Net().FindView(viewId); }

void RoomLink::RaiseEvent(uint8_t code, wire::Array content, bool cache) {
  net::RaiseEventOptions options;
  options.receivers = wire::ReceiverGroup::All;
  // A cached event can reach a joiner after its sender has left, which is why MayRaiseEvent also
  // accepts an actor no longer in the room.
  options.caching = cache ? wire::EventCaching::AddToRoomCacheGlobal : wire::EventCaching::None;
  Net().RaiseEvent(code, wire::Value(std::move(content)), options);
}

int RoomLink::AddEventListener(EventHandler handler) {
  return Net().AddEventCallback([handler = std::move(handler)](uint8_t code, const wire::Value& content, int sender) {
    // Checked on each delivery against the master of that moment: startGame from another actor
    // still in the room is logged and dropped, while lobbyMessage passes from anyone.
    if (!MayRaiseEvent(code, sender)) {
      App::Current()->log().Warn("ignored event " + std::to_string(code) + " from actor " + std::to_string(sender) +
                                 ": only the master client raises it");
      return;
    }
    handler(code, content, sender);
  });
}
void RoomLink::RemoveEventListener(int id) {
  // Zero means no listener was registered, so an owner can pass its id without checking it.
  if (id) Net().RemoveEventCallback(id);
}

int RoomLink::OnPlayerLeft(std::function<void(int)> cb) { return Notifications().Add(std::move(cb), {}, {}); }
int RoomLink::OnLeftRoom(std::function<void()> cb) { return Notifications().Add({}, std::move(cb), {}); }
int RoomLink::OnDisconnected(std::function<void()> cb) { return Notifications().Add({}, {}, std::move(cb)); }
int RoomLink::OnConnectionFailed(std::function<void(const std::string&)> cb) {
  return Notifications().Add({}, {}, {}, std::move(cb));
}
int RoomLink::OnMasterSwitched(std::function<void()> cb) { return Notifications().Add({}, {}, {}, {}, std::move(cb)); }
void RoomLink::RemoveListener(int id) {
  // An owner may be torn down when no app is current, and Notifications() would then dereference
  // null.
  if (App::Current()) Notifications().Remove(id);
}

void RoomLink::LeaveRoom() { Net().LeaveRoom(); }
void RoomLink::LoadNetworkedScene(const std::string& name) { Net().LoadLevel(name); }
void RoomLink::HoldForNetworkedScene() { Net().HoldForScene(); }

}  // namespace zv::game
