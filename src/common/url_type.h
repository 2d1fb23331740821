#pragma once
// The web backend's endpoints: one ".php" file each under kWebServicesPath of the base address.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zv::game {

enum class UrlType : std::int32_t {
  RegisterUser = 0,
  LoginUser = 1,
  CheckUsername = 2,
  ValidateReferCode = 3,
  UserDetails = 4,
  CharacterDetails = 5,
  ForgotPassword = 6,
  UpdateCharacterDetails = 7,
  UnlockCharacter = 8,
  FeedBack = 9,
  Leaderboard = 10,
  MyRank = 11,
  SendFriendRequest = 12,
  SearchFriend = 13,
  AcceptFriendRequest = 14,
  RejectFriendRequest = 15,
  AllFriends = 16,
  PendingRequests = 17,
  UpdateUsername = 18,
  UpdateScore = 19,
  // 20 is reserved and names no endpoint.
  UpdateMoney = 21,
  MyReferrals = 22,
  CurrentVersion = 23,
};

inline constexpr int kUrlTypeCount = 24;  // values 0 to 23, the reserved 20 included
inline constexpr std::string_view kWebServicesPath = "/Zorvanes/WebServices/";
// The backend clock: an endpoint of the same base without a UrlType.
inline constexpr std::string_view kCurrentTimeFile = "CurrentTime.php";
// The signed-in player's room ticket, fetched before each connection to the room server.
inline constexpr std::string_view kRoomTicketFile = "RoomTicket.php";
// Ends the session of the request's cookie on the backend; no UrlType either.
inline constexpr std::string_view kLogOutFile = "LogOut.php";

// "Login.php" for LoginUser; empty for 20 and for values outside 0 to 23.
std::string_view EndpointFileName(UrlType type);
// kWebServicesPath + the file name, or empty where there is no file.
std::string EndpointPath(UrlType type);

}  // namespace zv::game
