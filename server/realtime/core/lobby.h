#pragma once
#include <functional>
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
  // Rooms one player keeps alive at once, over every lobby (a player is in one room;
  // a few more wait out their time to live).
  size_t maxRoomsPerPlayer = 4;
  // Rooms per room-list message: a page stays a few tens of KB.
  size_t pageRooms = 200;
  // And bytes: lobby properties may be large, and ENet refuses a message over 1 MB.
  size_t pageBytes = 200 * 1024;
};

// The rooms of one region for one game version, and the players browsing them.
// Clients of another version are in another lobby and never see these rooms.
class Lobby {
 public:
  Lobby(wire::RegionInfo region, std::string gameVersion, Outbox& out, Counters& counters, const RoomLimits& limits,
        const RoomRules& rules, const LobbyLimits& lobbyLimits, Ledger& ledger,
        std::unordered_map<int64_t, size_t>& roomsByPlayer, double listInterval);

  const wire::RegionInfo& region() const { return region_; }
  const std::string& gameVersion() const { return gameVersion_; }

  Room* Find(const std::string& name);
  enum class CreateCheck : uint8_t { Ok, LobbyFull, PlayerFull };
  CreateCheck MayCreate(int64_t player) const;
  // Null when MayCreate says no.
  Room* Create(std::string name, wire::RoomOptions options, int64_t player);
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
  // Says whether a browser may be sent this many more bytes of full list now; a page it
  // may not have waits for a later tick. Without one, pages go as the browser reads.
  void SetListBudget(std::function<bool(PeerId, size_t)> budget) { listBudget_ = std::move(budget); }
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
  // Sends `changes` in pages bounded by count and bytes.
  void SendPaged(std::span<const PeerId> to, std::vector<wire::RoomInfo>& changes);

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
  std::unordered_map<int64_t, size_t>& roomsByPlayer_;  // shared by every lobby
  std::function<bool(PeerId, size_t)> listBudget_;
  std::unordered_map<PeerId, Browser> members_;
  std::vector<std::string> removed_;  // since the last list update
  double lastListUpdate_ = -1e9;
  uint64_t nameCounter_ = 0;
  uint64_t nextSerial_ = 1;
};

}  // namespace zv::realtime
