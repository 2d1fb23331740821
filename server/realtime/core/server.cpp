#include "realtime/core/server.h"

#include "platform/net/wire/message_codec.h"

namespace zv::realtime {

using namespace wire;

namespace {
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
}  // namespace

Server::Server(ServerConfig config, Outbox& out, double now)
    : config_(std::move(config)),
      out_(out),
      start_(now),
      ledger_(config_.storedBytesPerOrigin),
      passwordTries_(config_.passwordTriesPerMinute, 60.0),
      lastTriesPrune_(now) {
  if (config_.regions.empty()) config_.regions.push_back(RegionInfo{"eu", 0});
}

Server::~Server() = default;

size_t Server::roomCount() const {
  size_t n = 0;
  for (auto& [k, l] : lobbies_) n += l->roomCount();
  return n;
}

Room* Server::FindRoom(const std::string& gameVersion, const std::string& name, int32_t region) {
  auto it = lobbies_.find({region, gameVersion});
  return it == lobbies_.end() ? nullptr : it->second->Find(name);
}

Lobby& Server::LobbyFor(const RegionInfo& region, const std::string& version) {
  auto& slot = lobbies_[{region.number, version}];
  if (!slot) {
    slot = std::make_unique<Lobby>(region, version, out_, counters_, config_.room, config_.rules, config_.lobby, ledger_,
                                   config_.roomListInterval);
  }
  return *slot;
}

template <class M>
void Server::Reply(const Peer& p, const M& msg) {
  if (!out_.Send(p.id, Channel::Reliable, EncodeMessage(msg))) {
    // A reply the client never gets leaves it waiting: it goes instead.
    ++counters_.sendFailures;
    out_.Disconnect(p.id, DisconnectReason::Refused);
    return;
  }
  ++counters_.sent;
}

void Server::Fail(const Peer& p, MsgType op, ErrorCode code, const std::string& message) {
  Reply(p, OpFailed{int32_t(op), int32_t(code), message});
}

void Server::OnConnect(PeerId peer, double now, uint32_t origin) {
  if (peers_.count(peer)) OnDisconnect(peer, now);
  if (peers_.size() >= config_.maxPeers) {
    out_.Send(peer, Channel::Reliable,
              EncodeMessage(Refused{int32_t(ErrorCode::ServerFull), "The server is full. Try again in a moment."}));
    out_.Disconnect(peer, DisconnectReason::Refused);
    ++counters_.refused;
    return;
  }
  Peer p{peer, origin, now, false, {}, {}, nullptr, nullptr, 0, FloodGuard(config_.flood, now)};
  peers_.emplace(peer, std::move(p));
}

void Server::Drop(const std::vector<PeerId>& peers, DisconnectReason reason) {
  for (PeerId id : peers) {
    if (!peers_.count(id)) continue;
    if (reason == DisconnectReason::NotReading) ++counters_.slowPeers;
    out_.Disconnect(id, reason);
  }
}

void Server::OnDisconnect(PeerId peer, double now) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  Peer& p = it->second;
  if (p.room) LeaveRoom(p, now);
  if (p.lobby) p.lobby->RemoveMember(peer);
  auto range = byUserId_.equal_range(p.userId);
  for (auto u = range.first; u != range.second; ++u) {
    if (u->second == peer) {
      byUserId_.erase(u);
      break;
    }
  }
  peers_.erase(it);
}

void Server::Count(DecodeError e) {
  switch (e) {
    case DecodeError::Oversized: ++counters_.oversized; break;
    case DecodeError::Mistyped: ++counters_.mistyped; break;
    case DecodeError::UnknownMessage: ++counters_.unknown; break;
    default: ++counters_.malformed; break;
  }
}

void Server::OnReceive(PeerId peer, Channel ch, std::span<const uint8_t> bytes, double now) {
  ++counters_.received;
  counters_.bytesIn += bytes.size();
  auto it = peers_.find(peer);
  if (it == peers_.end()) {
    ++counters_.refused;
    return;
  }
  Peer& p = it->second;
  if (!p.guard.Allow(bytes.size(), now)) {
    ++counters_.flooded;
    return;
  }
  if (bytes.size() > config_.maxInboundBytes) {
    ++counters_.oversized;
    return;
  }
  DecodeLimits limits;
  limits.maxBytes = config_.maxInboundBytes;
  auto decoded = DecodeMessage(bytes, limits);
  if (!decoded) {
    Count(decoded.error);
    return;
  }
  Dispatch(p, std::move(*decoded.value), now);
}

