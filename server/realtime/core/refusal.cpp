#include "realtime/core/refusal.h"

namespace zv::realtime {

const char* RefusalName(Refusal r) {
  switch (r) {
    case Refusal::NotWelcomed: return "not-welcomed";
    case Refusal::UnknownPeer: return "unknown-peer";
    case Refusal::SecondHello: return "second-hello";
    case Refusal::BadHello: return "bad-hello";
    case Refusal::NoTicket: return "no-ticket";
    case Refusal::MalformedTicket: return "malformed-ticket";
    case Refusal::ForgedTicket: return "forged-ticket";
    case Refusal::ExpiredTicket: return "expired-ticket";
    case Refusal::OthersTicket: return "others-ticket";
    case Refusal::UnservedVersion: return "unserved-version";
    case Refusal::ServerFull: return "server-full";
    case Refusal::PendingPerAddress: return "pending-per-address";
    case Refusal::HelloTimeout: return "hello-timeout";
    case Refusal::TakenOver: return "taken-over";
    case Refusal::NotInRoom: return "not-in-room";
    case Refusal::BadRequest: return "bad-request";
    case Refusal::NotMaster: return "not-master";
    case Refusal::NotController: return "not-controller";
    case Refusal::PropertyRights: return "property-rights";
    case Refusal::StartTime: return "start-time";
    case Refusal::BallDestroy: return "ball-destroy";
    case Refusal::SenderShare: return "sender-share";
    case Refusal::PlayerStore: return "player-store";
    case Refusal::ServerStore: return "server-store";
    case Refusal::RoomObjects: return "room-objects";
    case Refusal::RoomsPerPlayer: return "rooms-per-player";
    case Refusal::LobbyRooms: return "lobby-rooms";
    case Refusal::RoomState: return "room-state";
    case Refusal::JoinBacklog: return "join-backlog";
    case Refusal::ReplayRate: return "replay-rate";
    case Refusal::ActorNumbers: return "actor-numbers";
    case Refusal::Oversized: return "oversized";
    case Refusal::Stats: return "stats";
    case Refusal::WrongPassword: return "wrong-password";
    case Refusal::PasswordTries: return "password-tries";
    case Refusal::Count: break;
  }
  return "?";
}

}  // namespace zv::realtime
