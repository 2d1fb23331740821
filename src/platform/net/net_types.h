#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/net/wire/messages.h"

namespace zv::net {

using wire::Array;
using wire::Byte;
using wire::EventCaching;
using wire::Map;
using wire::ReceiverGroup;
using wire::RoomInfo;
using wire::RoomOptions;
using wire::RpcTarget;
using wire::Value;

// Key of the per-player team byte (the service's team facility).
inline constexpr const char* kTeamKey = "team";

// The connection settings the client connects with.
struct NetSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 5055;
  std::string gameVersion;
  std::string userId;
  std::string nickName;
  // The room ticket the web backend signed for this player: the server believes it, not userId.
  std::string ticket;
  Map authValues;            // sent nowhere: the ticket is the player's proof
  int32_t preferredRegion = 0;
  bool useAlternativeUdpPorts = true;  // ENet needs one port; kept for the settings' sake
  int sendRate = 60;             // outgoing flushes per second
  int serializationRate = 20;    // state stream writes per second
  // Seconds without any answer from the server (connecting or connected) before the
  // client gives the connection up and says so.
  double backgroundTimeout = 10;
  // Seconds a create or join may wait for the server's answer.
  double joinTimeout = 10;
};

enum class ClientState : uint8_t { Disconnected, Connecting, ConnectedToMaster, Joining, InRoom, Leaving };

struct Region {
  std::string code;
  int32_t number = 0;
  int ping = 0;  // ms
};

struct NetPlayer {
  int32_t actorNumber = 0;
  std::string userId;
  std::string nickName;
  Map customProperties;
  bool isLocal = false;
  bool isMasterClient = false;

  const Value* Get(const std::string& key) const {
    auto it = customProperties.find(key);
    return it == customProperties.end() ? nullptr : &it->second;
  }
  // The team byte, 0 (none) when unset.
  uint8_t team() const {
    const Value* v = Get(kTeamKey);
    return v && v->is<Byte>() ? v->get<Byte>()->value : 0;
  }
};

struct NetRoom {
  std::string name;
  uint8_t maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  int32_t masterClientId = 0;
  // Actors who were master before: what they cached or buffered may be master-only.
  std::set<int32_t> formerMasters;
  std::vector<std::string> propertiesListedInLobby;
  Map customProperties;
  std::map<int32_t, NetPlayer> players;  // by actor number, so in join order

  int playerCount() const { return static_cast<int>(players.size()); }
  const NetPlayer* Player(int32_t actor) const {
    auto it = players.find(actor);
    return it == players.end() ? nullptr : &it->second;
  }
};

// Who sent a call or stream record, and when the server passed it on.
struct MessageInfo {
  int32_t sender = 0;
  double sentServerTime = 0;
  int32_t viewId = 0;
};

struct RaiseEventOptions {
  ReceiverGroup receivers = ReceiverGroup::Others;
  EventCaching caching = EventCaching::None;
};

}  // namespace zv::net
