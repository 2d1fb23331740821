#pragma once
// The game's one doorway to the room service of the app being stepped: master client,
// server time, room and player properties, networked spawning and events. Game code
// goes through here so the rest of it reads like the room protocol it speaks.
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/team.h"
#include "platform/core/math.h"
#include "platform/net/wire/messages.h"
#include "platform/net/wire/value.h"
#include "rooms/room_vocabulary.h"

namespace zv {
class App;
class GameObject;
namespace net {
class NetworkView;
}
}  // namespace zv

namespace zv::game {

using NetworkView = net::NetworkView;
using RpcTarget = wire::RpcTarget;

struct RoomPlayer {
  int actor = 0;
  std::string nickName;
  std::string userId;
  Team team = Team::None;
};

// One property write, its value checked against the key's type when it compiles.
template <class T, class V>
wire::Map::value_type Prop(const vocab::Key<T>& key, V&& value) {
  static_assert(std::is_same_v<T, std::remove_cvref_t<V>> ||
                    (std::is_same_v<T, std::string> && std::is_convertible_v<V, std::string>),
                "the value differs from the key's type");
  return {key.name, wire::Value(T(std::forward<V>(value)))};
}

class RoomLink {
 public:
  static bool InRoom();
  static bool IsMasterClient();
  static double ServerTime();
  static int LocalActor();
  static std::string LocalNickName();
  static int MaxPlayers();
  static std::vector<RoomPlayer> Players();

  static std::optional<wire::Value> RoomProperty(const std::string& key);
  static int RoomInt(const std::string& key, int fallback = 0);
  static double RoomDouble(const std::string& key, double fallback = 0.0);
  static std::string RoomString(const std::string& key, const std::string& fallback = {});
  static void SetRoomProperties(wire::Map props);
  // A room property of the vocabulary; `fallback` when unset or of another type.
  template <class T>
  static T Room(const vocab::Key<T>& key, T fallback = {}) {
    auto v = RoomProperty(key.name);
    const T* t = v ? v->template get<T>() : nullptr;
    return t ? *t : fallback;
  }
  template <class T>
  static T Player(int actor, const vocab::Key<T>& key, T fallback = {}) {
    auto v = PlayerProperty(actor, key.name);
    const T* t = v ? v->template get<T>() : nullptr;
    return t ? *t : fallback;
  }

  static std::optional<wire::Value> PlayerProperty(int actor, const std::string& key);
  // A property of a player who has left the room, as it was when he left.
  static std::optional<wire::Value> LeaverProperty(int actor, const std::string& key);
  static int PlayerInt(int actor, const std::string& key, int fallback = 0);
  static std::string PlayerString(int actor, const std::string& key, const std::string& fallback = {});
  static void SetPlayerProperties(int actor, wire::Map props);
  static Team PlayerTeam(int actor);
  static void SetLocalTeam(Team team);

  // Spawned for every client of the room, owned by the local player / by the room.
  static GameObject* Instantiate(const std::string& templateName, const Vec3& pos, const Quat& rot, int group = 0,
                                 wire::Array data = {});
  static GameObject* InstantiateRoomObject(const std::string& templateName, const Vec3& pos, const Quat& rot,
                                           int group = 0, wire::Array data = {});
  // Removes a networked object for everyone (its buffered calls go with it); false when
  // this client may not remove it or it is not networked.
  static bool Destroy(GameObject* obj);
  static NetworkView* FindView(int viewId);

  // Events to every client, the sender included; cached ones reach later joiners too.
  static void RaiseEvent(uint8_t code, wire::Array content, bool cache);
  using EventHandler = std::function<void(uint8_t code, const wire::Value& content, int sender)>;
  static int AddEventListener(EventHandler handler);
  static void RemoveEventListener(int id);
  // Called when another player leaves the room, or the local client leaves / drops.
  static int OnPlayerLeft(std::function<void(int actor)> cb);
  static int OnLeftRoom(std::function<void()> cb);
  static int OnDisconnected(std::function<void()> cb);
  // A failure of the connection, with its cause.
  static int OnConnectionFailed(std::function<void(const std::string& cause)> cb);
  // Called when the master client changes (this client may now be it).
  static int OnMasterSwitched(std::function<void()> cb);
  static void RemoveListener(int id);
  static void LeaveRoom();
  // Loads the scene next frame and holds room messages until it exists.
  static void LoadNetworkedScene(const std::string& name);
  // Holds room messages from now on, for a networked load that starts a little later.
  static void HoldForNetworkedScene();
};

}  // namespace zv::game
