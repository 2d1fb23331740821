#pragma once
// The room protocol: every message the client and the room server exchange. A message
// travels as one msgpack array: its type code, then its fields in declaration order.
#include <cstdint>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/net/wire/value.h"

namespace zv::wire {

// Bumped whenever a message's layout changes; the server refuses other versions.
inline constexpr int32_t kProtocolVersion = 3;

// Which ENet channel (or in-process queue) a message rides on.
enum class Channel : uint8_t { Reliable = 0, Stream = 1 };
inline constexpr int kChannelCount = 2;

// Player-owned view ids are actor * kViewIdsPerActor + n; ids below kViewIdsPerActor
// belong to the room (scene objects and objects the master client spawns for the room).
inline constexpr int32_t kViewIdsPerActor = 1000;
// Scene objects use 1 .. kMaxSceneViewId; the master allocates room objects above it.
inline constexpr int32_t kMaxSceneViewId = 99;

enum class ReceiverGroup : int32_t { Others = 0, All = 1, MasterClient = 2 };
enum class EventCaching : int32_t { None = 0, AddToRoomCache = 1, AddToRoomCacheGlobal = 2 };
enum class RpcTarget : int32_t { All = 0, Others = 1, MasterClient = 2, AllBuffered = 3, OthersBuffered = 4 };
inline bool IsBuffered(RpcTarget t) { return t == RpcTarget::AllBuffered || t == RpcTarget::OthersBuffered; }

// Reasons the server gives in Refused and OpFailed.
enum class ErrorCode : int32_t {
  Ok = 0,
  ProtocolMismatch = 1,
  BadHello = 2,
  BadTicket = 3,  // no room ticket, or one that is forged, expired or someone else's
  GameDoesNotExist = 32758,  // no room of that name
  GameFull = 32765,
  GameClosed = 32764,
  GameIdAlreadyExists = 32766,
  InvalidOperation = -2,
  ServerFull = 32762,
  TooLarge = 32760,       // the reply would exceed what one message may carry
  NotAllowed = 32761,     // the sender may not change that
  TooMany = 32759,        // a per-client or per-lobby bound on rooms
  TimedOut = 32757,       // no answer in time (client side)
  WrongPassword = 32756,  // a locked room's join without its password (or too many tries)
};

// Why a connection ended, carried in the transport's disconnect so that a client can
// tell its player. TimedOut and Local never travel: the client's transport decides them.
enum class DisconnectReason : uint32_t {
  None = 0,
  Shutdown = 1,    // the server stopped
  NotReading = 2,  // the client left too much unread
  Refused = 3,     // after a Refused message (server full, wrong protocol, bad Hello)
  NoHello = 4,     // connected but never said Hello
  TakenOver = 5,   // the same player connected again elsewhere
  TimedOut = 100,  // no answer from the other side
  Local = 101,     // this side asked to disconnect
};

enum class MsgType : int32_t {
  // client to server
  Hello = 1,
  Ping = 2,
  CreateRoom = 3,
  JoinRoom = 4,
  LeaveRoom = 5,
  SetProperties = 6,
  SetRoomFlags = 7,
  RaiseEvent = 8,
  Rpc = 9,
  Instantiate = 10,
  Destroy = 11,
  TransferOwnership = 12,
  Stream = 13,
  FindFriends = 14,
  StatsRequest = 15,
  // server to client
  Welcome = 50,
  Refused = 51,
  Pong = 52,
  OpFailed = 53,
  RoomList = 54,
  JoinedRoom = 55,
  LeftRoom = 56,
  PlayerJoined = 57,
  PlayerLeft = 58,
  MasterChanged = 59,
  PropertiesChanged = 60,
  RoomFlags = 61,
  Event = 62,
  RpcCall = 63,
  Spawned = 64,
  Destroyed = 65,
  OwnerChanged = 66,
  StreamRelay = 67,
  FriendList = 68,
  Stats = 69,
};

// ---- records used inside messages ----

struct RegionInfo {
  std::string code;  // code name, "eu"
  int32_t number = 0;
  auto Fields() { return std::tie(code, number); }
};

struct RoomOptions {
  Byte maxPlayers{0};  // 0: no limit
  bool isOpen = true;
  bool isVisible = true;
  bool publishUserId = false;
  bool cleanupCacheOnLeave = true;
  std::vector<std::string> lobbyProperties;
  Map customProperties;
  int32_t playerTtlMs = 0;
  int32_t emptyRoomTtlMs = 0;
  auto Fields() {
    return std::tie(maxPlayers, isOpen, isVisible, publishUserId, cleanupCacheOnLeave, lobbyProperties,
                    customProperties, playerTtlMs, emptyRoomTtlMs);
  }
};

struct RoomInfo {
  std::string name;
  bool removed = false;  // in a list update: the room is gone or hidden
  int32_t playerCount = 0;
  Byte maxPlayers{0};
  bool isOpen = true;
  Map properties;  // the lobby-visible keys only
  auto Fields() { return std::tie(name, removed, playerCount, maxPlayers, isOpen, properties); }
};

struct PlayerInfo {
  int32_t actor = 0;
  std::string userId;  // empty unless the room publishes user ids
  std::string nickName;
  Map properties;
  auto Fields() { return std::tie(actor, userId, nickName, properties); }
};

struct ObjectInfo {
  int32_t viewId = 0;
  int32_t owner = 0;  // actor; 0 for room objects (the master client controls them)
  int32_t creator = 0;
  std::string templateName;
  Vec3 position{0.f};
  Quat rotation{1.f, 0.f, 0.f, 0.f};
  Byte group{0};
  bool roomObject = false;
  Array data;
  auto Fields() { return std::tie(viewId, owner, creator, templateName, position, rotation, group, roomObject, data); }
};

struct StreamRecord {
  int32_t viewId = 0;
  Array values;
  auto Fields() { return std::tie(viewId, values); }
};

struct FriendInfo {
  std::string userId;
  bool online = false;
  std::string room;  // empty when not in a room
  auto Fields() { return std::tie(userId, online, room); }
};

// ---- client to server ----

struct Hello {
  static constexpr MsgType kType = MsgType::Hello;
  int32_t protocol = kProtocolVersion;
  std::string gameVersion;
  std::string userId;
  std::string nickName;
  int32_t region = -1;  // code number; -1: the server's first region
  std::string ticket;   // signed by the web backend at login: who the player is
  auto Fields() { return std::tie(protocol, gameVersion, userId, nickName, region, ticket); }
};
struct Ping {
  static constexpr MsgType kType = MsgType::Ping;
  double clientTime = 0;
  auto Fields() { return std::tie(clientTime); }
};
struct CreateRoom {
  static constexpr MsgType kType = MsgType::CreateRoom;
  std::string name;
  RoomOptions options;
  Map playerProperties;
  // Empty: an open room. Kept by the server, never shown to anyone.
  std::string password;
  static constexpr size_t kOptionalTail = 1;  // older clients send no password
  auto Fields() { return std::tie(name, options, playerProperties, password); }
};
struct JoinRoom {
  static constexpr MsgType kType = MsgType::JoinRoom;
  std::string name;
  Map playerProperties;
  std::string password;
  static constexpr size_t kOptionalTail = 1;
  auto Fields() { return std::tie(name, playerProperties, password); }
};
struct LeaveRoom {
  static constexpr MsgType kType = MsgType::LeaveRoom;
  auto Fields() { return std::tie(); }
};
struct SetProperties {
  static constexpr MsgType kType = MsgType::SetProperties;
  int32_t actor = 0;  // 0: the room
  Map properties;     // a null value removes the key
  auto Fields() { return std::tie(actor, properties); }
};
struct SetRoomFlags {
  static constexpr MsgType kType = MsgType::SetRoomFlags;
  bool isOpen = true;
  bool isVisible = true;
  auto Fields() { return std::tie(isOpen, isVisible); }
};
struct RaiseEvent {
  static constexpr MsgType kType = MsgType::RaiseEvent;
  Byte code{0};
  Value content;
  int32_t receivers = int32_t(ReceiverGroup::Others);
  int32_t caching = int32_t(EventCaching::None);
  auto Fields() { return std::tie(code, content, receivers, caching); }
};
struct Rpc {
  static constexpr MsgType kType = MsgType::Rpc;
  int32_t viewId = 0;
  std::string method;
  Array args;
  int32_t target = int32_t(RpcTarget::All);
  auto Fields() { return std::tie(viewId, method, args, target); }
};
struct Instantiate {
  static constexpr MsgType kType = MsgType::Instantiate;
  ObjectInfo object;
  auto Fields() { return std::tie(object); }
};
struct Destroy {
  static constexpr MsgType kType = MsgType::Destroy;
  int32_t viewId = 0;
  auto Fields() { return std::tie(viewId); }
};
struct TransferOwnership {
  static constexpr MsgType kType = MsgType::TransferOwnership;
  int32_t viewId = 0;
  int32_t newOwner = 0;
  auto Fields() { return std::tie(viewId, newOwner); }
};
struct Stream {
  static constexpr MsgType kType = MsgType::Stream;
  std::vector<StreamRecord> records;
  auto Fields() { return std::tie(records); }
};
struct FindFriends {
  static constexpr MsgType kType = MsgType::FindFriends;
  std::vector<std::string> userIds;
  auto Fields() { return std::tie(userIds); }
};
struct StatsRequest {
  static constexpr MsgType kType = MsgType::StatsRequest;
  auto Fields() { return std::tie(); }
};

// ---- server to client ----

struct Welcome {
  static constexpr MsgType kType = MsgType::Welcome;
  int32_t protocol = kProtocolVersion;
  double serverTime = 0;
  std::vector<RegionInfo> regions;
  int32_t region = 0;
  // Templates whose objects move to whoever touches them; calls on them run in the server's order.
  std::vector<std::string> takeableTemplates;
  auto Fields() { return std::tie(protocol, serverTime, regions, region, takeableTemplates); }
};
struct Refused {
  static constexpr MsgType kType = MsgType::Refused;
  int32_t code = 0;
  std::string message;
  auto Fields() { return std::tie(code, message); }
};
struct Pong {
  static constexpr MsgType kType = MsgType::Pong;
  double clientTime = 0;
  double serverTime = 0;
  auto Fields() { return std::tie(clientTime, serverTime); }
};
struct OpFailed {
  static constexpr MsgType kType = MsgType::OpFailed;
  int32_t op = 0;
  int32_t code = 0;
  std::string message;
  auto Fields() { return std::tie(op, code, message); }
};
struct RoomList {
  static constexpr MsgType kType = MsgType::RoomList;
  bool full = false;  // false: only the rooms that changed
  std::vector<RoomInfo> rooms;
  auto Fields() { return std::tie(full, rooms); }
};
struct JoinedRoom {
  static constexpr MsgType kType = MsgType::JoinedRoom;
  std::string name;
  bool created = false;
  int32_t actor = 0;
  int32_t master = 0;
  Byte maxPlayers{0};
  bool isOpen = true;
  bool isVisible = true;
  std::vector<std::string> lobbyProperties;
  Map properties;
  std::vector<PlayerInfo> players;
  double serverTime = 0;
  // Actors who were the room's master (gone or not): what they cached may be master-only.
  std::vector<int32_t> formerMasters;
  auto Fields() {
    return std::tie(name, created, actor, master, maxPlayers, isOpen, isVisible, lobbyProperties, properties,
                    players, serverTime, formerMasters);
  }
};
struct LeftRoom {
  static constexpr MsgType kType = MsgType::LeftRoom;
  auto Fields() { return std::tie(); }
};
struct PlayerJoined {
  static constexpr MsgType kType = MsgType::PlayerJoined;
  PlayerInfo player;
  auto Fields() { return std::tie(player); }
};
struct PlayerLeft {
  static constexpr MsgType kType = MsgType::PlayerLeft;
  int32_t actor = 0;
  auto Fields() { return std::tie(actor); }
};
struct MasterChanged {
  static constexpr MsgType kType = MsgType::MasterChanged;
  int32_t actor = 0;
  auto Fields() { return std::tie(actor); }
};
struct PropertiesChanged {
  static constexpr MsgType kType = MsgType::PropertiesChanged;
  int32_t actor = 0;  // 0: the room
  int32_t sender = 0;
  Map properties;     // what the write named; null marks a removed key
  auto Fields() { return std::tie(actor, sender, properties); }
};
struct RoomFlags {
  static constexpr MsgType kType = MsgType::RoomFlags;
  bool isOpen = true;
  bool isVisible = true;
  auto Fields() { return std::tie(isOpen, isVisible); }
};
struct Event {
  static constexpr MsgType kType = MsgType::Event;
  Byte code{0};
  int32_t sender = 0;
  Value content;
  auto Fields() { return std::tie(code, sender, content); }
};
struct RpcCall {
  static constexpr MsgType kType = MsgType::RpcCall;
  int32_t viewId = 0;
  int32_t sender = 0;
  std::string method;
  Array args;
  double serverTime = 0;
  auto Fields() { return std::tie(viewId, sender, method, args, serverTime); }
};
struct Spawned {
  static constexpr MsgType kType = MsgType::Spawned;
  ObjectInfo object;
  auto Fields() { return std::tie(object); }
};
struct Destroyed {
  static constexpr MsgType kType = MsgType::Destroyed;
  int32_t viewId = 0;
  auto Fields() { return std::tie(viewId); }
};
struct OwnerChanged {
  static constexpr MsgType kType = MsgType::OwnerChanged;
  int32_t viewId = 0;
  int32_t owner = 0;
  int32_t previous = 0;
  auto Fields() { return std::tie(viewId, owner, previous); }
};
struct StreamRelay {
  static constexpr MsgType kType = MsgType::StreamRelay;
  int32_t sender = 0;
  double serverTime = 0;
  std::vector<StreamRecord> records;
  auto Fields() { return std::tie(sender, serverTime, records); }
};
struct FriendList {
  static constexpr MsgType kType = MsgType::FriendList;
  std::vector<FriendInfo> friends;
  auto Fields() { return std::tie(friends); }
};
struct Stats {
  static constexpr MsgType kType = MsgType::Stats;
  double cpuSeconds = 0;
  double wallSeconds = 0;
  double rssBytes = 0;
  int32_t peers = 0;
  int32_t rooms = 0;
  double streamsRelayed = 0;  // relay messages sent since start
  double dropped = 0;         // inbound messages dropped since start
  auto Fields() { return std::tie(cpuSeconds, wallSeconds, rssBytes, peers, rooms, streamsRelayed, dropped); }
};

using Message =
    std::variant<Hello, Ping, CreateRoom, JoinRoom, LeaveRoom, SetProperties, SetRoomFlags, RaiseEvent, Rpc,
                 Instantiate, Destroy, TransferOwnership, Stream, FindFriends, StatsRequest, Welcome, Refused, Pong,
                 OpFailed, RoomList, JoinedRoom, LeftRoom, PlayerJoined, PlayerLeft, MasterChanged,
                 PropertiesChanged, RoomFlags, Event, RpcCall, Spawned, Destroyed, OwnerChanged, StreamRelay,
                 FriendList, Stats>;

const char* MsgTypeName(MsgType t);

}  // namespace zv::wire
