/*
 * Pins the numbers and names behind several small shared types: endpoint files, match sizes,
 * setting levels, rewards and the bot record. The endpoint table drives one test row by row, while
 * the others spell out their expectations. Casting from plain integers lets the tests also try
 * values that no enumerator has.
 */
#include <gtest/gtest.h>

#include "common/ai_participant.h"
#include "common/graphics_levels.h"
#include "common/match_making_type.h"
#include "common/reward_type.h"
#include "common/url_type.h"

namespace zv::game {
namespace {

// Holds the value as a plain int, so the table states the number itself and a renumbered
// enumerator makes the test fail.
struct EndpointRow {
  int value;
  const char* file;
};

// Covers 0 to 23 without a gap. Value 20 is valid but has no file, so its name is empty.
constexpr EndpointRow kEndpoints[] = {
    {0, "Register.php"},          {1, "Login.php"},
    {2, "CheckUsernameAvailability.php"}, {3, "ValidateReferCode.php"},
    {4, "UserDetails.php"},       {5, "CharacterDetails.php"},
    {6, "ForgotPassword.php"},    {7, "UpdateCharacters.php"},
    {8, "UnlockCharacter.php"},   {9, "Support.php"},
    {10, "TopPlayers.php"},       {11, "MyRank.php"},
    {12, "SendFriendRequest.php"}, {13, "SearchFriends.php"},
    {14, "AcceptFriendRequest.php"}, {15, "RejectFriendRequest.php"},
    {16, "GetFriends.php"},       {17, "GetPendingRequest.php"},
    {18, "ChangeUsername.php"},   {19, "UpdateScore.php"},
    {20, ""},                     {21, "UpdateCurrency.php"},
    {22, "MyReferrals.php"},      {23, "CurrentVersion.php"},
};

TEST(UrlType, EveryValueNamesItsFile) {
  for (const EndpointRow& row : kEndpoints) {
    const auto type = static_cast<UrlType>(row.value);
    EXPECT_EQ(EndpointFileName(type), row.file) << row.value;
    // An empty file name must give an empty path, not the bare directory: 19 gives
    // "/Zorvanes/WebServices/UpdateScore.php", 20 gives "".
    EXPECT_EQ(EndpointPath(type), row.file[0] ? "/Zorvanes/WebServices/" + std::string(row.file) : "")
        << row.value;
  }
  EXPECT_EQ(static_cast<int>(UrlType::UpdateMoney), 21);
  EXPECT_EQ(static_cast<int>(UrlType::CurrentVersion), 23);
}

TEST(UrlType, ValuesOutsideTheTableHaveNoFile) {
  // 24 is the first number past the table's last row, 23.
  for (int bad : {-1, 24, 100}) {
    EXPECT_EQ(EndpointFileName(static_cast<UrlType>(bad)), "") << bad;
    EXPECT_EQ(EndpointPath(static_cast<UrlType>(bad)), "") << bad;
  }
}

TEST(MatchMakingType, FixedSizesAndCustomChoices) {
  EXPECT_EQ(PlaceCount(MatchMakingType::Duo), 4);
  EXPECT_EQ(PlaceCount(MatchMakingType::Trio), 6);
  EXPECT_EQ(PlaceCount(MatchMakingType::Squad), 8);
  // Custom has no fixed size, so the count is an empty optional and not 0. The sizes accepted
  // below are the same three that the fixed types use.
  EXPECT_EQ(PlaceCount(MatchMakingType::Custom), std::nullopt);
  EXPECT_EQ(static_cast<int>(MatchMakingType::Custom), 3);
  for (int n : {4, 6, 8}) EXPECT_TRUE(IsValidPlaceCount(n)) << n;
  for (int n : {0, 2, 5, 7, 10}) EXPECT_FALSE(IsValidPlaceCount(n)) << n;
}

TEST(SettingLevels, ValuesAreTheStoredNumbers) {
  // "Quality" and "FPS" preferences hold these numbers.
  EXPECT_EQ(static_cast<int>(Quality::Low), 0);
  EXPECT_EQ(static_cast<int>(Quality::High), 2);
  EXPECT_EQ(static_cast<int>(FPS::Low), 30);
  EXPECT_EQ(static_cast<int>(FPS::Medium), 45);
  EXPECT_EQ(static_cast<int>(FPS::High), 60);
  EXPECT_EQ(static_cast<int>(RewardType::Diamonds), 1);
}

TEST(AIParticipant, StartsWithoutTeamOrWeapons) {
  AIParticipant bot;
  EXPECT_EQ(bot.team, Team::None);
  EXPECT_TRUE(bot.weaponData.empty());
  bot.weaponData.push_back({"", Weapons::Magnet, 2});
  AIParticipant copy = bot;
  EXPECT_EQ(copy, bot);
  // The copy owns its own weapon list, so raising its level from 2 to 3 leaves the bot alone, and
  // equality must look inside the entries to notice.
  copy.weaponData[0].level = 3;
  EXPECT_NE(copy, bot);
}

}  // namespace
}  // namespace zv::game
