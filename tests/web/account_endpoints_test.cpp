// Registration, login, profile, recovery, username change, feedback, clock, version.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "web/core/game_store.h"
#include "web/web_fixture.h"

namespace zv::test {
namespace {

using nlohmann::ordered_json;

// Adds nothing to WebTest; it gives these tests a suite name of their own, which the macro at the
// end of the file takes.
class AccountTest : public WebTest {};

// ordered_json keeps the order of the document, so the result shows the order in which the server
// wrote the keys. Plain json would sort them and hide a change of order.
std::vector<std::string> Keys(const ordered_json& obj) {
  std::vector<std::string> out;
  for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
  return out;
}

// The cases run against one server, and their order matters. Kitty is registered by the seventh;
// had an earlier refused request created the account, that case would fail. The two after it rely
// on the name being taken.
TEST_P(AccountTest, RegistrationRepliesInOrder) {
  auto c = NewClient();
  struct Case {
    Params params;
    std::string reply;
  };
  // The refusals cover a missing field, an empty Email, a control character in the name, a name of
  // 33 characters and an unknown ReferCode. An empty ReferCode counts as none given. The last two
  // cases use a new password and address, so only the name can collide, and kITTY shows that
  // letter case is ignored.
  const std::vector<Case> cases = {
      {{{"Password", "secret1"}, {"Email", "k@example.org"}, {"ReferCode", ""}},
       "Please provide Email, Username and Password"},
      {{{"Username", "Kitty"}, {"Email", "k@example.org"}}, "Please provide Email, Username and Password"},
      {{{"Username", "Kitty"}, {"Password", "secret1"}, {"Email", ""}}, "Please provide Email, Username and Password"},
      {{{"Username", "Kit\nty"}, {"Password", "secret1"}, {"Email", "k@example.org"}},
       "Please provide Email, Username and Password"},
      {{{"Username", std::string(33, 'k')}, {"Password", "secret1"}, {"Email", "k@example.org"}},
       "Please provide Email, Username and Password"},
      {{{"Username", "Kitty"}, {"Password", "secret1"}, {"Email", "k@example.org"}, {"ReferCode", "NOPE1234"}},
       "Invalid Refercode"},
      {{{"Username", "Kitty"}, {"Password", "secret1"}, {"Email", "k@example.org"}, {"ReferCode", ""}},
       "Registered Successfully"},
      {{{"Username", "Kitty"}, {"Password", "other12"}, {"Email", "x@example.org"}}, "Username already exists"},
      {{{"Username", "kITTY"}, {"Password", "other12"}, {"Email", "x@example.org"}}, "Username already exists"},
  };
  for (const auto& tc : cases) {
    Reply r = c->Get("Register.php", tc.params);
    // Refusals are answered with status 200 as well, so the body alone tells them apart from
    // success.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, tc.reply) << "params[0]=" << (tc.params.empty() ? "" : tc.params[0].second);
  }
}

// & and = separate the parameters of a query, so this name survives only if the client escapes it
// and the server splits before decoding.
TEST_P(AccountTest, UsernameWithAmpersandArrivesAsOneValue) {
  auto c = NewClient();
  std::int64_t id = c->SignUp("tom&jerry=1", "secret1", "t@example.org");
  ASSERT_GT(id, 0);
  Reply details = c->Get("UserDetails.php", {{"UserID", std::to_string(id)}});
  auto profile = ordered_json::parse(details.body);
  EXPECT_EQ(profile[0]["Username"], "tom&jerry=1");
  EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {{"Username", "tom&jerry=1"}}).body, "Username Already Exists");
  // Had the name been cut at the &, the stored account would be "tom" and this reply would say it
  // is taken.
  EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {{"Username", "tom"}}).body, "Username Available");
  EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {}).body, "Please provide Username");
}

