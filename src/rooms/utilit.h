#pragma once
// Room event codes and the one way the game raises events.
#include <cstdint>

#include "platform/net/wire/value.h"

namespace zv::game {

struct Utilit {
  static constexpr uint8_t lobbyMessage = 0;
  static constexpr uint8_t addPlayerScore = 1;
  static constexpr uint8_t startGame = 2;
  static constexpr uint8_t addAI = 3;
  static constexpr uint8_t inGameMessage = 4;

  // To every client of the room, the sender included, reliably, not cached.
  static void RaiseEvent(uint8_t eventCode, wire::Array eventContent);
  // The same, added to the room's cache for later joiners; `isCache` itself is ignored.
  static void RaiseEvent(uint8_t eventCode, wire::Array eventContent, bool isCache);
};

}  // namespace zv::game
