// Log-out, and the limits that keep one player or a crowd from costing the others:
// registrations, password checks per account, feedback, pending friend requests, names
// that pass for another player's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/web_fixture.h"

namespace zv::test {
namespace {

class AccountLimitsTest : public WebTest {
 protected:
  std::int64_t Count(const std::string& sql) {
    std::int64_t n = 0;
    db().Read([&](zv::web::SqlSession& s) { n = s.QueryOne(sql)->Int(0); });
    return n;
  }
};

TEST_P(AccountLimitsTest, LogOutEndsTheSessionOnTheServer) {
  auto phone = NewClient();
  const std::string uid = std::to_string(phone->SignUp("Leaver"));
  auto tablet = NewClient();
  ASSERT_EQ(std::to_string(tablet->Login("Leaver", "secret1")), uid);
  const std::string token = phone->cookie;
  ASSERT_EQ(phone->Get("UserDetails.php", {{"UserID", uid}}).status, 200);

  Reply out = phone->Get("LogOut.php");
  EXPECT_EQ(out.status, 200);
  EXPECT_EQ(out.body, "Logged Out");
  EXPECT_NE(out.setCookie.find("Max-Age=0"), std::string::npos) << "the client is told to drop the cookie";

  phone->cookie = token;  // a copy of the cookie kept from before
  EXPECT_EQ(phone->Get("UserDetails.php", {{"UserID", uid}}).status, 403) << "the token is refused after log-out";
  EXPECT_EQ(phone->Get("UpdateCurrency.php", {{"UserID", uid}, {"XP", "0"}, {"Diamonds", "0"}, {"Operation", "Add"}})
                .status,
            403);
  EXPECT_EQ(tablet->Get("UserDetails.php", {{"UserID", uid}}).status, 200) << "the other device stays logged in";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions"), 1);

  auto stranger = NewClient();
  EXPECT_EQ(stranger->Get("LogOut.php").status, 200) << "without a session there is nothing to end";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions"), 1);
}

TEST_P(AccountLimitsTest, PasswordChecksOfOneAccountHaveACeilingAcrossAddresses) {
  server_.Kill(SIGTERM);
  StartServer({"--account-checks", "3"});
  NewClient("127.0.0.9")->SignUp("Victim");  // logs in from 127.0.0.9: a known address
  int wrong = 0, throttled = 0;
  std::string retryAfter;
  for (int i = 0; i < 12; ++i) {
    // One guess from each address: no address alone comes near its own limits.
    Reply r = NewClient("127.0.1." + std::to_string(i + 1))
                  ->Get("Login.php", {{"Username", "Victim"}, {"Password", "guess" + std::to_string(i)}});
    wrong += r.body == "Username and password are incorrect";
    if (r.status == 429) {
      ++throttled;
      retryAfter = r.retryAfter;
    }
  }
  EXPECT_EQ(wrong, 3) << "password checks of one account from new addresses";
  EXPECT_EQ(throttled, 9);
  EXPECT_EQ(retryAfter, "60");
  EXPECT_EQ(NewClient("127.0.2.1")->Login("Victim", "secret1"), 0) << "a new address waits out the ceiling too";
  EXPECT_GT(NewClient("127.0.0.9")->Login("Victim", "secret1"), 0) << "the player's own address still gets in";
  NewClient("127.0.0.10")->SignUp("Bystander");
  EXPECT_GT(NewClient("127.0.2.2")->Login("Bystander", "secret1"), 0) << "other accounts are not affected";
}

TEST_P(AccountLimitsTest, RegistrationsAreLimitedPerAddressAndInAll) {
  server_.Kill(SIGTERM);
  StartServer({"--registrations-per-hour", "3", "--registrations-per-minute", "5"});
  auto Register = [&](const std::string& address, const std::string& name) {
    return NewClient(address)->Get("Register.php",
                                   {{"Username", name}, {"Password", "secret1"}, {"Email", "r@example.org"}});
  };
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Register("127.0.0.2", "Crowd" + std::to_string(i)).body, "Registered Successfully");
  Reply perAddress = Register("127.0.0.2", "Crowd3");
  EXPECT_EQ(perAddress.status, 429) << "the address's fourth";
  EXPECT_EQ(perAddress.retryAfter, "60");
  EXPECT_EQ(Register("127.0.0.3", "Other0").body, "Registered Successfully");
  EXPECT_EQ(Register("127.0.0.4", "Other1").body, "Registered Successfully");
  EXPECT_EQ(Register("127.0.0.5", "Other2").status, 429) << "the sixth in all";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM users"), 5);
  EXPECT_GT(NewClient("127.0.0.2")->Login("Crowd0", "secret1"), 0) << "logins are not limited with them";
}

TEST_P(AccountLimitsTest, FeedbackHasAnHourlyQuotaAndLongMessagesGoInABody) {
  server_.Kill(SIGTERM);
  StartServer({"--feedback-per-hour", "3"});
  auto c = NewClient();
  const std::string uid = std::to_string(c->SignUp("Talker"));
  // 3,998 bytes of two-byte letters: within the message limit, three times that as a query.
  std::string longMessage;
  for (int i = 0; i < 1999; ++i) longMessage += "\xc3\xa9";
  const Params form = {{"UserID", uid}, {"Mail", "t@example.org"}, {"Message", longMessage}};
  EXPECT_EQ(c->Get("Support.php", form).status, 414) << "too long for the address";
  EXPECT_EQ(c->Post("Support.php", form).body, "Message Sent Successfully");
  EXPECT_EQ(c->Post("Support.php", {{"UserID", uid}, {"Mail", "t@example.org"}, {"Message", longMessage + "xyz"}}).body,
            "Cannot send message. Try again later")
      << "over the message limit in a body too";
  EXPECT_EQ(c->Get("Support.php", {{"UserID", uid}, {"Mail", "t@example.org"}, {"Message", "second"}}).body,
            "Message Sent Successfully");
  EXPECT_EQ(c->Post("Support.php", {{"UserID", uid}, {"Mail", "t@example.org"}, {"Message", "third"}}).body,
            "Message Sent Successfully");
  EXPECT_EQ(c->Get("Support.php", {{"UserID", uid}, {"Mail", "t@example.org"}, {"Message", "fourth"}}).body,
            "Cannot send message. Try again later")
      << "the hour's quota";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM feedback"), 3);
  auto other = NewClient();
  const std::string otherId = std::to_string(other->SignUp("Other"));
  EXPECT_EQ(other->Post("Support.php", {{"UserID", uid}, {"Mail", "o@example.org"}, {"Message", "as someone else"}})
                .status,
            403)
      << "the body's user id is checked against the session like the query's";
  EXPECT_EQ(other->Post("Support.php", {{"UserID", otherId}, {"Mail", "o@example.org"}, {"Message", "mine"}}).body,
            "Message Sent Successfully");
}

TEST_P(AccountLimitsTest, PendingFriendRequestsAreBoundedPerSenderAndPerReceiver) {
  server_.Kill(SIGTERM);
  StartServer({"--max-pending-friend-requests", "2"});
  struct Player {
    std::unique_ptr<WebClient> client;
    std::string id;
  };
  std::vector<Player> p;
  for (const char* name : {"Asker", "Bea", "Cal", "Dee", "Eve", "Fox"}) {
    auto c = NewClient();
    const std::string id = std::to_string(c->SignUp(name));
    p.push_back({std::move(c), id});
  }
  auto Ask = [&](size_t from, const std::string& to) {
    return p[from].client->Get("SendFriendRequest.php", {{"UserID", p[from].id}, {"FriendUsername", to}});
  };
  EXPECT_EQ(Ask(0, "Bea").body, "Friend Request Sent Successfully");
  EXPECT_EQ(Ask(0, "Cal").body, "Friend Request Sent Successfully");
  EXPECT_EQ(Ask(0, "Dee").status, 429) << "the sender's third waiting request";
  EXPECT_EQ(Ask(3, "Bea").body, "Friend Request Sent Successfully");
  EXPECT_EQ(Ask(4, "Bea").status, 429) << "the receiver's third waiting request";
  // Answering one frees a place.
  EXPECT_EQ(p[1].client->Get("AcceptFriendRequest.php", {{"UserID", p[1].id}, {"FriendID", p[0].id}}).body,
            "Added as a Friend");
  EXPECT_EQ(Ask(4, "Bea").body, "Friend Request Sent Successfully");
  EXPECT_EQ(Ask(0, "Dee").body, "Friend Request Sent Successfully");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM friend_requests"), 4);
}

TEST_P(AccountLimitsTest, NamesOfMixedScriptsAreRefused) {
  auto c = NewClient();
  ASSERT_GT(c->SignUp("Victim"), 0);
  struct Case {
    const char* name;
    const char* what;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"V\xd1\x96" "ctim", "a Cyrillic i among Latin letters", false},
      {"\xef\xbc\xb6" "ictim", "a fullwidth V", false},
      {"\xf0\x9d\x90\x95" "ictim", "a mathematical bold V", false},
      {"Vi\xe2\x84\xaa" "tim", "the Kelvin sign for a K", false},
      {"\xce\x91lpha", "a Greek capital alpha before Latin", false},
      {"\xd0\x92\xd0\xb8\xd0\xba\xd1\x82\xd0\xbe\xd1\x80", "Cyrillic alone", true},
      {"\xce\x92\xce\xaf\xce\xba\xcf\x84\xcf\x89\xcf\x81 7", "Greek with a digit", true},
      {"\xe5\xb1\xb1\xe7\x94\xb0\xe3\x81\x9f\xe3\x82\x8d\xe3\x82\xa6", "Han, Hiragana and Katakana", true},
      {"\xea\xb9\x80\xec\xb2\xa0\xec\x88\x98", "Hangul", true},
      {"Jos\xc3\xa9-Luis_2", "Latin with accents and punctuation", true},
  };
  for (const auto& tc : cases) {
    Reply r = c->Get("Register.php", {{"Username", tc.name}, {"Password", "secret1"}, {"Email", "m@example.org"}});
    EXPECT_EQ(r.body, tc.accepted ? "Registered Successfully" : "Please provide Email, Username and Password")
        << tc.what;
    EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {{"Username", tc.name}}).body,
              tc.accepted ? "Username Already Exists" : "Please provide Username")
        << tc.what;
  }
}

ZV_WEB_BACKENDS(AccountLimitsTest);

}  // namespace
}  // namespace zv::test