TEST_P(AccountTest, LoginIssuesSessionCookie) {
  auto c = NewClient();
  c->Get("Register.php", {{"Username", "Bonnie"}, {"Password", "secret1"}, {"Email", "b@example.org"}});
  EXPECT_EQ(c->Get("Login.php", {{"Username", "Bonnie"}}).body, "Please provide Username and Password");
  EXPECT_EQ(c->Get("Login.php", {{"Password", "secret1"}}).body, "Please provide Username and Password");
  Reply wrong = c->Get("Login.php", {{"Username", "Bonnie"}, {"Password", "secret2"}});
  // An unknown user further down gets this same text, so the reply doesn't reveal whether an
  // account exists.
  EXPECT_EQ(wrong.body, "Username and password are incorrect");
  EXPECT_TRUE(wrong.setCookie.empty());
  EXPECT_EQ(c->Get("Login.php", {{"Username", "Nobody"}, {"Password", "secret1"}}).body,
            "Username and password are incorrect");

  Reply ok = c->Get("Login.php", {{"Username", "Bonnie"}, {"Password", "secret1"}});
  // On success the whole body is the user's id as a plain decimal number, with no leading zero and
  // nothing around it.
  EXPECT_TRUE(std::regex_match(ok.body, std::regex("[1-9][0-9]*"))) << ok.body;
  // The session token is 64 lowercase hex digits, and the pattern requires the cookie's attributes
  // to follow it directly.
  EXPECT_TRUE(std::regex_search(ok.setCookie, std::regex("^ZvSession=[0-9a-f]{64};"))) << ok.setCookie;
  EXPECT_NE(ok.setCookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(ok.setCookie.find("SameSite=Strict"), std::string::npos);
  EXPECT_EQ(ok.setCookie.find("Secure"), std::string::npos) << "plain HTTP must not mark the cookie Secure";
}

// Registration alone must leave a complete account: a profile with zero XP, a refer code, and one
// character with its starting perks.
TEST_P(AccountTest, NewAccountCanPlayAtOnce) {
  auto c = NewClient();
  std::int64_t id = c->SignUp("Mylo");
  Reply details = c->Get("UserDetails.php", {{"UserID", std::to_string(id)}});
  auto profile = ordered_json::parse(details.body);
  ASSERT_EQ(profile.size(), 1u);
  // Compares names and order together, so adding, dropping or moving a profile key fails here.
  EXPECT_EQ(Keys(profile[0]), (std::vector<std::string>{"Username", "ReferCode", "Email", "XP", "Diamonds",
                                                         "MatchPlayed", "Wins", "Goals", "MVP", "FirstGoal",
                                                         "FastestGoal", "Hattrick", "WinningGoal", "OvertimeGoal"}));
  // SignUp was given only a name; the fixture's default address is built from it.
  EXPECT_EQ(profile[0]["Email"], "Mylo@example.org");
  EXPECT_EQ(profile[0]["XP"], 0);
  // Eight characters from the capitals and the digits 2 to 9, so 0 and 1 never occur.
  EXPECT_TRUE(std::regex_match(profile[0]["ReferCode"].get<std::string>(), std::regex("[A-Z2-9]{8}")));

  Reply chars = c->Get("CharacterDetails.php", {{"UserID", std::to_string(id)}});
  auto list = ordered_json::parse(chars.body);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(Keys(list[0]), (std::vector<std::string>{"CharacterID", "Zorvane", "Perks", "SelectedPerk"}));
  EXPECT_GT(list[0]["CharacterID"].get<std::int64_t>(), 0);
  EXPECT_EQ(list[0]["Zorvane"], "0-1");
  // The same text that StarterPerks(0) gives: perks 6 and 13, both at level 1. SelectedPerk below
  // puts 6 in the first of four slots and -1 in the other three.
  EXPECT_EQ(list[0]["Perks"], "6-1,13-1");
  EXPECT_EQ(list[0]["SelectedPerk"], "6,-1,-1,-1");

  EXPECT_EQ(c->Get("UserDetails.php", {}).body, "Please provide UserID");
  // The id must be a number from end to end; reading the leading 12 and ignoring the rest would
  // address another user.
  EXPECT_EQ(c->Get("UserDetails.php", {{"UserID", "12abc"}}).body, "Please provide UserID");
  EXPECT_EQ(c->Get("CharacterDetails.php", {{"UserID", "x"}}).status, 400);
}

TEST_P(AccountTest, ReferCodesAndReferrals) {
  auto host = NewClient();
  std::int64_t hostId = host->SignUp("Teddy");
  std::string code =
      ordered_json::parse(host->Get("UserDetails.php", {{"UserID", std::to_string(hostId)}}).body)[0]["ReferCode"];
  EXPECT_EQ(host->Get("ValidateReferCode.php", {}).body, "Please provide ReferCode");
  EXPECT_EQ(host->Get("ValidateReferCode.php", {{"ReferCode", "ZZZZZZZZ"}}).body, "Invalid ReferCode");
  EXPECT_EQ(host->Get("ValidateReferCode.php", {{"ReferCode", code}}).body, "Valid ReferCode");
  EXPECT_EQ(host->Get("MyReferrals.php", {}).body, "Please provide ReferCode");
  EXPECT_EQ(host->Get("MyReferrals.php", {{"ReferCode", code}}).body, "No Referrals Yet");

  auto guest = NewClient();
  for (const char* name : {"Guest1", "Guest2"}) {
    EXPECT_EQ(guest->Get("Register.php",
                         {{"Username", name}, {"Password", "secret1"}, {"Email", "g@example.org"}, {"ReferCode", code}})
                  .body,
              "Registered Successfully");
  }
  EXPECT_EQ(host->Get("MyReferrals.php", {{"ReferCode", code}}).body, "No Referrals Yet") << "neither has played";
  const char* lost = R"("wins":0,"goals":0,"mvp":0,"firstGoal":0,"fastestGoal":0,"hattrick":0,"winningGoal":0,)"
                     R"("overtimeGoal":0,"doubleXP":0)";
  RecordOwnMatch("Guest1", lost, "m1");
  RecordOwnMatch("Guest2", lost, "m2");
  EXPECT_EQ(host->Get("MyReferrals.php", {{"ReferCode", code}}).body,
            R"([{"Username":"Guest1"},{"Username":"Guest2"}])");
}

// This server was started without mail options. The request must be refused before it stores a
// temporary password or queues a mail, because the player could never receive either.
TEST_P(AccountTest, RecoveryWithoutMailIsRefusedAndChangesNothing) {
  auto c = NewClient();
  std::int64_t id = c->SignUp("Jack", "oldpass1", "jack@example.org");
  ASSERT_GT(id, 0);
  EXPECT_EQ(c->Get("ForgotPassword.php", {{"Email", "jack@example.org"}}).body,
            "Cannot recover password. Please try again later")
      << "nothing could send the mail";
  // Reads the tables directly, as the reply alone can't show that nothing was written.
  db().Read([&](zv::web::SqlSession& s) {
    EXPECT_EQ(s.QueryOne("SELECT COUNT(*) FROM outbox")->Int(0), 0);
    EXPECT_EQ(s.QueryOne("SELECT temp_password_hash FROM users WHERE id = $1", {id})->Text(0), "");
  });
  EXPECT_EQ(c->Get("UserDetails.php", {{"UserID", std::to_string(id)}}).status, 200) << "the session lives";
  EXPECT_EQ(c->Login("Jack", "oldpass1"), id);
}

// A mail server that never answers: the mail waits in the outbox, which the test reads.
class RecoveryTest : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    // A skip in the base SetUp returns only from that function, so this one has to stop by itself
    // before it touches a server.
    if (IsSkipped()) return;
    // Mail settings are command-line options, so the server started by the base class is replaced
    // by one that has them.
    server_.Kill(SIGTERM);
    StartServer({"--smtp-host", "127.0.0.1", "--smtp-port", "1", "--smtp-from", "noreply@zorvanes.test"});
  }
  // The temporary password in the newest queued mail to `to`.
  std::string QueuedPassword(const std::string& to) {
    std::string body;
    db().Read([&](zv::web::SqlSession& s) {
      // Newest first, so a second mail to the same address would win. The address must match
      // letter for letter what the request typed.
      if (auto r = s.QueryOne("SELECT body FROM outbox WHERE to_address = $1 ORDER BY id DESC", {to})) body = r->Text(0);
    });
    std::smatch m;
    // Returns an empty string when there is no mail or no password in it. Check for that before
    // logging in, or the test would go on with an empty password.
    if (!std::regex_search(body, m, std::regex("password is: ([A-Za-z0-9]{10})"))) return {};
    return m[1];
  }
  // Expects a query that yields one row with an integer first, as COUNT(*) does even on an empty
  // table, because the row is used without a check.
  std::int64_t Count(const std::string& sql) {
    std::int64_t n = 0;
    db().Read([&](zv::web::SqlSession& s) { n = s.QueryOne(sql)->Int(0); });
    return n;
  }
};

