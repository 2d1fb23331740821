#include "rooms/utilit.h"

#include "rooms/room_link.h"

namespace zv::game {

void Utilit::RaiseEvent(uint8_t eventCode, wire::Array eventContent) {
  RoomLink::RaiseEvent(eventCode, std::move(eventContent), false);
}

void Utilit::RaiseEvent(uint8_t eventCode, wire::Array eventContent, bool) {
  RoomLink::RaiseEvent(eventCode, std::move(eventContent), true);
}

}  // namespace zv::game
