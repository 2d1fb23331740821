#pragma once
// How the local client sits in its room: a spectator (a bots-only run's host) watches
// without a character, a team or a lobby row.
#include "platform/core/app.h"

namespace zv::game {

class RoomSeat : public AppService {
 public:
  explicit RoomSeat(App&) {}
  bool spectator = false;
};

}  // namespace zv::game