TEST_P(RecoveryTest, TemporaryPasswordWorksOnceBesideTheOldOne) {
  auto c = NewClient();
  std::int64_t id = c->SignUp("Jack", "oldpass1", "jack@example.org");
  ASSERT_GT(id, 0);
  EXPECT_EQ(c->Get("ForgotPassword.php", {{"Email", "nobody@example.org"}}).body,
            "This mail is not registered with this game");
  EXPECT_EQ(c->Get("ForgotPassword.php", {{"Email", "Jack@Example.org"}}).body,
            "Password has been sent to your registered email");
  EXPECT_TRUE(QueuedPassword("Jack@Example.org").empty()) << "mail goes to the stored address, not as typed";
  const std::string temporary = QueuedPassword("jack@example.org");
  ASSERT_FALSE(temporary.empty());
  db().Read([&](zv::web::SqlSession& s) {
    auto row = s.QueryOne("SELECT password_hash, temp_password_hash FROM users WHERE id = $1", {id});
    EXPECT_EQ(row->Text(1).rfind("$argon2id$", 0), 0u) << "stored as an Argon2id hash";
    EXPECT_EQ(row->Text(0).find(temporary) + row->Text(1).find(temporary), 2 * std::string::npos);
  });

  // A request alone changes nothing for the player: the session and the old password live.
  EXPECT_EQ(c->Get("UserDetails.php", {{"UserID", std::to_string(id)}}).status, 200);
  auto phone = NewClient();
  EXPECT_EQ(phone->Login("Jack", "oldpass1"), id);
  EXPECT_EQ(c->Get("ForgotPassword.php", {{"Email", "jack@example.org"}}).body,
            "Cannot recover password. Please try again later")
      << "one mail per address in a while";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM outbox"), 1);

  // Used once, it becomes the password; the sessions made before it end.
  auto tablet = NewClient();
  EXPECT_EQ(tablet->Login("Jack", temporary), id);
  EXPECT_EQ(phone->Get("UserDetails.php", {{"UserID", std::to_string(id)}}).status, 403);
  EXPECT_EQ(tablet->Get("UserDetails.php", {{"UserID", std::to_string(id)}}).status, 200);
  EXPECT_EQ(NewClient()->Login("Jack", "oldpass1"), 0) << "replaced by the temporary password";
  EXPECT_EQ(NewClient()->Login("Jack", temporary), id);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM users WHERE temp_password_hash <> ''"), 0) << "one use only";
}

