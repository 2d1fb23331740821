#include "platform/net/net_client.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/net/enet_transport.h"
#include "platform/net/network_view.h"
#include "platform/net/wire/message_codec.h"

namespace zv::net {

using namespace wire;

namespace {
// Merges several lambdas into one callable, so that std::visit picks a handler by message type. No
// deduction guide is written, so Overload{...} relies on C++20 deducing the template arguments of
// aggregates.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};

// How often the client measures the round trip (ping display, server time estimate).
constexpr double kPingInterval = 1.0;
// Server replies can be large (a full room list, a room's state on joining).
constexpr size_t kMaxInboundBytes = 4 * 1024 * 1024;
}  // namespace

// A loaded scene resumes delivery only if LoadLevel asked for the hold. A pause set through
// SetMessageQueueRunning(false) is not lifted by a scene load.
NetClient::NetClient(App& app) : app_(app), log_(app.log().Channel("net")) {
  app_.OnSceneLoaded([this](Scene&) {
    if (holdForScene_) {
      holdForScene_ = false;
      queueRunning_ = true;
    }
  });
}

// Unlike Disconnect(), this does not send what is still in outbox_, and no callback is raised.
NetClient::~NetClient() {
  if (transport_) transport_->Disconnect();
}

double NetClient::Now() const { return app_.time().unscaledTime(); }

template <class F>
void NetClient::Notify(F&& f) {
  // A callback may add or remove targets; walk a copy and skip the removed.
  auto targets = callbacks_;
  for (NetCallbacks* t : targets) {
    // The live list is searched again before each call, since an earlier callback may have removed
    // this target. A target added meanwhile is first called at the next notification.
    if (std::find(callbacks_.begin(), callbacks_.end(), t) != callbacks_.end()) f(*t);
  }
}

// Adding a target twice has no effect, so a target hears each notification once.
void NetClient::AddCallbackTarget(NetCallbacks* target) {
  if (std::find(callbacks_.begin(), callbacks_.end(), target) == callbacks_.end()) callbacks_.push_back(target);
}
void NetClient::RemoveCallbackTarget(NetCallbacks* target) { std::erase(callbacks_, target); }

// Ids count up from 1 and are not reused, so a stale id cannot remove someone else's callback.
int NetClient::AddEventCallback(EventCallback cb) {
  int id = nextEventCallbackId_++;
  eventCallbacks_.emplace_back(id, std::move(cb));
  return id;
}
void NetClient::RemoveEventCallback(int id) {
  std::erase_if(eventCallbacks_, [&](auto& e) { return e.first == id; });
}

// The message is encoded right here, so later changes to msg do not reach the server. The bytes
// wait in outbox_ until OnFrameEnd or Disconnect sends them, in the order they were queued.
template <class M>
void NetClient::Queue(const M& msg, Channel ch) {
  outbox_.emplace_back(ch, EncodeMessage(msg));
}

// ---------------------------------------------------------------- connection

bool NetClient::ConnectUsingSettings(const NetSettings& settings) {
  if (state_ != ClientState::Disconnected) return false;
  settings_ = settings;
  transport_ = factory_ ? factory_(settings_)
                        : std::make_unique<EnetTransport>(settings_.host, settings_.port, settings_.backgroundTimeout);
  std::string error;
  // On failure the state is still Disconnected, and OnConnectionFailed runs before this call
  // returns false.
  if (!transport_ || !transport_->Connect(error)) {
    log_.Warn("connect failed: " + error);
    transport_.reset();
    Notify([&](NetCallbacks& c) { c.OnConnectionFailed(error); });
    return false;
  }
  // Success here means only that the attempt has begun. A Connected event makes PollTransport
  // queue the Hello, and the server's Welcome then moves the state to ConnectedToMaster. The join
  // counters and both queues are cleared because they belong to the previous connection.
  state_ = ClientState::Connecting;
  everConnected_ = false;
  refusal_.clear();
  lastDisconnectReason_.clear();
  abandonedJoins_ = 0;
  swallowLeftRoom_ = 0;
  outbox_.clear();
  inbox_.clear();
  return true;
}

// Sends what is queued without waiting for the send period, then asks the transport to close. The
// state, the room and transport_ stay as they are here; HandleDisconnected changes them when
// PollTransport receives the Disconnected event.
void NetClient::Disconnect() {
  if (!transport_) return;
  for (auto& [ch, bytes] : outbox_) transport_->Send(ch, bytes);
  outbox_.clear();
  transport_->Flush();
  transport_->Disconnect();
}

// The pointer leads into regions_, which HandleWelcome refills, so it must not be kept across
// frames.
const Region* NetClient::region() const {
  for (auto& r : regions_) {
    if (r.number == regionNumber_) return &r;
  }
  return nullptr;
}

double NetClient::ServerTime() const { return Now() + serverOffset_; }

// The time is stamped when the ping is queued, not when it is sent, so the measured round trip
// includes the wait in outbox_ for the next flush.
void NetClient::SendPing() {
  lastPing_ = Now();
  Queue(Ping{Now()});
}

void NetClient::OnPong(const Pong& p) {
  double rtt = std::max(0.0, Now() - p.clientTime);
  pingMs_ = static_cast<int>(rtt * 1000.0 + 0.5);
  for (auto& r : regions_) r.ping = pingMs_;  // every region is served from this address
  // The sample with the shortest round trip says the most about the offset; older
  // bests age so that a drifting clock is followed.
  bestRtt_ *= 1.05;
  // The first sample is always taken. After a best of 50 ms, steady 60 ms replies are passed over
  // three times and accepted at the fourth, when the aged best has reached 50 * 1.05^4 = 60.8 ms.
  if (pingSamples_++ == 0 || rtt <= bestRtt_) {
    bestRtt_ = rtt;
    serverOffset_ = p.serverTime + rtt / 2.0 - Now();
  }
}

namespace {
// The transport's least time-out (enet_transport.cpp): up to it, the one in force.
constexpr double kExactTimeoutSeconds = 5.0;
}  // namespace

std::string NetClient::DescribeDisconnect(const TransportEvent& e) const {
  if (!refusal_.empty()) return refusal_;
  auto seconds = std::to_string(int(settings_.backgroundTimeout + 0.5));
  switch (e.code) {
    case DisconnectReason::Shutdown: return "The server shut down.";
    case DisconnectReason::NotReading: return "The server dropped this client: it fell too far behind.";
    case DisconnectReason::NoHello: return "The server dropped the connection: the client did not introduce itself.";
    case DisconnectReason::Refused: return "The server refused the connection.";
    case DisconnectReason::TakenOver: return "This account connected from elsewhere.";
    case DisconnectReason::TimedOut:
      if (!everConnected_) {
        return "Could not reach the server at " + settings_.host + ":" + std::to_string(settings_.port) +
               ": no answer for " + seconds + " seconds.";
      }
      // Past a few seconds of silence the transport gives up before a longer time-out
      // runs out, so only a short one is the figure of what happened.
      if (settings_.backgroundTimeout > kExactTimeoutSeconds) return "Lost the connection to the server: it stopped answering.";
      return "Lost the connection to the server: no answer for " + seconds + " seconds.";
    case DisconnectReason::Local: return "Disconnected.";
    case DisconnectReason::None: break;
  }
  return e.reason.empty() ? "The server closed the connection." : e.reason;
}

void NetClient::HandleDisconnected(const TransportEvent& e) {
  std::string reason = DescribeDisconnect(e);
  lastDisconnectReason_ = reason;
  lastDisconnectLocal_ = e.code == DisconnectReason::Local;
  log_.Warn("disconnected: " + reason);
  bool wasConnected = everConnected_;
  if (room_) LeaveRoomLocally();
  state_ = ClientState::Disconnected;
  transport_.reset();
  outbox_.clear();
  inbox_.clear();
  roomList_.clear();
  if (wasConnected) {
    Notify([&](NetCallbacks& c) { c.OnDisconnected(reason); });
  } else {
    Notify([&](NetCallbacks& c) { c.OnConnectionFailed(reason); });
  }
}

// ---------------------------------------------------------------- frame edges

void NetClient::PollTransport() {
  if (!transport_) return;
  events_.clear();
  transport_->Poll(events_);
  DecodeLimits limits;
  limits.maxBytes = kMaxInboundBytes;
  for (auto& e : events_) {
    switch (e.kind) {
      case TransportEvent::Kind::Connected:
        everConnected_ = true;
        Notify([](NetCallbacks& c) { c.OnConnected(); });
        Queue(Hello{kProtocolVersion, settings_.gameVersion, settings_.userId, settings_.nickName,
                    settings_.preferredRegion, settings_.ticket});
        SendPing();
        break;
      case TransportEvent::Kind::Disconnected:
        // What arrived before the drop is still delivered, then the drop.
        Deliver();
        if (!transport_) return;  // a refusal among them closed the connection already
        inbox_.clear();
        HandleDisconnected(e);
        return;
      case TransportEvent::Kind::Received: {
        auto r = DecodeMessage(e.bytes, limits);
        if (!r) {
          ++badMessages_;
          log_.Warn(std::string("dropped a message from the server: ") + DecodeErrorName(r.error));
          break;
        }
        inbox_.push_back(Inbound{e.channel, std::move(*r.value)});
        break;
      }
    }
  }
}

// Replies are delivered before the timeout is checked, so an answer that arrives in the very frame
// the limit is reached still counts.
void NetClient::OnFrameBegin() {
  PollTransport();
  Deliver();
  CheckJoinTimeout();
}

void NetClient::CheckJoinTimeout() {
  // The wait ends once the full joinTimeout has passed: with a start at 5 s and a timeout of 10 s,
  // it is given up in the first frame at or after 15 s. The state returns to the lobby so that
  // another room can be tried, and abandonedJoins_ remembers that an answer may still come.
  if (state_ != ClientState::Joining || Now() - joinStarted_ < settings_.joinTimeout) return;
  state_ = ClientState::ConnectedToMaster;
  ++abandonedJoins_;
  const std::string why = "The server did not answer in time.";
  log_.Warn(std::string(joinIsCreate_ ? "create" : "join") + " timed out");
  // Copied because a callback may start a new create or join, which overwrites joinIsCreate_ while
  // later targets are still to be told.
  bool create = joinIsCreate_;
  Notify([&](NetCallbacks& c) {
    create ? c.OnCreateRoomFailed(int32_t(ErrorCode::TimedOut), why) : c.OnJoinRoomFailed(int32_t(ErrorCode::TimedOut), why);
  });
}

void NetClient::Deliver() {
  while (!inbox_.empty()) {
    // Round trips are measured even while the scene loads.
    if (!queueRunning_ && !std::holds_alternative<Pong>(inbox_.front().message)) {
      // During a hold the first Pong is picked out from anywhere in the queue and the rest keep
      // their order: Spawned, Pong, RpcCall becomes Spawned, RpcCall. When no Pong is left the
      // loop stops until the next call.
      auto pong = std::find_if(inbox_.begin(), inbox_.end(),
                               [](const Inbound& i) { return std::holds_alternative<Pong>(i.message); });
      if (pong != inbox_.end()) {
        OnPong(std::get<Pong>(pong->message));
        inbox_.erase(pong);
        continue;
      }
      return;
    }
    // Taken out of the queue before it is handled, since a handler may clear inbox_ (a refusal
    // does) or pause delivery. The pause is checked again before the next message.
    Inbound in = std::move(inbox_.front());
    inbox_.pop_front();
    Handle(in.message);
  }
}

void NetClient::OnFrameEnd() {
  if (!transport_) return;
  double now = Now();
  if (IsConnected() && now - lastPing_ >= kPingInterval) SendPing();
  // Rates below 1 count as 1, which avoids a division by zero. A rate of 20 gives a period of 0.05
  // s; the small 1e-9 allowance keeps a rounding error from putting off a flush that is exactly
  // due.
  double sendPeriod = 1.0 / std::max(1, settings_.sendRate);
  if (now - lastFlush_ + 1e-9 < sendPeriod) return;
  lastFlush_ = now;
  double streamPeriod = 1.0 / std::max(1, settings_.serializationRate);
  // Streams are written only in a frame that also flushes, so the send rate caps them: with
  // sendRate 10 and serializationRate 20, at most about 10 go out per second. They are written
  // before the loop below so that they leave in the same flush.
  if (InRoom() && now - lastStream_ + 1e-9 >= streamPeriod) {
    lastStream_ = now;
    WriteStreams();
  }
  for (auto& [ch, bytes] : outbox_) transport_->Send(ch, bytes);
  outbox_.clear();
  transport_->Flush();
  // Poll again so that acknowledgements and quick replies are not held a whole frame.
  PollTransport();
}

// ---------------------------------------------------------------- inbound

void NetClient::Handle(Message& msg) {
  std::visit(Overload{
                 [&](Welcome& m) { HandleWelcome(m); },
                 [&](Refused& m) {
                   log_.Warn("server refused the connection: " + m.message);
                   refusal_ = m.message.empty() ? "The server refused the connection." : m.message;
                   if (m.code == int32_t(ErrorCode::ServerFull)) Notify([](NetCallbacks& c) { c.OnUserLimitReached(); });
                   // Closed here and now: the server closes its side after the refusal.
                   TransportEvent closed{TransportEvent::Kind::Disconnected};
                   closed.code = DisconnectReason::Refused;
                   HandleDisconnected(closed);
                 },
                 [&](Pong& m) { OnPong(m); },
                 [&](OpFailed& m) {
                   if (m.op == int32_t(MsgType::CreateRoom) || m.op == int32_t(MsgType::JoinRoom)) {
                     if (abandonedJoins_ > 0 && state_ != ClientState::Joining) {
                       --abandonedJoins_;  // already reported as timed out
                       return;
                     }
                     if (state_ == ClientState::Joining) state_ = ClientState::ConnectedToMaster;
                     bool create = m.op == int32_t(MsgType::CreateRoom);
                     Notify([&](NetCallbacks& c) {
                       create ? c.OnCreateRoomFailed(m.code, m.message) : c.OnJoinRoomFailed(m.code, m.message);
                     });
                   } else {
                     log_.Warn("operation refused: " + m.message);
                   }
                 },
                 [&](RoomList& m) { HandleRoomList(m); },
                 [&](JoinedRoom& m) { HandleJoined(m); },
                 [&](LeftRoom&) {
                   if (swallowLeftRoom_ > 0) {
                     --swallowLeftRoom_;  // the leave that answered a join given up
                     return;
                   }
                   LeaveRoomLocally();
                   state_ = ClientState::ConnectedToMaster;
                   Notify([](NetCallbacks& c) { c.OnLeftRoom(); });
                   Notify([](NetCallbacks& c) { c.OnConnectedToMaster(); });
                   Notify([](NetCallbacks& c) { c.OnJoinedLobby(); });
                 },
                 [&](PlayerJoined& m) {
                   if (!room_) return;
                   NetPlayer p{m.player.actor, m.player.userId, m.player.nickName, m.player.properties, false, false};
                   auto& stored = room_->players[p.actorNumber] = p;
                   Notify([&](NetCallbacks& c) { c.OnPlayerEnteredRoom(stored); });
                 },
                 [&](PlayerLeft& m) {
                   if (!room_) return;
                   auto it = room_->players.find(m.actor);
                   if (it == room_->players.end()) return;
                   NetPlayer gone = it->second;
                   room_->players.erase(it);
                   Notify([&](NetCallbacks& c) { c.OnPlayerLeftRoom(gone); });
                 },
                 [&](MasterChanged& m) {
                   if (!room_) return;
                   if (room_->masterClientId != 0 && room_->masterClientId != m.actor) {
                     room_->formerMasters.insert(room_->masterClientId);
                   }
                   room_->masterClientId = m.actor;
                   for (auto& [a, p] : room_->players) p.isMasterClient = a == m.actor;
                   if (const NetPlayer* p = room_->Player(m.actor)) {
                     NetPlayer copy = *p;
                     Notify([&](NetCallbacks& c) { c.OnMasterClientSwitched(copy); });
                   }
                 },
                 [&](PropertiesChanged& m) { HandleProperties(m); },
                 [&](RoomFlags& m) {
                   if (!room_) return;
                   room_->isOpen = m.isOpen;
                   room_->isVisible = m.isVisible;
                 },
                 [&](wire::Event& m) {
                   auto cbs = eventCallbacks_;
                   for (auto& [id, cb] : cbs) cb(m.code.value, m.content, m.sender);
                 },
                 [&](RpcCall& m) {
                   NetworkView* view = FindView(m.viewId);
                   if (!view) {
                     ++droppedRpcs_;
                     log_.Warn("RPC " + m.method + " for view " + std::to_string(m.viewId) + ", which is not here");
                     return;
                   }
                   DispatchRpc(*view, m.method, m.args, MessageInfo{m.sender, m.serverTime, m.viewId});
                 },
                 [&](Spawned& m) { HandleSpawned(m.object); },
                 [&](Destroyed& m) {
                   if (NetworkView* view = FindView(m.viewId)) {
                     Unregister(*view);
                     view->scene().Destroy(&view->gameObject());
                   }
                 },
                 [&](OwnerChanged& m) {
                   if (NetworkView* view = FindView(m.viewId)) view->owner_ = m.owner;
                   Notify([&](NetCallbacks& c) { c.OnOwnershipTransferred(m.viewId, m.owner, m.previous); });
                 },
                 [&](StreamRelay& m) { HandleStream(m); },
                 [&](FriendList& m) { Notify([&](NetCallbacks& c) { c.OnFriendListUpdate(m.friends); }); },
                 [&](auto&) { ++badMessages_; },
             },
             msg);
}

void NetClient::HandleWelcome(Welcome& m) {
  regions_.clear();
  for (auto& r : m.regions) regions_.push_back(Region{r.code, r.number, pingMs_});
  regionNumber_ = m.region;
  takeableTemplates_ = m.takeableTemplates;
  // A first estimate that ignores the travel time of the Welcome; it is used only until a Pong has
  // given a measured one.
  if (pingSamples_ == 0) serverOffset_ = m.serverTime - Now();
  state_ = ClientState::ConnectedToMaster;
  Notify([&](NetCallbacks& c) { c.OnRegionListReceived(regions_); });
  Notify([](NetCallbacks& c) { c.OnConnectedToMaster(); });
  Notify([](NetCallbacks& c) { c.OnJoinedLobby(); });
}

void NetClient::HandleRoomList(RoomList& m) {
  // A full list replaces ours, and a partial one is merged by room name: A and B, updated with B
  // removed and C new, becomes A and C. The callback gets only the rooms in this message, while
  // roomList() holds the merged result.
  if (m.full) roomList_.clear();
  for (auto& info : m.rooms) {
    auto it = std::find_if(roomList_.begin(), roomList_.end(), [&](const RoomInfo& r) { return r.name == info.name; });
    if (info.removed) {
      if (it != roomList_.end()) roomList_.erase(it);
    } else if (it != roomList_.end()) {
      *it = info;
    } else {
      roomList_.push_back(info);
    }
  }
  Notify([&](NetCallbacks& c) { c.OnRoomListUpdate(m.rooms); });
}

void NetClient::HandleJoined(JoinedRoom& m) {
  if (abandonedJoins_ > 0 && state_ != ClientState::Joining) {
    // The player was told this join failed: leave the room the server put us in.
    --abandonedJoins_;
    ++swallowLeftRoom_;
    Queue(wire::LeaveRoom{});
    return;
  }
  NetRoom r;
  r.name = m.name;
  r.maxPlayers = m.maxPlayers.value;
  r.isOpen = m.isOpen;
  r.isVisible = m.isVisible;
  r.masterClientId = m.master;
  r.formerMasters.insert(m.formerMasters.begin(), m.formerMasters.end());
  r.propertiesListedInLobby = m.lobbyProperties;
  r.customProperties = m.properties;
  for (auto& p : m.players) {
    r.players[p.actor] = NetPlayer{p.actor, p.userId, p.nickName, p.properties, p.actor == m.actor, p.actor == m.master};
  }
  room_ = std::move(r);
  localActor_ = m.actor;
  nextViewSeq_ = 0;
  nextRoomViewSeq_ = kMaxSceneViewId;
  state_ = ClientState::InRoom;
  roomList_.clear();  // the lobby's list is stale once we are out of it
  if (pingSamples_ == 0) serverOffset_ = m.serverTime - Now();
  if (m.created) Notify([](NetCallbacks& c) { c.OnCreatedRoom(); });
  Notify([](NetCallbacks& c) { c.OnJoinedRoom(); });
}

NetPlayer* NetClient::PlayerMut(int32_t actor) {
  if (!room_) return nullptr;
  auto it = room_->players.find(actor);
  return it == room_->players.end() ? nullptr : &it->second;
}

void NetClient::HandleProperties(PropertiesChanged& m) {
  if (!room_) return;
  Map* target = nullptr;
  // Actor 0 stands for the room itself; another number names a player, and a change for a player
  // who is not listed is ignored.
  if (m.actor == 0) {
    target = &room_->customProperties;
  } else if (NetPlayer* p = PlayerMut(m.actor)) {
    target = &p->customProperties;
  } else {
    return;
  }
  // Merges key by key, with null removing the key: {a:1, b:2} changed by {a:null, c:3} becomes
  // {b:2, c:3}. The callbacks below receive the changes with their nulls, so they can tell which
  // keys went away.
  for (auto& [k, v] : m.properties) {
    if (v.isNull()) {
      target->erase(k);
    } else {
      (*target)[k] = v;
    }
  }
  if (m.actor == 0) {
    Notify([&](NetCallbacks& c) { c.OnRoomPropertiesUpdate(m.properties); });
  } else if (const NetPlayer* p = room_->Player(m.actor)) {
    NetPlayer copy = *p;
    Notify([&](NetCallbacks& c) { c.OnPlayerPropertiesUpdate(copy, m.properties); });
  }
}

void NetClient::LeaveRoomLocally() {
  // Networked objects belong to the room; scene objects stay with their scene.
  std::vector<NetworkView*> spawned;
  // Collected first and removed afterwards, because Unregister erases from views_ and would
  // invalidate the iterator of this loop.
  for (auto& [id, v] : views_) {
    if (id > kMaxSceneViewId) spawned.push_back(v);
  }
  for (NetworkView* v : spawned) {
    Unregister(*v);
    v->scene().Destroy(&v->gameObject());
  }
  room_.reset();
  localActor_ = 0;
}

// ---------------------------------------------------------------- lobby and room operations

bool NetClient::CreateRoom(const std::string& name, const RoomOptions& options, const std::string& password) {
  if (state_ != ClientState::ConnectedToMaster) return false;
  Queue(wire::CreateRoom{name, options, {}, password});
  state_ = ClientState::Joining;
  joinStarted_ = Now();
  joinIsCreate_ = true;
  return true;
}

bool NetClient::JoinRoom(const std::string& name, const std::string& password) {
  if (state_ != ClientState::ConnectedToMaster) return false;
  Queue(wire::JoinRoom{name, {}, password});
  state_ = ClientState::Joining;
  joinStarted_ = Now();
  joinIsCreate_ = false;
  return true;
}

bool NetClient::LeaveRoom() {
  if (state_ != ClientState::InRoom) return false;
  Queue(wire::LeaveRoom{});
  // InRoom() turns false at once, so streams, RPCs and property writes stop here, while room_ and
  // its objects stay until the server's LeftRoom arrives.
  state_ = ClientState::Leaving;
  return true;
}

void NetClient::FindFriends(const std::vector<std::string>& userIds) {
  if (IsConnected()) Queue(wire::FindFriends{userIds});
}

const NetPlayer* NetClient::localPlayer() const { return room_ ? room_->Player(localActor_) : nullptr; }

bool NetClient::SetRoomProperties(const Map& properties) {
  // Only a request is sent; the local copy changes when the server's PropertiesChanged reaches
  // HandleProperties. Reading the property right after this call gives the old value.
  if (!InRoom()) return false;
  Queue(wire::SetProperties{0, properties});
  return true;
}

bool NetClient::SetPlayerProperties(int32_t actor, const Map& properties) {
  // Actor 0 would address the room's properties, and it is also localActor_ outside a room.
  if (!InRoom() || actor == 0) return false;
  Queue(wire::SetProperties{actor, properties});
  return true;
}

bool NetClient::SetRoomOpenVisible(bool open, bool visible) {
  if (!InRoom()) return false;
  Queue(SetRoomFlags{open, visible});
  return true;
}

bool NetClient::RaiseEvent(uint8_t code, const Value& content, const RaiseEventOptions& options) {
  // No local handler is called here; event callbacks run only when an Event message arrives from
  // the server.
  if (!InRoom()) return false;
  Queue(wire::RaiseEvent{Byte{code}, content, int32_t(options.receivers), int32_t(options.caching)});
  return true;
}

// ---------------------------------------------------------------- views

NetworkView* NetClient::FindView(int32_t viewId) const {
  auto it = views_.find(viewId);
  return it == views_.end() ? nullptr : it->second;
}

void NetClient::Register(NetworkView& view) {
  if (view.viewId_ == 0) return;
  auto [it, fresh] = views_.emplace(view.viewId_, &view);
  // Registering the same view again does no harm. A different view with a taken id keeps
  // registered_ unset, so Destroy refuses it and Unregister leaves the first view's entry alone.
  if (!fresh && it->second != &view) {
    log_.Error("two views with id " + std::to_string(view.viewId_) + "; the later one is not networked");
    return;
  }
  view.registered_ = true;
}

void NetClient::Unregister(NetworkView& view) {
  if (!view.registered_) return;
  auto it = views_.find(view.viewId_);
  // The entry is erased only if it points to this very view. viewId_ must not change while the
  // view is registered, or the entry would not be found.
  if (it != views_.end() && it->second == &view) views_.erase(it);
  view.registered_ = false;
}

int32_t NetClient::AllocateViewId(bool roomObject) {
  // Ids are reused once their object is gone; the server refuses one still in use.
  for (int tries = 0; tries < kViewIdsPerActor; ++tries) {
    int32_t id;
    if (roomObject) {
      // Room objects take ids from kMaxSceneViewId + 1 up to kViewIdsPerActor - 1 and then wrap
      // around, which keeps them clear of scene ids and of any actor's block.
      nextRoomViewSeq_ = nextRoomViewSeq_ + 1 >= kViewIdsPerActor ? kMaxSceneViewId + 1 : nextRoomViewSeq_ + 1;
      id = nextRoomViewSeq_;
    } else {
      // Runs from 1 to kViewIdsPerActor - 1 and back to 1. If a block held 1000 ids, actor 2 would
      // get 2001 to 2999 and then 2001 again; 2000 is not given out.
      nextViewSeq_ = nextViewSeq_ % (kViewIdsPerActor - 1) + 1;
      id = localActor_ * kViewIdsPerActor + nextViewSeq_;
    }
    if (!views_.count(id)) return id;
  }
  // Reached only when every id tried belongs to a view registered here; 0 means no id.
  return 0;
}

GameObject* NetClient::Spawn(const ObjectInfo& obj) {
  if (!app_.HasTemplate(obj.templateName)) {
    log_.Error("no template named '" + obj.templateName + "' to spawn view " + std::to_string(obj.viewId));
    return nullptr;
  }
  // The view gets its id, owner and data inside the callback given to the scene, not after
  // Instantiate has returned. Spawn itself does not put the view into views_.
  GameObject* go = app_.scene().Instantiate(obj.templateName, obj.position, obj.rotation, nullptr, [&](GameObject& g) {
    if (auto* view = g.GetComponent<NetworkView>()) {
      view->viewId_ = obj.viewId;
      view->owner_ = obj.owner;
      view->creator_ = obj.creator;
      view->data_ = obj.data;
      view->templateName_ = obj.templateName;
    }
  });
  if (go && !go->GetComponent<NetworkView>()) {
    log_.Error("template '" + obj.templateName + "' has no NetworkView");
  }
  return go;
}

void NetClient::HandleSpawned(ObjectInfo& obj) {
  if (!room_) return;
  if (FindView(obj.viewId)) {
    log_.Warn("view " + std::to_string(obj.viewId) + " spawned twice; the first stays");
    return;
  }
  Spawn(obj);
}

GameObject* NetClient::Instantiate(const std::string& templateName, const Vec3& position, const Quat& rotation,
                                   uint8_t group, Array data) {
  if (!InRoom()) return nullptr;
  ObjectInfo obj;
  obj.viewId = AllocateViewId(false);
  obj.owner = localActor_;
  obj.creator = localActor_;
  obj.templateName = templateName;
  obj.position = position;
  obj.rotation = rotation;
  obj.group = Byte{group};
  obj.data = std::move(data);
  GameObject* go = Spawn(obj);
  // Without a NetworkView the object exists on this client only, and nothing is sent.
  if (!go || !go->GetComponent<NetworkView>()) return go;
  Queue(wire::Instantiate{obj});
  return go;
}

GameObject* NetClient::InstantiateRoomObject(const std::string& templateName, const Vec3& position,
                                             const Quat& rotation, uint8_t group, Array data) {
  if (!InRoom() || !IsMasterClient()) return nullptr;
  ObjectInfo obj;
  obj.viewId = AllocateViewId(true);
  // Owner 0 leaves the object to the room, while the creator is still recorded, which lets that
  // actor pass the check in Destroy later.
  obj.owner = 0;
  obj.creator = localActor_;
  obj.templateName = templateName;
  obj.position = position;
  obj.rotation = rotation;
  obj.group = Byte{group};
  obj.roomObject = true;
  obj.data = std::move(data);
  GameObject* go = Spawn(obj);
  if (!go || !go->GetComponent<NetworkView>()) return go;
  Queue(wire::Instantiate{obj});
  return go;
}

bool NetClient::Destroy(GameObject* obj) {
  if (!obj) return false;
  auto* view = obj->GetComponent<NetworkView>();
  if (!view || !view->registered_) return false;
  // The controller, the creator and the master client may remove a view; for anyone else nothing
  // is sent and nothing changes.
  if (!view->isMine() && view->creator_ != localActor_ && !IsMasterClient()) {
    log_.Warn("cannot remove view " + std::to_string(view->viewId_) + ": not ours");
    return false;
  }
  // The object goes here without waiting for the server. A Destroyed message for this id then
  // finds no view and does nothing, as long as the id has not been given out again.
  Queue(wire::Destroy{view->viewId_});
  Unregister(*view);
  obj->scene().Destroy(obj);
  return true;
}

void NetClient::DispatchRpc(NetworkView& view, const std::string& method, const Array& args, const MessageInfo& info) {
  auto types = TypesOf(args);
  // Also for calls run here at once: our own NaN must not reach a body either.
  if (!std::all_of(args.begin(), args.end(), [](const Value& a) { return wire::IsFinite(a); })) {
    ++droppedRpcs_;
    log_.Warn("dropped RPC " + Signature(method, types) + " on view " + std::to_string(view.viewId_) +
              ": a number in it is not finite");
    return;
  }
  bool ran = false;
  // Copy: a handler may add components or remove the object.
  std::vector<Component*> components;
  for (auto& c : view.gameObject().components()) components.push_back(c.get());
  auto alive = view.gameObject().lifeToken().watch();
  for (Component* c : components) {
    if (alive.expired()) break;
    if (c->destroyed()) continue;
    if (const auto* h = rpcs_.Find(std::type_index(typeid(*c)), method, types)) {
      ran = true;
      if (h->accept && !h->accept(*c, args, info)) {
        ++refusedRpcs_;
        log_.Warn("ignored RPC " + Signature(method, types) + " on view " + std::to_string(view.viewId_) +
                  " from actor " + std::to_string(info.sender) + ": that sender may not send it, or not these values");
        continue;
      }
      h->invoke(*c, args, info);
    }
  }
  if (!ran) {
    ++droppedRpcs_;
    log_.Warn("dropped RPC " + Signature(method, types) + " on view " + std::to_string(view.viewId_) +
              ": no handler takes exactly these parameters");
  }
}

void NetClient::SendRpc(NetworkView& view, const std::string& method, RpcTarget target, Array args) {
  if (!InRoom()) return;
  // Calls on shared objects come back from the server, so every client, the sender
  // too, runs them in one order; others run here at once (one sender, one order).
  bool runHere = (target == RpcTarget::All || target == RpcTarget::AllBuffered) && !IsServerOrdered(view);
  // Queued before the local run, so calls that the handler itself sends leave after this one and
  // other clients get them in the same order.
  Queue(Rpc{view.viewId_, method, args, int32_t(target)});
  if (runHere) DispatchRpc(view, method, args, MessageInfo{localActor_, ServerTime(), view.viewId_});
}

// The list comes with the server's Welcome, so the server decides by template name which objects
// have their calls ordered.
bool NetClient::IsServerOrdered(const NetworkView& view) const {
  return std::find(takeableTemplates_.begin(), takeableTemplates_.end(), view.templateName_) != takeableTemplates_.end();
}

void NetClient::RequestOwnership(NetworkView& view, int32_t actor) {
  if (!InRoom()) return;
  // Assumes the new owner at once; the server's OwnerChanged later overwrites this value and
  // raises OnOwnershipTransferred.
  view.owner_ = actor;
  Queue(wire::TransferOwnership{view.viewId_, actor});
}

// ---------------------------------------------------------------- streams

void NetClient::WriteStreams() {
  Stream msg;
  for (auto& [id, view] : views_) {
    if (!view->isMine() || view->observed_.empty()) continue;
    if (!view->gameObject().activeInHierarchy()) continue;
    // The components observed by one view write into one shared stream, one after the other. The
    // receiving side walks its own observed_ list the same way, so order and number of values must
    // match on both ends.
    NetStream s(true);
    MessageInfo info{localActor_, ServerTime(), id};
    for (auto* o : view->observed_) o->OnSerializeView(s, info);
    msg.records.push_back(StreamRecord{id, std::move(s.values())});
  }
  if (!msg.records.empty()) Queue(msg, Channel::Stream);
}

void NetClient::HandleStream(StreamRelay& m) {
  for (auto& r : m.records) {
    NetworkView* view = FindView(r.viewId);
    // Skipped without a count or a log line, since a later record carries newer values anyway.
    if (!view) continue;
    // A record from someone who no longer controls the view (ownership moved while it
    // was under way) must not move our copy; nor does anything move a view we control.
    if (view->controllerActorNr() != m.sender || view->isMine()) {
      ++staleStreamRecords_;
      continue;
    }
    NetStream s(std::move(r.values));
    MessageInfo info{m.sender, m.serverTime, r.viewId};
    for (auto* o : view->observed_) o->OnSerializeView(s, info);
  }
}

// ---------------------------------------------------------------- scene load

void NetClient::HoldForScene() {
  queueRunning_ = false;
  holdForScene_ = true;
}

void NetClient::LoadLevel(const std::string& sceneName) {
  HoldForScene();
  app_.LoadScene(sceneName);
}

}  // namespace zv::net
