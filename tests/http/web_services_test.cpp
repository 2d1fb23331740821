// The endpoint table and the request and reply conventions, without a server.
#include <gtest/gtest.h>

#include "account/web_config.h"
#include "account/web_services.h"
#include "platform/log/log.h"

namespace zv::game {
namespace {

// A URL type is a plain number here, so the whole range is checked by position, and the enum is
// sampled once through LoginUser to tie the names to the numbers.
TEST(WebServicesTable, AllTwentyFourValues) {
  // The position in this list is the numeric URL type, so its order is part of the check: 0 is
  // Register.php, 1 is Login.php and 23 is CurrentVersion.php. Entry 20 is empty because that
  // value has no script; the loop then expects an empty string rather than the bare base address.
  const std::vector<std::string> files = {
      "Register.php",         "Login.php",           "CheckUsernameAvailability.php", "ValidateReferCode.php",
      "UserDetails.php",      "CharacterDetails.php", "ForgotPassword.php",           "UpdateCharacters.php",
      "UnlockCharacter.php",  "Support.php",         "TopPlayers.php",                "MyRank.php",
      "SendFriendRequest.php", "SearchFriends.php",  "AcceptFriendRequest.php",       "RejectFriendRequest.php",
      "GetFriends.php",       "GetPendingRequest.php", "ChangeUsername.php",          "UpdateScore.php",
      "",                     "UpdateCurrency.php",  "MyReferrals.php",               "CurrentVersion.php"};
  const std::string base = std::string(kWebServicesBaseUrl) + "/Zorvanes/WebServices/";
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(WebServices::FetchUrl(i), files[i].empty() ? "" : base + files[i]) << i;
  }
  // -1 and 24 sit just outside the valid range of 0 to 23; an unknown number must give an empty
  // string.
  for (int bad : {-1, 24, 1000}) EXPECT_EQ(WebServices::FetchUrl(bad), "") << bad;
  EXPECT_EQ(WebServices::FetchUrl(UrlType::LoginUser), base + "Login.php");
  EXPECT_EQ(WebServices::CurrentTimeUrl(), base + "CurrentTime.php");
  EXPECT_EQ(WebServices::FetchUrl("https://play.example", 1), "https://play.example/Zorvanes/WebServices/Login.php");
}

TEST(WebServicesQuery, ValuesAreQueryComponentsAndNumbersInvariant) {
  // An & or = left as it is inside a value would split it into further parameters, and a + may be
  // read back as a space. So & becomes %26, = becomes %3D and + becomes %2B, while a space is
  // written as %20.
  EXPECT_EQ(WebServices::WithQuery("U", {{"Username", "tom&jerry"}, {"Password", "a=b c+d"}}),
            "U?Username=tom%26jerry&Password=a%3Db%20c%2Bd");
  // Encoding works on UTF-8 bytes, so the single letter ë turns into two escapes, %C3%AB.
  EXPECT_EQ(WebServices::WithQuery("U", {{"SearchString", "Zoë/%?#"}}), "U?SearchString=Zo%C3%AB%2F%25%3F%23");
  EXPECT_EQ(WebServices::WithQuery("U", {{"UserID", std::int64_t{42}}, {"Diamonds", std::int64_t{-3}}}),
            "U?UserID=42&Diamonds=-3");
  EXPECT_EQ(WebServices::WithQuery("U", {{"Version", 4.5}}), "U?Version=4.5");
  // An empty value still sends its name and the equals sign.
  EXPECT_EQ(WebServices::WithQuery("U", {{"ReferCode", ""}}), "U?ReferCode=");
  EXPECT_EQ(WebServices::EncodeQueryComponent("A-z_0.9~"), "A-z_0.9~");
}

TEST(WebServicesReply, TrimmedExactStatusMatching) {
  // The result is the index of the matching message, here 1 for the second entry, after the spaces
  // and the line end around the reply are trimmed.
  EXPECT_EQ(WebServices::MatchStatus("  Username and password are incorrect\r\n",
                                     {"Please provide Username and Password", "Username and password are incorrect"}),
            1);
  EXPECT_EQ(WebServices::MatchStatus("username and password are incorrect", {"Username and password are incorrect"}),
            -1)
      << "case matters";
  // With false as the last argument the reply is compared as received, so the trailing newline
  // alone prevents a match.
  EXPECT_EQ(WebServices::MatchStatus("Username Available\n", {"Username Already Exists", "Username Available"}, false),
            -1)
      << "untrimmed comparison";
  EXPECT_EQ(WebServices::MatchStatus("17", {"No Data"}), -1) << "a payload";
  EXPECT_EQ(WebServices::ParseInt(" 17\n"), 17);
  // The whole text has to be a number: a trailing letter yields no value instead of 17.
  EXPECT_EQ(WebServices::ParseInt("17a"), std::nullopt);
  EXPECT_EQ(WebServices::ParseInt(""), std::nullopt);
  EXPECT_EQ(WebServices::ParseDecimal("4.1"), 4.1);
  EXPECT_EQ(WebServices::ParseDecimal("4,1"), std::nullopt) << "the point is the only separator";
  EXPECT_EQ(WebServices::ParseDecimal("4"), 4.0);
}

TEST(WebServicesReply, JsonValuesAsTextWithoutQuotes) {
  // XP arrives as a quoted string and Diamonds as a bare number; both are read back as text, so
  // callers parse either with ParseInt.
  auto rows = WebServices::ReadRows(R"( [{"XP":"12000","Diamonds":35,"Username":"a\"b"},{"XP":1}] )");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].Get("XP"), "12000");
  EXPECT_EQ((*rows)[0].Get("Diamonds"), "35");
  EXPECT_EQ((*rows)[0].Get("Username"), "a\"b");
  EXPECT_EQ(WebServices::ParseInt((*rows)[0].Get("Diamonds")), 35);
  EXPECT_EQ((*rows)[0].values[1].first, "Diamonds") << "document order";
  EXPECT_FALSE((*rows)[1].Has("Diamonds"));
  // Plain text, a lone object and an array of numbers all fail to give rows, whereas an empty
  // array is a valid reply with no rows in it.
  EXPECT_FALSE(WebServices::ReadRows("No Data"));
  EXPECT_FALSE(WebServices::ReadRows(R"({"XP":1})"));
  EXPECT_FALSE(WebServices::ReadRows("[1,2]"));
  EXPECT_TRUE(WebServices::ReadRows("[]"));
}

TEST(WebServicesLog, ErrorLine) {
  LogSettings s;
  s.console = false;
  Log log(s);
  WebServices::LogRequestError(log, "UserLogin_LoginUser", "Could not connect");
  EXPECT_TRUE(log.Contains("UserLogin_LoginUser Error : Could not connect"));
}

}  // namespace
}  // namespace zv::game