TEST_P(RecoveryTest, ExpiredTemporaryPasswordIsRefused) {
  auto c = NewClient();
  std::int64_t id = c->SignUp("Kim", "oldpass1", "kim@example.org");
  ASSERT_EQ(c->Get("ForgotPassword.php", {{"Email", "kim@example.org"}}).body,
            "Password has been sent to your registered email");
  const std::string temporary = QueuedPassword("kim@example.org");
  // Moves the expiry far into the past instead of waiting for it. It has to follow the request,
  // which sets the expiry.
  db().Write([&](zv::web::SqlSession& s) {
    s.Query("UPDATE users SET temp_password_expires_at = 1 WHERE id = $1", {id});
  });
  EXPECT_EQ(c->Login("Kim", temporary), 0);
  // The refused attempt must not have replaced or locked the old password.
  EXPECT_EQ(c->Login("Kim", "oldpass1"), id);
}

// Several accounts may share an address. One request must then do the slow password hash once and
// send one mail that names them all, so the cost doesn't grow with the number of accounts.
TEST_P(RecoveryTest, SharedAddressCostsOneMailAndOneHash) {
  constexpr int kAccounts = 12;
  for (int i = 0; i < kAccounts; ++i) {
    ASSERT_EQ(NewClient()->Get("Register.php", {{"Username", "Twin" + std::to_string(i)}, {"Password", "oldpass1"},
                                                {"Email", "twins@example.org"}})
                  .body,
              "Registered Successfully");
  }
  ASSERT_EQ(NewClient()->Get("ForgotPassword.php", {{"Email", "twins@example.org"}}).body,
            "Password has been sent to your registered email");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM outbox"), 1);
  // Argon2id hashes are salted, so hashing per account would give twelve different values even for
  // one password. A single distinct value means the result was shared.
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT temp_password_hash) FROM users"), 1) << "hashed once";
  const std::string temporary = QueuedPassword("twins@example.org");
  std::string body;
  db().Read([&](zv::web::SqlSession& s) { body = s.QueryOne("SELECT body FROM outbox")->Text(0); });
  for (int i = 0; i < kAccounts; ++i) EXPECT_NE(body.find("Twin" + std::to_string(i)), std::string::npos);
  // Any of the accounts can use the shared password. Twin3 doing so leaves Twin4 on its old one,
  // so promotion is per account.
  EXPECT_GT(NewClient()->Login("Twin3", temporary), 0);
  EXPECT_GT(NewClient()->Login("Twin4", "oldpass1"), 0);
}