void Server::Dispatch(Peer& p, Message msg, double now) {
  MsgType type = TypeOf(msg);
  if (int32_t(type) >= int32_t(MsgType::Welcome)) {
    ++counters_.unknown;  // a server's message sent to the server
    return;
  }
  if (!p.welcomed && type != MsgType::Hello && type != MsgType::Ping) {
    ++counters_.refused;
    return;
  }
  const double st = ServerTime(now);
  auto inRoom = [&]() {
    if (p.room) return true;
    ++counters_.refused;
    return false;
  };
  std::visit(Overload{
                 [&](Hello& h) { OnHello(p, h, now); },
                 [&](Ping& m) { Reply(p, Pong{m.clientTime, st}); },
                 [&](CreateRoom& m) { OnCreate(p, m, now); },
                 [&](JoinRoom& m) { OnJoin(p, m, now); },
                 [&](wire::LeaveRoom&) {
                   if (inRoom()) LeaveRoom(p, now);
                 },
                 [&](wire::SetProperties& m) {
                   if (inRoom()) p.room->SetProperties(p.actor, std::move(m));
                 },
                 [&](SetRoomFlags& m) {
                   if (inRoom()) p.room->SetFlags(p.actor, m);
                 },
                 [&](wire::RaiseEvent& m) {
                   if (inRoom()) p.room->RaiseEvent(p.actor, std::move(m));
                 },
                 [&](Rpc& m) {
                   if (inRoom()) p.room->CallRpc(p.actor, std::move(m), st);
                 },
                 [&](wire::Instantiate& m) {
                   if (inRoom()) p.room->Instantiate(p.actor, std::move(m.object));
                 },
                 [&](wire::Destroy& m) {
                   if (inRoom()) p.room->Destroy(p.actor, m.viewId);
                 },
                 [&](wire::TransferOwnership& m) {
                   if (inRoom()) p.room->TransferOwnership(p.actor, m.viewId, m.newOwner);
                 },
                 [&](Stream& m) {
                   if (!inRoom()) return;
                   if (!p.guard.AllowRecords(m.records.size(), now)) {
                     ++counters_.flooded;
                     return;
                   }
                   p.room->RelayStream(p.actor, std::move(m), st);
                 },
                 [&](FindFriends& m) { OnFindFriends(p, m); },
                 [&](StatsRequest&) { OnStats(p, now); },
                 [&](auto&) { ++counters_.unknown; },
             },
             msg);
}

void Server::OnHello(Peer& p, Hello& h, double now) {
  if (p.welcomed) {
    ++counters_.refused;
    return;
  }
  if (h.protocol != kProtocolVersion) {
    Reply(p, Refused{int32_t(ErrorCode::ProtocolMismatch),
                     "protocol " + std::to_string(h.protocol) + ", server speaks " + std::to_string(kProtocolVersion)});
    out_.Disconnect(p.id, DisconnectReason::Refused);
    return;
  }
  if (h.gameVersion.empty() || h.gameVersion.size() > config_.maxNameLength ||
      h.userId.size() > config_.maxNameLength || h.nickName.size() > config_.maxNameLength) {
    Reply(p, Refused{int32_t(ErrorCode::BadHello), "bad game version, user id or nick name"});
    out_.Disconnect(p.id, DisconnectReason::Refused);
    return;
  }
  const RegionInfo* region = &config_.regions.front();
  for (auto& r : config_.regions) {
    if (r.number == h.region) region = &r;
  }
  p.welcomed = true;
  p.userId = std::move(h.userId);
  p.nickName = std::move(h.nickName);
  p.lobby = &LobbyFor(*region, h.gameVersion);
  if (!p.userId.empty()) byUserId_.emplace(p.userId, p.id);
  Reply(p, Welcome{kProtocolVersion, ServerTime(now), config_.regions, region->number, config_.rules.takeableTemplates});
  p.lobby->AddMember(p.id);
}

void Server::OnCreate(Peer& p, CreateRoom& c, double now) {
  if (p.room) return Fail(p, MsgType::CreateRoom, ErrorCode::InvalidOperation, "already in a room");
  if (c.name.size() > config_.maxNameLength) {
    return Fail(p, MsgType::CreateRoom, ErrorCode::InvalidOperation, "room name too long");
  }
  if (c.password.size() > config_.maxPasswordLength) {
    return Fail(p, MsgType::CreateRoom, ErrorCode::InvalidOperation, "room password too long");
  }
  std::string why;
  if (!ValidOptions(c.options, why)) return Fail(p, MsgType::CreateRoom, ErrorCode::InvalidOperation, why);
  if (c.name.empty()) c.name = p.lobby->UniqueRoomName();
  if (p.lobby->Find(c.name)) return Fail(p, MsgType::CreateRoom, ErrorCode::GameIdAlreadyExists, "A game with the specified id already exist.");
  Room* room = p.lobby->Create(c.name, std::move(c.options), p.origin);
  if (!room) return Fail(p, MsgType::CreateRoom, ErrorCode::TooMany, "too many rooms; try again later");
  room->Lock(std::move(c.password));
  int32_t actor = room->Join(p.id, p.origin, p.userId, p.nickName, std::move(c.playerProperties), true, ServerTime(now));
  if (actor == 0) {
    p.lobby->Discard(*room);
    return Fail(p, MsgType::CreateRoom, ErrorCode::TooLarge, "the room is too large to send");
  }
  p.lobby->RemoveMember(p.id);
  p.room = room;
  p.actor = actor;
}

