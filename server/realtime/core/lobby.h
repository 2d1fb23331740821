#pragma once
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "realtime/core/room.h"

namespace zv::realtime {

struct LobbyLimits {
  // Rooms in one lobby: well above what a full server's players fill (4095 / 2).
  size_t maxRooms = 2048;
  // Rooms one address keeps alive at once (its own plus some a household shares).
  size_t maxRoomsPerOrigin = 8;
  // Rooms per room-list message: a page stays a few tens of KB.
  size_t pageRooms = 200;
};

// The rooms of one region for one game version, and the players browsing them.
// Clients of another version are in another lobby and never see these rooms.
class Lobby {
 public:
  Lobby(wire::RegionInfo region, std::string gameVersion, Outbox& out, Counters& counters, const RoomLimits& limits,
        const RoomRules& rules, const LobbyLimits& lobbyLimits, Ledger& ledger, double listInterval);

  const wire::RegionInfo& region() const { return region_; }
  const std::string& gameVersion() const { return gameVersion_; }

  Room* Find(const std::string& name);
  // Null when the lobby or the origin holds as many rooms as it may.
  Room* Create(std::string name, wire::RoomOptions options, uint32_t origin);
  bool MayCreate(uint32_t origin) const;
  // Drops the room now if it is empty and keeps no time to live.
  void RemoveIfDone(Room& room, double now);
  // Drops a room nobody ever entered (its creator's join was refused).
  void Discard(Room& room) { Erase(room); }
  std::string UniqueRoomName();
  size_t roomCount() const { return byName_.size(); }
  template <class F>
  void ForEachRoom(F&& f) {
    for (auto& [serial, r] : rooms_) f(*r);
  }

  // Browsing players get the list in pages as they read it, and changes after that.
  void AddMember(PeerId peer);
  void RemoveMember(PeerId peer);

  void Tick(double now);

 private:
  struct Browser {
    bool synced = false;
    bool sentFirst = false;
    uint64_t cursor = 0;  // serial of the last room paged out
  };
  void SendPages(PeerId peer, Browser& b);
  void Erase(Room& room);
  void SendList(std::span<const PeerId> to, const wire::RoomList& list);

  wire::RegionInfo region_;
  std::string gameVersion_;
  Outbox& out_;
  Counters& counters_;
  RoomLimits limits_;
  const RoomRules& rules_;
  LobbyLimits lobbyLimits_;
  Ledger& ledger_;
  double listInterval_;
  std::map<uint64_t, std::unique_ptr<Room>> rooms_;  // by serial: creation order
  std::unordered_map<std::string, Room*> byName_;
  std::unordered_map<uint32_t, size_t> roomsByOrigin_;
  std::unordered_map<PeerId, Browser> members_;
  std::vector<std::string> removed_;  // since the last list update
  double lastListUpdate_ = -1e9;
  uint64_t nameCounter_ = 0;
  uint64_t nextSerial_ = 1;
};

}  // namespace zv::realtime
