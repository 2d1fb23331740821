/*
 * Owns the rooms and keeps browsing peers informed of them. Rooms live in a map ordered by serial,
 * with a name index and a count per creator address that Create and Erase keep in step. A new
 * browser is first sent the visible rooms in pages, as fast as its backlog allows; after that,
 * Tick multicasts batched changes to every browser. Tick also erases rooms that have stayed empty
 * for their time to live.
 */
#include "realtime/core/lobby.h"

#include <algorithm>

#include "platform/net/wire/message_codec.h"

namespace zv::realtime {

using namespace wire;

namespace {
RoomInfo RemovedEntry(const std::string& name) {
  RoomInfo info;
  info.name = name;
  info.removed = true;
  return info;
}
}  // namespace

Lobby::Lobby(RegionInfo region, std::string gameVersion, Outbox& out, Counters& counters, const RoomLimits& limits,
             const RoomRules& rules, const LobbyLimits& lobbyLimits, Ledger& ledger, double listInterval)
    : region_(std::move(region)),
      gameVersion_(std::move(gameVersion)),
      out_(out),
      counters_(counters),
      limits_(limits),
      rules_(rules),
      lobbyLimits_(lobbyLimits),
      ledger_(ledger),
      listInterval_(listInterval) {}

Room* Lobby::Find(const std::string& name) {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

// An origin without an entry has no rooms, as Erase drops the entry when its count reaches zero.
bool Lobby::MayCreate(uint32_t origin) const {
  if (byName_.size() >= lobbyLimits_.maxRooms) return false;
  auto it = roomsByOrigin_.find(origin);
  return it == roomsByOrigin_.end() || it->second < lobbyLimits_.maxRoomsPerOrigin;
}

Room* Lobby::Create(std::string name, RoomOptions options, uint32_t origin) {
  if (!MayCreate(origin)) return nullptr;
  uint64_t serial = nextSerial_++;
  // The name is copied, not moved, because the index and the removal list below still need it.
  auto room = std::make_unique<Room>(name, std::move(options), out_, counters_, limits_, rules_, ledger_, serial, origin);
  Room* ref = room.get();
  byName_[name] = ref;
  rooms_.emplace(serial, std::move(room));
  ++roomsByOrigin_[origin];
  // If the name was freed since the last list update, its pending removal would follow the new
  // room's entry in the same update and take it off the lists.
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
  auto o = roomsByOrigin_.find(room.creatorOrigin());
  if (o != roomsByOrigin_.end() && --o->second == 0) roomsByOrigin_.erase(o);
  // Must come last: this destroys the room, which the lines above still read.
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
    // The cursor is a serial, not an iterator, so paging resumes correctly even if that room has
    // since been erased. New rooms get higher serials and are still reached.
    auto it = rooms_.upper_bound(b.cursor);
    for (; it != rooms_.end() && page.rooms.size() < lobbyLimits_.pageRooms; ++it) {
      b.cursor = it->first;
      if (it->second->isVisible()) page.rooms.push_back(it->second->Info());
    }
    b.synced = it == rooms_.end();
    // An empty page goes out only as the first one, so that a browser of an empty lobby still gets
    // its full list.
    if (page.rooms.empty() && b.sentFirst) continue;
    b.sentFirst = true;
    PeerId one[1] = {peer};
    SendList(one, page);
  }
}

void Lobby::Tick(double now) {
  // Collected first, since erasing inside the loop would invalidate its iterator.
  std::vector<Room*> expired;
  for (auto& [serial, r] : rooms_) {
    if (r->empty() && r->emptySince()) expired.push_back(r.get());
  }
  for (Room* r : expired) RemoveIfDone(*r, now);

  for (auto& [peer, b] : members_) {
    if (!b.synced) SendPages(peer, b);
  }

  // Until the interval has passed, changes stay pending in the rooms' flags and in removed_.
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
  // Dropping the changes loses nothing: a later browser is paged the current state.
  if (members_.empty()) return;
  std::vector<PeerId> to;
  to.reserve(members_.size());
  for (auto& [peer, b] : members_) to.push_back(peer);
  // With pages of 50, 120 changes go out as 50, 50 and 20.
  for (size_t i = 0; i < changes.size(); i += lobbyLimits_.pageRooms) {
    RoomList delta;
    size_t end = std::min(changes.size(), i + lobbyLimits_.pageRooms);
    delta.rooms.assign(std::make_move_iterator(changes.begin() + i), std::make_move_iterator(changes.begin() + end));
    SendList(to, delta);
  }
}

}  // namespace zv::realtime
