#pragma once
// Room event codes and the one way the game raises events.
#include <cstdint>

#include "platform/net/wire/value.h"
#include "rooms/room_vocabulary.h"

namespace zv::game {

struct Utilit {
  static constexpr uint8_t lobbyMessage = vocab::event::lobbyMessage;
  static constexpr uint8_t addPlayerScore = vocab::event::addPlayerScore;
  static constexpr uint8_t startGame = vocab::event::startGame;
  static constexpr uint8_t addAI = vocab::event::addAI;
  static constexpr uint8_t inGameMessage = vocab::event::inGameMessage;

  // To every client of the room, the sender included, reliably, not cached.
  static void RaiseEvent(uint8_t eventCode, wire::Array eventContent);
  // The same, added to the room's cache for later joiners; `isCache` itself is ignored.
  static void RaiseEvent(uint8_t eventCode, wire::Array eventContent, bool isCache);
};

}  // namespace zv::game
