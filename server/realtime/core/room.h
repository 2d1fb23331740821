#pragma once
#include <climits>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/net/wire/messages.h"
#include "platform/net/wire/value_codec.h"
#include "realtime/core/counters.h"
#include "realtime/core/ledger.h"
#include "realtime/core/match_recorder.h"
#include "realtime/core/outbox.h"
#include "realtime/core/refusal.h"

namespace zv::realtime {

// Caps that keep one misbehaving room, or one member of it, from taking the server's
// memory or the room's budget from the others.
struct RoomLimits {
  size_t maxCachedEvents = 10000;
  size_t maxBufferedCalls = 20000;
  size_t maxObjects = 4000;
  size_t maxProperties = 256;  // keys per property set
  // A player's share, however often it rejoins: nine players never fill the room.
  size_t maxCachedEventsPerSender = 1000;
  size_t maxBufferedCallsPerSender = 2000;
  // Encoded size of one property set; a room's JoinedRoom then stays far below one
  // message's bound even with every player's set full.
  size_t maxPropertyBytes = 64 * 1024;
  // Encoded size of the properties a room shows in the lobby's list: every browser gets
  // them, for every room (the game's are a few short values).
  size_t maxLobbyPropertyBytes = 1024;
  // The game's rooms hold at most 8 players; bigger rooms need a setting.
  int32_t playerCap = 8;
  // What one message to a client may weigh (ENet refuses more than 1 MB).
  size_t maxMessageBytes = 900 * 1024;
  // Late-join replay is handed out while the joiner has less than this unread.
  size_t replayWindowBytes = 256 * 1024;
  // Live traffic held for a joiner still replaying; beyond it the joiner is not reading.
  size_t maxHeldBytes = 2 * 1024 * 1024;
  // A joiner with more than this unread gets no JoinedRoom yet: it must read first (a
  // browser may have the lobby's list pages in flight).
  size_t maxJoinBacklogBytes = 1024 * 1024;
  // Actor numbers a room hands out; the next one's view ids would overflow.
  int32_t maxActor = (INT32_MAX - wire::kViewIdsPerActor) / wire::kViewIdsPerActor;
  // How far the match clock may be from the server's time when the master sets it.
  double startTimeWindow = 30.0;
};

// Who may write what, beyond "a player writes its own properties, the master the room's".
struct RoomRules {
  // Room keys any member may write.
  std::vector<std::string> memberRoomKeys{};
  // The match clock: a double the master sets near the server's time, nobody else.
  std::string startTimeKey = "StartTime";
  // Event codes only the master raises (scores, the start, bots).
  std::vector<uint8_t> masterEvents{1, 2, 3};
  // Player keys the master writes for every player (spawn points).
  std::vector<std::string> masterPlayerKeys{"SpawnIndex"};
  // Objects that move to whoever touches them.
  std::vector<std::string> takeableTemplates{"Ball"};
  // What the match record is made of: the clock's start, the master's scores and goal
  // calls, and the clients' reports (an event only the server reads).
  std::string startKey = "StartTime", redScoreKey = "RedTeamScore", blueScoreKey = "BlueTeamScore";
  std::string goalCall = "Goal";
  uint8_t matchReportEvent = 5;
  // Where finished records go; none: no match is recorded.
  MatchRecordSink* matchRecords = nullptr;
  // Makes the records' match keys unique across this server's restarts.
  std::string matchKeyPrefix;
};

using SharedBytes = std::shared_ptr<const wire::Bytes>;

// Who a connection is, from its ticket.
struct Identity {
  int64_t player = 0;  // the account id: shares and stored bytes are counted by it
  std::string userId;  // the account's name
  std::string nickName;
  uint32_t origin = 0;  // the address
};

struct Member {
  PeerId peer = 0;
  int32_t actor = 0;
  uint32_t origin = 0;
  int64_t player = 0;
  std::string userId;
  std::string nickName;
  wire::Map properties;
  // Late-join replay, then live messages that came while it was under way.
  std::deque<SharedBytes> held;
  size_t heldLiveBytes = 0;
};

// One room: its players, properties, event cache, networked objects and buffered calls.
// It knows nothing of sockets; everything it says goes through the Outbox.
class Room {
 public:
  Room(std::string name, wire::RoomOptions options, Outbox& out, Counters& counters, const RoomLimits& limits,
       const RoomRules& rules, Ledger& ledger, uint64_t serial, int64_t creator);
  ~Room();

  const std::string& name() const { return name_; }
  uint64_t serial() const { return serial_; }
  int64_t creator() const { return creator_; }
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

  // A locked room's password stays here: no list, property or reply carries it.
  void Lock(std::string password) { password_ = std::move(password); }
  bool locked() const { return !password_.empty(); }
  bool Unlocks(const std::string& password) const;