bool Server::ValidOptions(const RoomOptions& o, std::string& why) const {
  if (o.emptyRoomTtlMs < 0 || o.emptyRoomTtlMs > config_.maxEmptyRoomTtlMs) {
    why = "emptyRoomTtlMs must be 0 to " + std::to_string(config_.maxEmptyRoomTtlMs);
    return false;
  }
  if (o.playerTtlMs < 0) {
    why = "playerTtlMs must not be negative";
    return false;
  }
  if (o.lobbyProperties.size() > config_.maxLobbyProperties) {
    why = "too many lobby properties";
    return false;
  }
  for (auto& k : o.lobbyProperties) {
    if (k.size() > config_.maxNameLength) {
      why = "lobby property name too long";
      return false;
    }
  }
  if (o.customProperties.size() > config_.room.maxProperties ||
      EncodeValue(Value(o.customProperties)).size() > config_.room.maxPropertyBytes) {
    why = "room properties too large";
    return false;
  }
  return true;
}

void Server::OnJoin(Peer& p, JoinRoom& j, double now) {
  if (p.room) return Fail(p, MsgType::JoinRoom, ErrorCode::InvalidOperation, "already in a room");
  Room* room = p.lobby->Find(j.name);
  if (!room) return Fail(p, MsgType::JoinRoom, ErrorCode::GameDoesNotExist, "Game does not exist");
  if (!room->isOpen()) return Fail(p, MsgType::JoinRoom, ErrorCode::GameClosed, "Game closed");
  if (room->full()) return Fail(p, MsgType::JoinRoom, ErrorCode::GameFull, "Game full");
  if (room->locked()) {
    // A player without a user id is counted by connection.
    const std::string who = p.userId.empty() ? "#" + std::to_string(p.id) : p.userId;
    if (!passwordTries_.MayTry(who, now)) {
      ++counters_.refused;
      return Fail(p, MsgType::JoinRoom, ErrorCode::WrongPassword, "Too many wrong passwords; try again in a minute.");
    }
    if (!room->Unlocks(j.password)) {
      passwordTries_.CountWrong(who, now);
      ++counters_.refused;
      return Fail(p, MsgType::JoinRoom, ErrorCode::WrongPassword, "Wrong password");
    }
  }
  int32_t actor = room->Join(p.id, p.origin, p.userId, p.nickName, std::move(j.playerProperties), false, ServerTime(now));
  if (actor == 0) return Fail(p, MsgType::JoinRoom, ErrorCode::TooLarge, "The room's state is too large to join.");
  p.lobby->RemoveMember(p.id);
  p.room = room;
  p.actor = actor;
}

void Server::LeaveRoom(Peer& p, double now) {
  Room* room = p.room;
  room->Leave(p.actor, now);
  p.room = nullptr;
  p.actor = 0;
  p.lobby->RemoveIfDone(*room, now);
  if (peers_.count(p.id)) {
    Reply(p, LeftRoom{});
    p.lobby->AddMember(p.id);
  }
}

void Server::OnFindFriends(Peer& p, const FindFriends& f) {
  FriendList list;
  size_t n = std::min(f.userIds.size(), config_.maxFriendsPerLookup);
  for (size_t i = 0; i < n; ++i) {
    FriendInfo info{f.userIds[i], false, {}};
    auto range = byUserId_.equal_range(f.userIds[i]);
    for (auto it = range.first; it != range.second; ++it) {
      auto pit = peers_.find(it->second);
      if (pit == peers_.end()) continue;
      const Peer& other = pit->second;
      // Online means reachable here: same region, same game version.
      if (other.lobby != p.lobby) continue;
      info.online = true;
      if (other.room) info.room = other.room->name();
    }
    list.friends.push_back(std::move(info));
  }
  Reply(p, list);
}

void Server::OnStats(Peer& p, double now) {
  if (!config_.processStats) {
    ++counters_.refused;
    return;
  }
  Stats s;
  config_.processStats(s);
  s.wallSeconds = ServerTime(now);
  s.peers = int32_t(peers_.size());
  s.rooms = int32_t(roomCount());
  s.streamsRelayed = double(counters_.streamsRelayed);
  s.dropped = double(counters_.dropped());
  Reply(p, s);
}

void Server::Tick(double now) {
  if (now - lastTriesPrune_ >= 10.0) {
    lastTriesPrune_ = now;
    passwordTries_.Prune(now);
  }
  std::vector<PeerId> silent;
  for (auto& [id, p] : peers_) {
    if (!p.welcomed && now - p.connectedAt >= config_.helloTimeout) silent.push_back(id);
  }
  counters_.helloTimeouts += silent.size();
  Drop(silent, DisconnectReason::NoHello);

  std::vector<PeerId> stopped;
  for (auto& [k, lobby] : lobbies_) {
    lobby->Tick(now);
    lobby->ForEachRoom([&](Room& r) {
      auto s = r.PumpReplays();
      stopped.insert(stopped.end(), s.begin(), s.end());
    });
  }
  if (now - lastBacklogCheck_ >= config_.backlogCheckInterval) {
    lastBacklogCheck_ = now;
    for (auto& [id, p] : peers_) {
      if (out_.Backlog(id) > config_.maxBacklogBytes) stopped.push_back(id);
    }
  }
  Drop(stopped, DisconnectReason::NotReading);
}

}  // namespace zv::realtime
