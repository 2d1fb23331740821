#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/app.h"
#include "platform/log/log.h"
#include "platform/net/net_callbacks.h"
#include "platform/net/net_types.h"
#include "platform/net/rpc_registry.h"
#include "platform/net/transport.h"

namespace zv::net {

class NetworkView;

using TransportFactory = std::function<std::unique_ptr<Transport>(const NetSettings&)>;
using EventCallback = std::function<void(uint8_t code, const Value& content, int32_t sender)>;

// The app's link to the room server. Inbound messages are decoded as they arrive and
// delivered between frames (OnFrameBegin); sends are queued and flushed at the send rate
// (OnFrameEnd); owned views write their stream at the serialization rate.
class NetClient : public AppService {
 public:
  explicit NetClient(App& app);
  ~NetClient() override;

  // ---- connection ----
  // ENet to settings.host:port unless a factory is set (the in-process hub).
  void SetTransportFactory(TransportFactory factory) { factory_ = std::move(factory); }
  bool ConnectUsingSettings(const NetSettings& settings);
  void Disconnect();
  ClientState state() const { return state_; }
  bool IsConnected() const { return state_ != ClientState::Disconnected && state_ != ClientState::Connecting; }
  bool InLobby() const { return state_ == ClientState::ConnectedToMaster; }
  bool InRoom() const { return state_ == ClientState::InRoom; }
  const NetSettings& settings() const { return settings_; }
  const std::vector<Region>& regions() const { return regions_; }
  // The connected region, or null.
  const Region* region() const;
  int GetPing() const { return pingMs_; }
  // Monotonic server clock in seconds, estimated from round trips.
  double ServerTime() const;

  // ---- lobby ----
  const std::vector<RoomInfo>& roomList() const { return roomList_; }
  // False (nothing sent) when not in the lobby.
  // A non-empty `password` locks the room; the server checks it at every join.
  bool CreateRoom(const std::string& name, const RoomOptions& options, const std::string& password = {});
  bool JoinRoom(const std::string& name, const std::string& password = {});
  bool LeaveRoom();
  void FindFriends(const std::vector<std::string>& userIds);

  // ---- room ----
  const NetRoom* room() const { return room_ ? &*room_ : nullptr; }
  int32_t localActor() const { return localActor_; }
  const NetPlayer* localPlayer() const;
  bool IsMasterClient() const { return room_ && room_->masterClientId == localActor_ && localActor_ != 0; }
  // Merged writes: only the named keys change; a null value removes one.
  bool SetRoomProperties(const Map& properties);
  bool SetPlayerProperties(int32_t actor, const Map& properties);
  bool SetLocalPlayerProperties(const Map& properties) { return SetPlayerProperties(localActor_, properties); }
  bool SetTeam(uint8_t team) { return SetLocalPlayerProperties({{kTeamKey, Value(Byte{team})}}); }
  bool SetRoomOpenVisible(bool open, bool visible);

  bool RaiseEvent(uint8_t code, const Value& content, const RaiseEventOptions& options);
  int AddEventCallback(EventCallback cb);
  void RemoveEventCallback(int id);

  void AddCallbackTarget(NetCallbacks* target);
  void RemoveCallbackTarget(NetCallbacks* target);

  // ---- networked objects ----
  // Builds the template here (its root must carry a NetworkView) and on every client.
  GameObject* Instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation,
                          uint8_t group = 0, Array data = {});
  // Master client only: an object the room owns, controlled by whoever is master.
  GameObject* InstantiateRoomObject(const std::string& templateName, const Vec3& position, const Quat& rotation,
                                    uint8_t group = 0, Array data = {});
  // Removes a networked object here and on every client (owner, creator or master only).
  bool Destroy(GameObject* obj);
  NetworkView* FindView(int32_t viewId) const;
  RpcRegistry& rpcs() { return rpcs_; }

  // ---- scene load hold ----
  // Holds delivery of incoming messages while the scene loads, then resumes.
  void LoadLevel(const std::string& sceneName);
  // Holds them from now until the next scene has loaded (a load that starts later).
  void HoldForScene();
  void SetMessageQueueRunning(bool running) { queueRunning_ = running; }
  bool isMessageQueueRunning() const { return queueRunning_; }

