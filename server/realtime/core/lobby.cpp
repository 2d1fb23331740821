#include "realtime/core/lobby.h"

#include <algorithm>

#include "platform/net/wire/message_codec.h"

namespace zv::realtime {

using namespace wire;

namespace {
// What an entry adds to a list message, near enough to keep pages under their bound.
size_t EntryBytes(const RoomInfo& info) { return info.name.size() + EncodeValue(Value(info.properties)).size() + 16; }

RoomInfo RemovedEntry(const std::string& name) {
  RoomInfo info;
  info.name = name;
  info.removed = true;
  return info;
}
}  // namespace

Lobby::Lobby(RegionInfo region, std::string gameVersion, Outbox& out, Counters& counters, const RoomLimits& limits,
             const RoomRules& rules, const LobbyLimits& lobbyLimits, Ledger& ledger,
             std::unordered_map<int64_t, size_t>& roomsByPlayer, double listInterval)
    : region_(std::move(region)),
      gameVersion_(std::move(gameVersion)),
      out_(out),
      counters_(counters),
      limits_(limits),
      rules_(rules),
      lobbyLimits_(lobbyLimits),
      ledger_(ledger),
      listInterval_(listInterval),
      roomsByPlayer_(roomsByPlayer) {}

Room* Lobby::Find(const std::string& name) {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

Lobby::CreateCheck Lobby::MayCreate(int64_t player) const {
  if (byName_.size() >= lobbyLimits_.maxRooms) return CreateCheck::LobbyFull;
  auto it = roomsByPlayer_.find(player);
  if (it != roomsByPlayer_.end() && it->second >= lobbyLimits_.maxRoomsPerPlayer) return CreateCheck::PlayerFull;
  return CreateCheck::Ok;
}

Room* Lobby::Create(std::string name, RoomOptions options, int64_t player) {
  if (MayCreate(player) != CreateCheck::Ok) return nullptr;
  uint64_t serial = nextSerial_++;
  auto room = std::make_unique<Room>(name, std::move(options), out_, counters_, limits_, rules_, ledger_, serial, player);
  Room* ref = room.get();
  byName_[name] = ref;
  rooms_.emplace(serial, std::move(room));
  ++roomsByPlayer_[player];
  std::erase(removed_, name);
  return ref;
}

std::string Lobby::UniqueRoomName() {
  std::string name;
  do {
    name = "room-" + std::to_string(++nameCounter_);
  } while (byName_.count(name));
  return name;
}

void Lobby::Erase(Room& room) {
  removed_.push_back(room.name());
  byName_.erase(room.name());
  auto o = roomsByPlayer_.find(room.creator());
  if (o != roomsByPlayer_.end() && --o->second == 0) roomsByPlayer_.erase(o);
  rooms_.erase(room.serial());
}

void Lobby::RemoveIfDone(Room& room, double now) {
  if (!room.empty()) return;
  // A TTL of 0 erases an empty room at once; 5000 ms erases it 5 s after emptySince.
  double ttl = room.options().emptyRoomTtlMs / 1000.0;
  if (ttl <= 0 || (room.emptySince() && now - *room.emptySince() >= ttl)) Erase(room);
}

void Lobby::AddMember(PeerId peer) {
  auto& b = members_[peer];
  b = Browser{};
  SendPages(peer, b);
}

void Lobby::RemoveMember(PeerId peer) { members_.erase(peer); }

void Lobby::SendList(std::span<const PeerId> to, const RoomList& list) {
  Bytes encoded = EncodeMessage(list);
  if (!out_.Multicast(to, Channel::Reliable, encoded)) {
    counters_.sendFailures += to.size();
    return;
  }
  counters_.sent += to.size();
}

void Lobby::SendPages(PeerId peer, Browser& b) {
  while (!b.synced && out_.Backlog(peer) < limits_.replayWindowBytes) {
    RoomList page;
    page.full = !b.sentFirst;
    const uint64_t pageStart = b.cursor;
    auto it = rooms_.upper_bound(b.cursor);
    size_t bytes = 0;
    for (; it != rooms_.end() && page.rooms.size() < lobbyLimits_.pageRooms && bytes < lobbyLimits_.pageBytes; ++it) {
      if (!it->second->isVisible()) {
        b.cursor = it->first;
        continue;
      }
      RoomInfo info = it->second->Info();
      size_t size = EntryBytes(info);
      if (!page.rooms.empty() && bytes + size > lobbyLimits_.pageBytes) break;
      b.cursor = it->first;
      bytes += size;
      page.rooms.push_back(std::move(info));
    }
    b.synced = it == rooms_.end();
    if (page.rooms.empty() && b.sentFirst) continue;
    // Leaving a room and coming back asks for the whole list again: that is paid for.
    if (listBudget_ && !page.rooms.empty() && !listBudget_(peer, bytes)) {
      b.cursor = pageStart;
      b.synced = false;
      return;
    }
    b.sentFirst = true;
    PeerId one[1] = {peer};
    SendList(one, page);
  }
}

void Lobby::Tick(double now) {
  std::vector<Room*> expired;
  for (auto& [serial, r] : rooms_) {
    if (r->empty() && r->emptySince()) expired.push_back(r.get());
  }
  for (Room* r : expired) RemoveIfDone(*r, now);

  for (auto& [peer, b] : members_) {
    if (!b.synced) SendPages(peer, b);
  }

  if (now - lastListUpdate_ < listInterval_) return;
  std::vector<RoomInfo> changes;
  for (auto& [serial, r] : rooms_) {
    if (!r->TakeListChanged()) continue;
    // A hidden room leaves the browsers' lists as if it were gone.
    changes.push_back(r->isVisible() ? r->Info() : RemovedEntry(r->name()));
  }
  for (auto& name : removed_) changes.push_back(RemovedEntry(name));
  removed_.clear();
  if (changes.empty()) return;
  lastListUpdate_ = now;
  if (members_.empty()) return;
  size_t bytes = 0;
  for (auto& c : changes) bytes += EntryBytes(c);
  if (bytes > lobbyLimits_.pageBytes) {
    // More change than a page: every browser takes the list afresh, paged as it reads
    // and out of its budget, instead of all of it at once.
    for (auto& [peer, b] : members_) b = Browser{};
    return;
  }
  std::vector<PeerId> to;
  to.reserve(members_.size());
  for (auto& [peer, b] : members_) to.push_back(peer);
  SendPaged(to, changes);
}

void Lobby::SendPaged(std::span<const PeerId> to, std::vector<RoomInfo>& changes) {
  RoomList delta;
  size_t bytes = 0;
  for (auto& info : changes) {
    size_t size = EntryBytes(info);
    if (!delta.rooms.empty() && (delta.rooms.size() >= lobbyLimits_.pageRooms || bytes + size > lobbyLimits_.pageBytes)) {
      SendList(to, delta);
      delta.rooms.clear();
      bytes = 0;
    }
    bytes += size;
    delta.rooms.push_back(std::move(info));
  }
  if (!delta.rooms.empty()) SendList(to, delta);
}

}  // namespace zv::realtime