TEST_P(RecoveryTest, RequestsPerClientAddressAreLimited) {
  // Twelve different mail addresses keep the limit per mail address out of play, so only the limit
  // per client can refuse.
  for (int i = 0; i < 12; ++i) NewClient()->SignUp("P" + std::to_string(i), "oldpass1", "p" + std::to_string(i) + "@e.org");
  auto c = NewClient("127.0.0.8");
  int queued = 0;
  for (int i = 0; i < 12; ++i) {
    // The comparison adds 1 for each accepted request: p0 to p9 pass, while p10 and p11 are
    // refused, which gives 10.
    queued += c->Get("ForgotPassword.php", {{"Email", "p" + std::to_string(i) + "@e.org"}}).body ==
              "Password has been sent to your registered email";
  }
  EXPECT_EQ(queued, 10) << "the hourly budget of one client address";
  // Another client address has its own budget, and p11 is still free to receive a mail because its
  // refused request didn't count against it.
  EXPECT_EQ(NewClient("127.0.0.9")->Get("ForgotPassword.php", {{"Email", "p11@e.org"}}).body,
            "Password has been sent to your registered email");
}

// TEST_P bodies run only once their suite is instantiated with parameters, so each suite in this
// file needs such a line.
ZV_WEB_BACKENDS(RecoveryTest);

