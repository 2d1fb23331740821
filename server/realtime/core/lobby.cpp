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
             double listInterval)
    : region_(std::move(region)),
      gameVersion_(std::move(gameVersion)),
      out_(out),
      counters_(counters),
      limits_(limits),
      listInterval_(listInterval) {}

Room* Lobby::Find(const std::string& name) {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

Room& Lobby::Create(std::string name, RoomOptions options) {
  auto room = std::make_unique<Room>(name, std::move(options), out_, counters_, limits_);
  Room& ref = *room;
  byName_[name] = &ref;
  rooms_.push_back(std::move(room));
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
  std::erase_if(rooms_, [&](const std::unique_ptr<Room>& r) { return r.get() == &room; });
}

void Lobby::RemoveIfDone(Room& room, double now) {
  if (!room.empty()) return;
  double ttl = room.options().emptyRoomTtlMs / 1000.0;
  if (ttl <= 0 || (room.emptySince() && now - *room.emptySince() >= ttl)) Erase(room);
}

void Lobby::AddMember(PeerId peer) {
  members_.insert(peer);
  SendFullList(peer);
}

void Lobby::RemoveMember(PeerId peer) { members_.erase(peer); }

void Lobby::SendFullList(PeerId peer) {
  RoomList list;
  list.full = true;
  for (auto& r : rooms_) {
    if (r->isVisible()) list.rooms.push_back(r->Info());
  }
  out_.Send(peer, Channel::Reliable, EncodeMessage(list));
  ++counters_.sent;
}

void Lobby::Tick(double now) {
  std::vector<Room*> expired;
  for (auto& r : rooms_) {
    if (r->empty() && r->emptySince()) expired.push_back(r.get());
  }
  for (Room* r : expired) RemoveIfDone(*r, now);

  if (now - lastListUpdate_ < listInterval_) return;
  RoomList delta;
  for (auto& r : rooms_) {
    if (!r->TakeListChanged()) continue;
    RoomInfo info = r->Info();
    // A hidden room leaves the browsers' lists as if it were gone.
    if (!r->isVisible()) info = RemovedEntry(r->name());
    delta.rooms.push_back(std::move(info));
  }
  for (auto& name : removed_) delta.rooms.push_back(RemovedEntry(name));
  removed_.clear();
  if (delta.rooms.empty()) return;
  lastListUpdate_ = now;
  if (members_.empty()) return;
  Bytes encoded = EncodeMessage(delta);
  std::vector<PeerId> to(members_.begin(), members_.end());
  out_.Multicast(to, Channel::Reliable, encoded);
  counters_.sent += to.size();
}

}  // namespace zv::realtime
