#include "realtime/core/server.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "platform/net/wire/message_codec.h"

namespace zv::realtime {

using namespace wire;

namespace {
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
int64_t SystemUnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Refusal RefusalOf(tickets::TicketCheck c) {
  switch (c) {
    case tickets::TicketCheck::Missing: return Refusal::NoTicket;
    case tickets::TicketCheck::Forged: return Refusal::ForgedTicket;
    case tickets::TicketCheck::Expired: return Refusal::ExpiredTicket;
    default: return Refusal::MalformedTicket;
  }
}

// The message type a client's bytes announce, read without decoding them: a msgpack
// array whose first element is a small code.
int32_t PeekType(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2) return 0;
  uint8_t a = bytes[0];
  size_t at = (a & 0xF0) == 0x90 ? 1 : a == 0xDC ? 3 : a == 0xDD ? 5 : 0;
  if (at == 0 || bytes.size() <= at || bytes[at] > 0x7F) return 0;
  return bytes[at];
}
}  // namespace

Server::Server(ServerConfig config, Outbox& out, double now)
    : config_(std::move(config)),
      out_(out),
      start_(now),
      ledger_(config_.storedBytesPerPlayer, config_.storedBytesTotal),
      lastBudgetSweep_(now),
      passwordTries_(config_.passwordTriesPerMinute, 60.0),
      lastTriesPrune_(now) {
  if (config_.regions.empty()) config_.regions.push_back(RegionInfo{"eu", 0});
  if (!config_.unixNow) config_.unixNow = SystemUnixNow;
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
                                   roomsByPlayer_, config_.roomListInterval);
    slot->SetListBudget([this](PeerId peer, size_t bytes) {
      auto it = peers_.find(peer);
      return it == peers_.end() || ChargeReplay(it->second.player, double(bytes), lastNow_);
    });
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

void Server::Fail(const Peer& p, MsgType op, ErrorCode code, Refusal why, const std::string& message) {
  counters_.Refuse(why);
  Reply(p, OpFailed{int32_t(op), int32_t(code), message});
}

void Server::Turn(Peer& p, ErrorCode code, Refusal why, const std::string& message) {
  counters_.Refuse(why);
  Reply(p, Refused{int32_t(code), message});
  p.dropped = true;
  out_.Disconnect(p.id, DisconnectReason::Refused);
}

void Server::OnConnect(PeerId peer, double now, uint32_t origin) {
  if (peers_.count(peer)) OnDisconnect(peer, now);
  auto refuse = [&](Refusal why, const char* message) {
    out_.Send(peer, Channel::Reliable, EncodeMessage(Refused{int32_t(ErrorCode::ServerFull), message}));
    out_.Disconnect(peer, DisconnectReason::Refused);
    counters_.Refuse(why);
  };
  if (peers_.size() >= config_.maxPeers) return refuse(Refusal::ServerFull, "The server is full. Try again in a moment.");
  // Connections that never say Hello hold slots: one address may hold only a few.
  size_t& pending = pendingByOrigin_[origin];
  if (pending >= config_.maxPendingPerOrigin) {
    return refuse(Refusal::PendingPerAddress, "Too many connections from this address are still starting.");
  }
  ++pending;
  Peer p{peer, origin, now, false, false, 0, {}, {}, nullptr, nullptr, 0, FloodGuard(config_.flood, now)};
  peers_.emplace(peer, std::move(p));
}

