/*
 * Maps an endpoint's number to its file name and to its path below the base address. EndpointPath
 * builds on EndpointFileName, so both treat unknown values alike, with an empty result.
 */
#include "common/url_type.h"

#include <array>

namespace zv::game {
namespace {

// Entries stand in UrlType order: 19 reaches UpdateScore.php and 21 UpdateCurrency.php, so place
// 20 must stay occupied.
constexpr std::array<std::string_view, kUrlTypeCount> kEndpointFiles = {
    "Register.php",
    "Login.php",
    "CheckUsernameAvailability.php",
    "ValidateReferCode.php",
    "UserDetails.php",
    "CharacterDetails.php",
    "ForgotPassword.php",
    "UpdateCharacters.php",
    "UnlockCharacter.php",
    "Support.php",
    "TopPlayers.php",
    "MyRank.php",
    "SendFriendRequest.php",
    "SearchFriends.php",
    "AcceptFriendRequest.php",
    "RejectFriendRequest.php",
    "GetFriends.php",
    "GetPendingRequest.php",
    "ChangeUsername.php",
    "UpdateScore.php",
    "",
    "UpdateCurrency.php",
    "MyReferrals.php",
    "CurrentVersion.php",
};

}  // namespace

std::string_view EndpointFileName(UrlType type) {
  const int i = static_cast<int>(type);
  return i >= 0 && i < kUrlTypeCount ? kEndpointFiles[static_cast<std::size_t>(i)] : std::string_view{};
}

std::string EndpointPath(UrlType type) {
  const std::string_view file = EndpointFileName(type);
  // Without this check, a value with no file would yield the bare folder path.
  if (file.empty()) return {};
  std::string path(kWebServicesPath);
  path.append(file);
  return path;
}

}  // namespace zv::game