TEST_P(AccountTest, UsernameChangeCostsFifteenDiamonds) {
  auto c = NewClient();
  std::int64_t id = c->SignUp("Simba");
  NewClient()->SignUp("Daisy");
  const std::string uid = std::to_string(id);
  EXPECT_EQ(c->Get("ChangeUsername.php", {{"Username", "Leo"}}).body, "Please provide Username and UserID");
  EXPECT_EQ(c->Get("ChangeUsername.php", {{"UserID", uid}}).body, "Please provide Username and UserID");
  Fund(uid, 0, 14);
  EXPECT_EQ(c->Get("ChangeUsername.php", {{"Username", "Leo"}, {"UserID", uid}}).body,
            "You dont have enough diamonds");
  Fund(uid, 0, 1);
  EXPECT_EQ(c->Get("ChangeUsername.php", {{"Username", "daisy"}, {"UserID", uid}}).body, "Username Already Exists");
  Reply ok = c->Get("ChangeUsername.php", {{"Username", "Leo"}, {"UserID", uid}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_NE(ok.body, "You dont have enough diamonds");
  auto profile = ordered_json::parse(c->Get("UserDetails.php", {{"UserID", uid}}).body);
  EXPECT_EQ(profile[0]["Username"], "Leo");
  EXPECT_EQ(profile[0]["Diamonds"], 0);
  EXPECT_EQ(c->Login("Leo", "secret1"), id);
  EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {{"Username", "Simba"}}).body, "Username Available");
}

TEST_P(AccountTest, FeedbackIsStored) {
  auto c = NewClient();
  std::int64_t id = c->SignUp("Ogre");
  const std::string uid = std::to_string(id);
  EXPECT_EQ(c->Get("Support.php", {{"UserID", uid}, {"Mail", "o@example.org"}}).body,
            "Please provide UserID, Mail and Message");
  // A message of 4001 characters is turned down with a different text from the one for a missing
  // field.
  EXPECT_EQ(c->Get("Support.php", {{"UserID", uid}, {"Mail", "o@example.org"}, {"Message", std::string(4001, 'x')}})
                .body,
            "Cannot send message. Try again later");
  Reply ok = c->Get("Support.php", {{"UserID", uid}, {"Mail", "o@example.org"}, {"Message", "Great game & fun"}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body.rfind("Please provide", 0), std::string::npos);
  db().Read([&](zv::web::SqlSession& s) {
    auto rows = s.Query("SELECT user_id, mail, message FROM feedback");
    // One row after three requests: neither refused message was stored.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Int(0), id);
    EXPECT_EQ(rows[0].Text(2), "Great game & fun");
  });
}

TEST_P(AccountTest, VersionPerPlatformAndClock) {
  auto c = NewClient();
  EXPECT_EQ(c->Get("CurrentVersion.php", {{"Platform", "Android"}}).body, "4.0");
  EXPECT_EQ(c->Get("CurrentVersion.php", {{"Platform", "iOS"}}).body, "4.0");
  EXPECT_EQ(c->Get("CurrentVersion.php", {{"Platform", "Windows"}}).status, 400);
  EXPECT_EQ(c->Get("CurrentVersion.php", {}).status, 400);
  // The versions are start-up options, so the defaults are checked first and the server is then
  // restarted with a different value per platform. That also shows the two aren't mixed up.
  server_.Kill(SIGTERM);
  StartServer({"--version-android", "4.1", "--version-ios", "3.9"});
  c = NewClient();
  EXPECT_EQ(c->Get("CurrentVersion.php", {{"Platform", "Android"}}).body, "4.1");
  EXPECT_EQ(c->Get("CurrentVersion.php", {{"Platform", "iOS"}}).body, "3.9");

  Reply clock = c->Get("CurrentTime.php");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(clock.body, m, std::regex(R"((\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2}))")))
      << clock.body;
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so a month sent as 03 becomes 2.
  tm.tm_year = std::stoi(m[1]) - 1900;
  tm.tm_mon = std::stoi(m[2]) - 1;
  tm.tm_mday = std::stoi(m[3]);
  tm.tm_hour = std::stoi(m[4]);
  tm.tm_min = std::stoi(m[5]);
  tm.tm_sec = std::stoi(m[6]);
  // timegm reads the fields as UTC, whereas mktime would apply the machine's time zone. The five
  // seconds allow for the time between the reply and this line.
  EXPECT_NEAR(static_cast<double>(timegm(&tm)), static_cast<double>(std::time(nullptr)), 5.0) << "UTC now";
}

ZV_WEB_BACKENDS(AccountTest);

}  // namespace
}  // namespace zv::test