  // ---- counters (tests, debug view) ----
  uint64_t droppedRpcs() const { return droppedRpcs_; }
  // Calls with a handler that were refused because of who sent them or what they carry.
  uint64_t refusedRpcs() const { return refusedRpcs_; }
  uint64_t staleStreamRecords() const { return staleStreamRecords_; }
  uint64_t badMessages() const { return badMessages_; }
  // Why the last connection ended, in words a player understands (empty while connected).
  const std::string& lastDisconnectReason() const { return lastDisconnectReason_; }
  // The last disconnection was asked for by this side.
  bool lastDisconnectLocal() const { return lastDisconnectLocal_; }
  // Whether calls on this object run in the server's order on every client, the sender included.
  bool IsServerOrdered(const NetworkView& view) const;

  void OnFrameBegin() override;
  void OnFrameEnd() override;

 private:
  friend class NetworkView;
  struct Inbound {
    wire::Channel channel;
    wire::Message message;
  };

  double Now() const;
  template <class M>
  void Queue(const M& msg, wire::Channel ch = wire::Channel::Reliable);
  void PollTransport();
  void Deliver();
  void Handle(wire::Message& msg);
  void HandleWelcome(wire::Welcome& m);
  void HandleJoined(wire::JoinedRoom& m);
  void HandleRoomList(wire::RoomList& m);
  void HandleSpawned(wire::ObjectInfo& obj);
  void HandleStream(wire::StreamRelay& m);
  void HandleProperties(wire::PropertiesChanged& m);
  void HandleDisconnected(const TransportEvent& e);
  std::string DescribeDisconnect(const TransportEvent& e) const;
  void CheckJoinTimeout();
  void LeaveRoomLocally();
  void WriteStreams();
  void SendPing();
  void OnPong(const wire::Pong& p);

  void Register(NetworkView& view);
  void Unregister(NetworkView& view);
  int32_t AllocateViewId(bool roomObject);
  GameObject* Spawn(const wire::ObjectInfo& obj);
  // Runs the handlers of the view's components that match the call exactly.
  void DispatchRpc(NetworkView& view, const std::string& method, const Array& args, const MessageInfo& info);
  void SendRpc(NetworkView& view, const std::string& method, RpcTarget target, Array args);
  void RequestOwnership(NetworkView& view, int32_t actor);
  NetPlayer* PlayerMut(int32_t actor);

  template <class F>
  void Notify(F&& f);

  App& app_;
  LogChannel log_;
  TransportFactory factory_;
  std::unique_ptr<Transport> transport_;
  NetSettings settings_;
  ClientState state_ = ClientState::Disconnected;
  bool everConnected_ = false;
  std::vector<Region> regions_;
  int32_t regionNumber_ = -1;
  std::vector<RoomInfo> roomList_;
  std::optional<NetRoom> room_;
  int32_t localActor_ = 0;
  bool joinedAsCreator_ = false;

  std::vector<TransportEvent> events_;
  std::deque<Inbound> inbox_;
  std::vector<std::pair<wire::Channel, wire::Bytes>> outbox_;
  bool queueRunning_ = true;
  bool holdForScene_ = false;

  double lastFlush_ = -1e9;
  double lastStream_ = -1e9;
  double lastPing_ = -1e9;
  int pingMs_ = 0;
  double serverOffset_ = 0;
  double bestRtt_ = 1e9;
  int pingSamples_ = 0;

  std::unordered_map<int32_t, NetworkView*> views_;
  int32_t nextViewSeq_ = 0;
  int32_t nextRoomViewSeq_ = wire::kMaxSceneViewId;
  RpcRegistry rpcs_;
  std::vector<NetCallbacks*> callbacks_;
  std::vector<std::pair<int, EventCallback>> eventCallbacks_;
  int nextEventCallbackId_ = 1;

  uint64_t droppedRpcs_ = 0;
  uint64_t refusedRpcs_ = 0;
  uint64_t staleStreamRecords_ = 0;
  uint64_t badMessages_ = 0;

  std::string refusal_;  // the server's Refused text, shown when it then disconnects
  std::string lastDisconnectReason_;
  bool lastDisconnectLocal_ = false;
  double joinStarted_ = 0;
  bool joinIsCreate_ = false;
  // A join given up locally: its late JoinedRoom is answered with a leave, not entered.
  int abandonedJoins_ = 0;
  int swallowLeftRoom_ = 0;
  std::vector<std::string> takeableTemplates_;
};

}  // namespace zv::net
