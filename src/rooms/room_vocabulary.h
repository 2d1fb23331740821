#pragma once
// Everything the clients of one room say to each other, named once: room and player
// property keys with their value types, event codes, and remote calls with their
// parameter lists, delivery and who may send them. Game code names these, never the
// strings, so a misspelt key or call does not compile.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/net/wire/messages.h"
#include "platform/net/wire/value.h"

namespace zv::game::vocab {

// A property key and the one type its value has on the wire.
template <class T>
struct Key {
  const char* name;
  using Value = T;
};

// Who may send a call or raise an event; receivers drop it from anyone else.
enum class Sender : uint8_t {
  Anyone,      // e.g. the ball's toucher
  Controller,  // the object's owner (the master for room objects such as bots)
  Master,      // the master client only
};

// A remote call: its name, delivery and exact parameter types.
template <class... P>
struct Call {
  const char* name;
  wire::RpcTarget delivery;
  Sender sender;
  using Params = std::tuple<P...>;
};

namespace room {
// The room's lock flag; the password itself only travels in the create and the join.
// Rooms the game makes always carry it (matchmade ones false).
inline constexpr Key<bool> Locked{"Locked"};
inline constexpr Key<std::string> Status{"Status"};
inline constexpr Key<int32_t> RoomPing{"RoomPing"};
inline constexpr Key<int32_t> AICount{"AICount"};
inline constexpr Key<std::string> Weather{"Weather"};
inline constexpr Key<int32_t> BlueTeamScore{"BlueTeamScore"};
inline constexpr Key<int32_t> RedTeamScore{"RedTeamScore"};
inline constexpr Key<double> StartTime{"StartTime"};
// The master's start announcement (rooms/start_plan.h) and its record of the bots' teams
// (team bytes in the order the bots joined), so late joiners need not work them out.
inline constexpr Key<wire::Array> StartPlan{"StartPlan"};
inline constexpr Key<wire::Array> BotTeams{"BotTeams"};
// The value "Status" takes at creation.
inline constexpr const char* kStatusMatching = "Matching";
// Weathers a room may have.
inline constexpr const char* kMorning = "Morning";
inline constexpr const char* kEvening = "Evening";
inline constexpr const char* kNight = "Night";
}  // namespace room

namespace player {
inline constexpr Key<int32_t> PlayerPing{"PlayerPing"};
inline constexpr Key<bool> ReadyStatus{"ReadyStatus"};
inline constexpr Key<int32_t> PlayerRank{"PlayerRank"};
inline constexpr Key<int32_t> PlayerSkinIndex{"PlayerSkinIndex"};
inline constexpr Key<int32_t> CharLevel{"CharLevel"};
inline constexpr Key<std::string> Perks{"Perks"};
inline constexpr Key<int32_t> SpawnIndex{"SpawnIndex"};
// The team byte lives under the service's own team key.
inline constexpr Key<wire::Byte> team{"team"};
}  // namespace player

namespace event {
inline constexpr uint8_t lobbyMessage = 0;
inline constexpr uint8_t addPlayerScore = 1;
inline constexpr uint8_t startGame = 2;
inline constexpr uint8_t addAI = 3;
inline constexpr uint8_t inGameMessage = 4;
// A client's results panel, for the room server's match record; no client receives it.
inline constexpr uint8_t matchReport = 5;
// Who may raise each code.
constexpr Sender SenderOf(uint8_t code) {
  return code == addPlayerScore || code == startGame || code == addAI ? Sender::Master : Sender::Anyone;
}
// Audiences of an in-game chat line besides the team names.
inline constexpr const char* kAudienceAll = "ALL";
}  // namespace event

namespace call {
using wire::Quat;
using wire::RpcTarget;
using wire::Vec3;
inline constexpr auto A = RpcTarget::All;
inline constexpr auto AB = RpcTarget::AllBuffered;
inline constexpr auto C = Sender::Controller;

inline constexpr Call<int32_t> ApplySkin{"ApplySkin", AB, C};
inline constexpr Call<std::string, std::string> AssignTeamRPC{"AssignTeamRPC", A, C};
inline constexpr Call<int32_t> ChangeBallOwner{"ChangeBallOwner", AB, Sender::Anyone};
inline constexpr Call<int32_t, std::string> Goal{"Goal", A, Sender::Master};
inline constexpr Call<Vec3> DashRPC{"DashRPC", AB, C};
inline constexpr Call<> DashStopRPC{"DashStopRPC", AB, C};
inline constexpr Call<float> MagnetRPC{"MagnetRPC", AB, C};
inline constexpr Call<float> RingShieldRPC{"RingShieldRPC", AB, C};
inline constexpr Call<Vec3, Quat> TeleportRPC{"TeleportRPC", AB, C};
inline constexpr Call<int32_t> SwapRPC{"SwapRPC", A, C};
inline constexpr Call<int32_t, float> VacuumRPC{"VacuumRPC", AB, C};
inline constexpr Call<int32_t> GoalpostBlockRPC{"GoalpostBlockRPC", AB, C};
inline constexpr Call<float> PowerChargeRPC{"PowerChargeRPC", AB, C};
inline constexpr Call<float> SpeedRPC{"SpeedRPC", AB, C};
inline constexpr Call<Vec3> ShockwaveRPC{"ShockwaveRPC", AB, C};
inline constexpr Call<Vec3> BallShockwaveRPC{"BallShockwaveRPC", AB, C};
inline constexpr Call<std::string, Vec3, float> BlindRPC{"BlindRPC", AB, C};
inline constexpr Call<float> ReverseMagnetRPC{"ReverseMagnetRPC", AB, C};
inline constexpr Call<Vec3> PunchRPC{"PunchRPC", AB, C};
inline constexpr Call<Vec3, int32_t> KickRPC{"KickRPC", AB, C};
inline constexpr Call<float> FreezeBallRPC{"FreezeBallRPC", AB, C};
inline constexpr Call<int32_t, float> FreezePlayerRPC{"FreezePlayerRPC", AB, C};
inline constexpr Call<int32_t, float> InvertRPC{"InvertRPC", AB, C};
inline constexpr Call<int32_t, float> SpawnBallPortalRPC{"SpawnBallPortalRPC", AB, C};
inline constexpr Call<float> SpawnWallBlockRPC{"SpawnWallBlockRPC", AB, C};
inline constexpr Call<> ExplosionRPC{"ExplosionRPC", AB, C};
// One name, two parameter lists: the receiver picks the handler by the list.
inline constexpr Call<int32_t, Vec3, Quat> PlayerPortalRPC{"PortalRPC", AB, C};
inline constexpr Call<Vec3, Quat> BallPortalRPC{"PortalRPC", AB, C};
inline constexpr Call<Vec3> SpringTrapRPC{"SpringTrapRPC", AB, C};

// Every call, for walking the whole catalogue.
inline constexpr auto kAll =
    std::make_tuple(ApplySkin, AssignTeamRPC, ChangeBallOwner, Goal, DashRPC, DashStopRPC, MagnetRPC, RingShieldRPC,
                    TeleportRPC, SwapRPC, VacuumRPC, GoalpostBlockRPC, PowerChargeRPC, SpeedRPC, ShockwaveRPC,
                    BallShockwaveRPC, BlindRPC, ReverseMagnetRPC, PunchRPC, KickRPC, FreezeBallRPC, FreezePlayerRPC,
                    InvertRPC, SpawnBallPortalRPC, SpawnWallBlockRPC, ExplosionRPC, PlayerPortalRPC, BallPortalRPC,
                    SpringTrapRPC);
}  // namespace call

inline constexpr auto kRoomKeys = std::make_tuple(room::Locked, room::Status, room::RoomPing, room::AICount,
                                                  room::Weather, room::BlueTeamScore, room::RedTeamScore,
                                                  room::StartTime, room::StartPlan, room::BotTeams);
inline constexpr auto kPlayerKeys = std::make_tuple(player::PlayerPing, player::ReadyStatus, player::PlayerRank,
                                                    player::PlayerSkinIndex, player::CharLevel, player::Perks,
                                                    player::SpawnIndex, player::team);
// The room keys shown in the lobby's room list.
inline constexpr const char* kLobbyKeys[] = {room::Locked.name, room::Status.name, room::RoomPing.name,
                                             room::AICount.name};

}  // namespace zv::game::vocab
