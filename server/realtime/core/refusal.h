#pragma once
#include <cstdint>

namespace zv::realtime {

// Why the server refused something, one counter each.
enum class Refusal : uint8_t {
  NotWelcomed,        // a message before Hello
  UnknownPeer,        // a message from a connection the server no longer holds
  SecondHello,
  BadHello,           // wrong protocol, or names out of bounds
  NoTicket,
  MalformedTicket,
  ForgedTicket,
  ExpiredTicket,
  OthersTicket,       // the Hello names another player than its ticket
  UnservedVersion,    // a game version the server is not configured for
  ServerFull,
  PendingPerAddress,  // too many connections of one address still to say Hello
  HelloTimeout,
  TakenOver,          // the same player connected again
  NotInRoom,
  BadRequest,         // a value out of range, or an op that makes no sense now
  NotMaster,          // master-only events, room flags, room objects
  NotController,      // calls, streams or hand-overs on an object the sender does not control
  PropertyRights,
  StartTime,          // the match clock from another than the master, or out of its window
  BallDestroy,        // a taken object destroyed by another than the master
  SenderShare,        // the player's share of a room's stored events or calls
  PlayerStore,        // the player's stored bytes over all rooms
  ServerStore,        // the server's total stored bytes
  RoomObjects,
  RoomsPerPlayer,
  LobbyRooms,
  RoomState,          // room missing, closed, full, or too large to send
  JoinBacklog,        // the joiner still has this much unread
  ReplayRate,         // room replays to the same player too often
  ActorNumbers,       // the room has used every actor number
  Oversized,          // a client message over the inbound bound
  Stats,              // stats asked of a server that does not give them
  WrongPassword,      // a locked room's join with another password
  PasswordTries,      // the player's wrong passwords of the last minute are spent
  Count
};

const char* RefusalName(Refusal r);

}  // namespace zv::realtime