  // The lobby's view of the room (lobby-visible properties only).
  wire::RoomInfo Info() const;
  // Whether `properties` shows no more in the lobby than a room may.
  static bool LobbyPartFits(const wire::RoomOptions& options, const wire::Map& properties, const RoomLimits& limits);

  struct JoinRefusal {
    Refusal kind;
    wire::ErrorCode code;
    const char* reason;
  };
  // Adds the player and sends them JoinedRoom (the room and its players), then, as they
  // read, cached events in the order raised, networked objects, their buffered calls in
  // order. Returns 0 (nobody told anything) and fills `refusal` when the join cannot be.
  int32_t Join(PeerId peer, const Identity& who, wire::Map properties, bool created, double serverTime,
               JoinRefusal& refusal);
  // Bytes a joiner's replay would take (what the room stores).
  size_t storedBytes() const { return stored_; }
  void Leave(int32_t actor, double now);
  // Hands out replay to joiners that have read what they had. Returns the peers that
  // stopped reading while replaying (the server disconnects them).
  std::vector<PeerId> PumpReplays();

  // Each returns false (and counts a refusal) when the sender may not do it.
  bool SetProperties(int32_t sender, wire::SetProperties msg, double serverTime);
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
  size_t replayingCount() const { return replaying_; }

 private:
  struct Stored {
    int32_t sender;
    int64_t player;
    SharedBytes encoded;
  };
  struct CachedEvent : Stored {
    bool global;
  };
  struct BufferedCall : Stored {
    int32_t viewId;
  };
  struct Object {
    wire::ObjectInfo info;
    int64_t player = 0;
    size_t bytes = 0;
    bool takeable = false;
    SharedBytes spawned;  // Spawned as a joiner gets it; cleared when the owner changes
  };

  Member* FindMemberMut(int32_t actor);
  Object* FindObject(int32_t viewId);
  // The actor that writes the object's stream: its owner, or the master for room objects.
  int32_t Controller(const wire::ObjectInfo& obj) const;
  bool IsSceneView(int32_t viewId) const { return viewId > 0 && viewId <= wire::kMaxSceneViewId; }
  void RemoveObject(int32_t viewId);
  void DropBuffered(std::deque<BufferedCall>::iterator it);
  void PickMaster();
  bool Refuse(Refusal why);
  // Tells the sender why (OpFailed) and counts the refusal.
  bool Fail(int32_t sender, wire::MsgType op, wire::ErrorCode code, Refusal why, const char* reason);
  bool MayWriteProperties(int32_t sender, const wire::SetProperties& msg) const;
  bool ValidStartTime(int32_t sender, const wire::SetProperties& msg, double serverTime) const;
  // The actor whose calls on that view pass: the object's controller, the master for scene views.
  int32_t CallController(int32_t viewId, const Object* obj) const;
  // Charges the player's share of the server's store; false (sender told) when full.
  bool Store(int32_t sender, int64_t player, size_t bytes, wire::MsgType op);
  void Unstore(int64_t player, size_t bytes);
  // Makes room for one more stored item of `player`: false when the player has its share.
  template <class Q>
  bool MakeRoom(Q& queue, std::unordered_map<int64_t, size_t>& perPlayer, int64_t player, size_t roomCap,
                size_t playerCap);

  void SendTo(Member& m, Channel ch, const wire::Bytes& bytes);
  // Everyone in the room except `except` (0: nobody excepted).
  void Broadcast(Channel ch, const wire::Bytes& bytes, int32_t except = 0);
  void Broadcast(const wire::Message& msg, int32_t except = 0);
  void Hold(Member& m, const wire::Bytes& bytes);
  void PumpReplay(Member& m);

  std::string name_;
  wire::RoomOptions options_;
  Outbox& out_;
  Counters& counters_;
  RoomLimits limits_;
  const RoomRules& rules_;
  Ledger& ledger_;
  uint64_t serial_;
  int64_t creator_;
  std::vector<Member> members_;
  int32_t nextActor_ = 1;
  int32_t master_ = 0;
  std::deque<CachedEvent> cache_;
  std::unordered_map<int64_t, size_t> cachePerPlayer_;
  std::list<Object> objects_;  // in spawn order
  std::unordered_map<int32_t, std::list<Object>::iterator> objectIndex_;
  std::deque<BufferedCall> buffered_;  // in the order called
  std::unordered_map<int64_t, size_t> bufferedPerPlayer_;
  std::vector<int32_t> formerMasters_;  // the last few, oldest first
  size_t stored_ = 0;
  std::optional<double> emptySince_;
  bool listChanged_ = true;
  size_t replaying_ = 0;  // members with held messages
  std::vector<PeerId> scratch_;
  std::vector<PeerId> stopped_;
  wire::Bytes encodeBuf_;
  std::string password_;
  MatchRecorder recorder_;
  uint64_t matches_ = 0;
  // Hands the record on when it is complete (or `force`d by the room emptying).
  void FinishMatch(bool force);
};

}  // namespace zv::realtime