void Server::Drop(const std::vector<PeerId>& peers, DisconnectReason reason) {
  for (PeerId id : peers) {
    auto it = peers_.find(id);
    if (it == peers_.end() || it->second.dropped) continue;
    it->second.dropped = true;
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
  if (!p.welcomed) {
    auto pending = pendingByOrigin_.find(p.origin);
    if (pending != pendingByOrigin_.end() && --pending->second == 0) pendingByOrigin_.erase(pending);
  }
  auto owner = byPlayer_.find(p.player);
  if (owner != byPlayer_.end() && owner->second == peer) byPlayer_.erase(owner);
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
  lastNow_ = now;
  ++counters_.received;
  counters_.bytesIn += bytes.size();
  auto it = peers_.find(peer);
  if (it == peers_.end()) {
    counters_.Refuse(Refusal::UnknownPeer);
    return;
  }
  Peer& p = it->second;
  if (p.dropped) return;
  if (!p.guard.Allow(bytes.size(), now)) {
    ++counters_.flooded;
    return;
  }
  if (bytes.size() > config_.maxInboundBytes) {
    ++counters_.oversized;
    // Say so to a client in the lobby or a room, so that it does not wait for an answer.
    if (p.welcomed) {
      Fail(p, MsgType(PeekType(bytes)), ErrorCode::TooLarge, Refusal::Oversized,
           "The message is larger than " + std::to_string(config_.maxInboundBytes / 1024) + " KB.");
    }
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
    counters_.Refuse(Refusal::NotWelcomed);
    return;
  }
  const double st = ServerTime(now);
  auto inRoom = [&]() {
    if (p.room) return true;
    Fail(p, type, ErrorCode::InvalidOperation, Refusal::NotInRoom, "not in a room");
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
                   if (inRoom()) p.room->SetProperties(p.actor, std::move(m), st);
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
    counters_.Refuse(Refusal::SecondHello);
    return;
  }
  if (h.protocol != kProtocolVersion) {
    return Turn(p, ErrorCode::ProtocolMismatch, Refusal::BadHello,
                "protocol " + std::to_string(h.protocol) + ", server speaks " + std::to_string(kProtocolVersion));
  }
  if (h.gameVersion.empty() || h.gameVersion.size() > config_.maxNameLength ||
      h.userId.size() > config_.maxNameLength || h.nickName.size() > config_.maxNameLength ||
      h.ticket.size() > tickets::TicketSigner::MaxTextBytes(config_.maxNameLength)) {
    return Turn(p, ErrorCode::BadHello, Refusal::BadHello, "bad game version, user id, nick name or ticket");
  }
  if (!config_.anyGameVersion &&
      std::find(config_.gameVersions.begin(), config_.gameVersions.end(), h.gameVersion) == config_.gameVersions.end()) {
    return Turn(p, ErrorCode::BadHello, Refusal::UnservedVersion,
                "This server does not serve game version " + h.gameVersion + ". Update the game.");
  }
  if (!config_.tickets) return Turn(p, ErrorCode::BadTicket, Refusal::NoTicket, "This server takes no players.");
  tickets::RoomTicket ticket;
  auto check = config_.tickets->Verify(h.ticket, config_.unixNow(), ticket);
  if (check != tickets::TicketCheck::Ok) {
    return Turn(p, ErrorCode::BadTicket, RefusalOf(check), tickets::TicketCheckReason(check));
  }
  // The typed name is only a cross-check: a client showing someone else's ticket is refused.
  if (!h.userId.empty() && h.userId != ticket.userName) {
    return Turn(p, ErrorCode::BadTicket, Refusal::OthersTicket, "The room ticket belongs to another player.");
  }
  const RegionInfo* region = &config_.regions.front();
  const int32_t wanted = ticket.region >= 0 ? ticket.region : h.region;
  for (auto& r : config_.regions) {
    if (r.number == wanted) region = &r;
  }
  // One connection per player: the newer one takes over, the older is told why.
  if (auto old = byPlayer_.find(ticket.userId); old != byPlayer_.end()) {
    PeerId oldId = old->second;
    ++counters_.takenOver;
    counters_.Refuse(Refusal::TakenOver);
    out_.Disconnect(oldId, DisconnectReason::TakenOver);
    OnDisconnect(oldId, now);
  }
  auto pending = pendingByOrigin_.find(p.origin);
  if (pending != pendingByOrigin_.end() && --pending->second == 0) pendingByOrigin_.erase(pending);
  p.welcomed = true;
  p.player = ticket.userId;
  p.userId = ticket.userName;
  p.nickName = ticket.userName;
  byPlayer_[p.player] = p.id;
  p.lobby = &LobbyFor(*region, h.gameVersion);
  byUserId_.emplace(p.userId, p.id);
  Reply(p, Welcome{kProtocolVersion, ServerTime(now), config_.regions, region->number, config_.rules.takeableTemplates});
  p.lobby->AddMember(p.id);
}

void Server::OnCreate(Peer& p, CreateRoom& c, double now) {
  constexpr MsgType op = MsgType::CreateRoom;
  if (p.room) return Fail(p, op, ErrorCode::InvalidOperation, Refusal::BadRequest, "already in a room");
  if (c.name.size() > config_.maxNameLength) {
    return Fail(p, op, ErrorCode::InvalidOperation, Refusal::BadRequest, "room name too long");
  }
  if (c.password.size() > config_.maxPasswordLength) {
    return Fail(p, op, ErrorCode::InvalidOperation, Refusal::BadRequest, "room password too long");
  }
  std::string why;
  if (!ValidOptions(c.options, why)) return Fail(p, op, ErrorCode::InvalidOperation, Refusal::BadRequest, why);
  if (c.name.empty()) c.name = p.lobby->UniqueRoomName();
  if (p.lobby->Find(c.name)) {
    return Fail(p, op, ErrorCode::GameIdAlreadyExists, Refusal::RoomState, "A game with the specified id already exist.");
  }
  switch (p.lobby->MayCreate(p.player)) {
    case Lobby::CreateCheck::Ok: break;
    case Lobby::CreateCheck::LobbyFull:
      return Fail(p, op, ErrorCode::TooMany, Refusal::LobbyRooms, "too many rooms; try again later");
    case Lobby::CreateCheck::PlayerFull:
      return Fail(p, op, ErrorCode::TooMany, Refusal::RoomsPerPlayer, "You keep as many rooms alive as a player may.");
  }
  Room* room = p.lobby->Create(c.name, std::move(c.options), p.player);
  room->Lock(std::move(c.password));
  Room::JoinRefusal refusal{};
  int32_t actor = room->Join(p.id, IdentityOf(p), std::move(c.playerProperties), true, ServerTime(now), refusal);
  if (actor == 0) {
    p.lobby->Discard(*room);
    return Fail(p, op, refusal.code, refusal.kind, refusal.reason);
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
  if (!Room::LobbyPartFits(o, o.customProperties, config_.room)) {
    why = "lobby properties too large";
    return false;
  }
  return true;
}

bool Server::ChargeReplay(int64_t player, double cost, double now) {
  auto [it, fresh] = replayBudgets_.try_emplace(player, ReplayBudget{config_.replayBurstBytes, now});
  ReplayBudget& b = it->second;
  b.bytes = std::min(config_.replayBurstBytes, b.bytes + std::max(0.0, now - b.last) * config_.replayBytesPerSecond);
  b.last = now;
  // A room bigger than the whole burst still gets in with a full budget.
  if (cost > b.bytes && b.bytes < config_.replayBurstBytes) return false;
  b.bytes -= std::min(cost, b.bytes);
  return true;
}

void Server::OnJoin(Peer& p, JoinRoom& j, double now) {
  constexpr MsgType op = MsgType::JoinRoom;
  if (p.room) return Fail(p, op, ErrorCode::InvalidOperation, Refusal::BadRequest, "already in a room");
  Room* room = p.lobby->Find(j.name);
  if (!room) return Fail(p, op, ErrorCode::GameDoesNotExist, Refusal::RoomState, "Game does not exist");
  if (!room->isOpen()) return Fail(p, op, ErrorCode::GameClosed, Refusal::RoomState, "Game closed");
  if (room->full()) return Fail(p, op, ErrorCode::GameFull, Refusal::RoomState, "Game full");
  if (room->locked()) {
    // Tries are the player's (the ticket's), whatever connection or address they come from.
    const std::string who = std::to_string(p.player);
    if (!passwordTries_.MayTry(who, now)) {
      return Fail(p, op, ErrorCode::WrongPassword, Refusal::PasswordTries,
                  "Too many wrong passwords; try again in a minute.");
    }
    if (!room->Unlocks(j.password)) {
      passwordTries_.CountWrong(who, now);
      return Fail(p, op, ErrorCode::WrongPassword, Refusal::WrongPassword, "Wrong password");
    }
  }
  if (!ChargeReplay(p.player, double(room->storedBytes()), now)) {
    return Fail(p, op, ErrorCode::TooMany, Refusal::ReplayRate, "You rejoined rooms too often; wait a moment.");
  }
  Room::JoinRefusal refusal{};
  int32_t actor = room->Join(p.id, IdentityOf(p), std::move(j.playerProperties), false, ServerTime(now), refusal);
  if (actor == 0) return Fail(p, op, refusal.code, refusal.kind, refusal.reason);
  p.lobby->RemoveMember(p.id);
  p.room = room;
  p.actor = actor;
}

void Server::LeaveRoom(Peer& p, double now) {
  Room* room = p.room;
  room->Leave(p.actor, now);
  // Cleared before RemoveIfDone, which may destroy the room, so the peer never points to one that
  // is gone. Leave has to run earlier still, because it is what makes the room empty.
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
  // Each name answered once: repeats would only multiply the reply.
  std::unordered_set<std::string_view> seen;
  for (const std::string& id : f.userIds) {
    if (list.friends.size() >= config_.maxFriendsPerLookup) break;
    if (id.size() > config_.maxNameLength || !seen.insert(id).second) continue;
    FriendInfo info{id, false, {}};
    auto range = byUserId_.equal_range(id);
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
    counters_.Refuse(Refusal::Stats);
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
  lastNow_ = now;
  std::vector<PeerId> silent;
  for (auto& [id, p] : peers_) {
    if (!p.welcomed && !p.dropped && now - p.connectedAt >= config_.helloTimeout) silent.push_back(id);
  }
  counters_.helloTimeouts += silent.size();
  counters_.refusals[size_t(Refusal::HelloTimeout)] += silent.size();
  Drop(silent, DisconnectReason::NoHello);
  // Budgets back at their burst say nothing a fresh one would not.
  if (now - lastBudgetSweep_ >= 10.0) {
    lastBudgetSweep_ = now;
    std::erase_if(replayBudgets_, [&](const auto& kv) {
      return kv.second.bytes + (now - kv.second.last) * config_.replayBytesPerSecond >= config_.replayBurstBytes;
    });
  }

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
