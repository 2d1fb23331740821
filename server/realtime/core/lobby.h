#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "realtime/core/room.h"

namespace zv::realtime {

// The rooms of one region for one game version, and the players browsing them.
// Clients of another version are in another lobby and never see these rooms.
class Lobby {
 public:
  Lobby(wire::RegionInfo region, std::string gameVersion, Outbox& out, Counters& counters, const RoomLimits& limits,
        double listInterval);

  const wire::RegionInfo& region() const { return region_; }
  const std::string& gameVersion() const { return gameVersion_; }

  Room* Find(const std::string& name);
  Room& Create(std::string name, wire::RoomOptions options);
  // Drops the room now if it is empty and keeps no time to live.
  void RemoveIfDone(Room& room, double now);
  std::string UniqueRoomName();
  size_t roomCount() const { return rooms_.size(); }

  // Browsing players get the whole list on entering and changes after that.
  void AddMember(PeerId peer);
  void RemoveMember(PeerId peer);

  void Tick(double now);

 private:
  void SendFullList(PeerId peer);
  void Erase(Room& room);

  wire::RegionInfo region_;
  std::string gameVersion_;
  Outbox& out_;
  Counters& counters_;
  RoomLimits limits_;
  double listInterval_;
  std::vector<std::unique_ptr<Room>> rooms_;  // in creation order, which the list keeps
  std::unordered_map<std::string, Room*> byName_;
  std::unordered_set<PeerId> members_;
  std::vector<std::string> removed_;  // since the last list update
  double lastListUpdate_ = -1e9;
  uint64_t nameCounter_ = 0;
};

}  // namespace zv::realtime
