#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/wire/messages.h"
#include "platform/net/wire/value_codec.h"
#include "realtime/core/counters.h"
#include "realtime/core/outbox.h"

namespace zv::realtime {

// Caps that keep one misbehaving room from taking the server's memory.
struct RoomLimits {
  size_t maxCachedEvents = 10000;
  size_t maxBufferedCalls = 20000;
  size_t maxObjects = 4000;
  size_t maxProperties = 256;  // keys per property set
  int32_t playerCap = 255;     // a room with maxPlayers 0 still stops here
};

struct Member {
  PeerId peer = 0;
  int32_t actor = 0;
  std::string userId;
  std::string nickName;
  wire::Map properties;
};

// One room: its players, properties, event cache, networked objects and buffered calls.
// It knows nothing of sockets; everything it says goes through the Outbox.
class Room {
 public:
  Room(std::string name, wire::RoomOptions options, Outbox& out, Counters& counters, const RoomLimits& limits);

  const std::string& name() const { return name_; }
  const wire::RoomOptions& options() const { return options_; }
  int32_t playerCount() const { return static_cast<int32_t>(members_.size()); }
  bool empty() const { return members_.empty(); }
  bool isOpen() const { return options_.isOpen; }
  bool isVisible() const { return options_.isVisible; }
  int32_t master() const { return master_; }
  bool full() const;
  const std::vector<Member>& members() const { return members_; }
  const Member* FindMember(int32_t actor) const;
  // When the room emptied (for the empty-room time to live), or nullopt while anyone is in.
  std::optional<double> emptySince() const { return emptySince_; }

  // The lobby's view of the room (lobby-visible properties only).
  wire::RoomInfo Info() const;

  // Adds the player and sends them, in order: the room and its players, cached events
  // in the order raised, networked objects, then their buffered calls in order.
  int32_t Join(PeerId peer, std::string userId, std::string nickName, wire::Map properties, bool created,
               double serverTime);
  void Leave(int32_t actor, double now);

  // Each returns false (and counts a refusal) when the sender may not do it.
  bool SetProperties(int32_t sender, wire::SetProperties msg);
  bool SetFlags(int32_t sender, const wire::SetRoomFlags& msg);
  bool RaiseEvent(int32_t sender, wire::RaiseEvent msg);
  bool CallRpc(int32_t sender, wire::Rpc msg, double serverTime);
  bool Instantiate(int32_t sender, wire::ObjectInfo obj);
  bool Destroy(int32_t sender, int32_t viewId);
  bool TransferOwnership(int32_t sender, int32_t viewId, int32_t newOwner);
  bool RelayStream(int32_t sender, wire::Stream msg, double serverTime);

  // Whether the lobby's entry for this room changed since the last call.
  bool TakeListChanged();

  size_t cachedEventCount() const { return cache_.size(); }
  size_t bufferedCallCount() const { return buffered_.size(); }
  size_t objectCount() const { return objects_.size(); }

 private:
  struct CachedEvent {
    int32_t sender;
    bool global;
    wire::Bytes encoded;
  };
  struct BufferedCall {
    int32_t viewId;
    int32_t sender;
    wire::Bytes encoded;
  };

  Member* FindMemberMut(int32_t actor);
  wire::ObjectInfo* FindObject(int32_t viewId);
  // The actor that writes the object's stream: its owner, or the master for room objects.
  int32_t Controller(const wire::ObjectInfo& obj) const;
  bool IsSceneView(int32_t viewId) const { return viewId > 0 && viewId <= wire::kMaxSceneViewId; }
  void RemoveObject(int32_t viewId);
  void PickMaster();
  bool Refuse();

  void SendTo(const Member& m, Channel ch, const wire::Bytes& bytes);
  // Everyone in the room except `except` (0: nobody excepted).
  void Broadcast(Channel ch, const wire::Bytes& bytes, int32_t except = 0);
  void Broadcast(const wire::Message& msg, int32_t except = 0);

  std::string name_;
  wire::RoomOptions options_;
  Outbox& out_;
  Counters& counters_;
  RoomLimits limits_;
  std::vector<Member> members_;
  int32_t nextActor_ = 1;
  int32_t master_ = 0;
  std::deque<CachedEvent> cache_;
  std::vector<wire::ObjectInfo> objects_;  // in spawn order
  std::deque<BufferedCall> buffered_;      // in the order called
  std::optional<double> emptySince_;
  bool listChanged_ = true;
  std::vector<PeerId> scratch_;
  wire::Bytes encodeBuf_;
};

}  // namespace zv::realtime
