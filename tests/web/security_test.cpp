// Sessions, access rights, throttling, logs, TLS, bounded requests.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "web/web_fixture.h"

namespace zv::test {
namespace {

class SecurityTest : public WebTest {};

TEST_P(SecurityTest, AnotherUsersDataIsRefused) {
  auto alice = NewClient();
  auto bob = NewClient();
  auto anonymous = NewClient();
  const std::string a = std::to_string(alice->SignUp("Alice"));
  bob->SignUp("Bob");
  const std::string cid = "1";  // Alice's starter character: the first record
  struct Case {
    std::string file;
    Params params;
  };
  const std::vector<Case> cases = {
      {"UserDetails.php", {{"UserID", a}}},
      {"CharacterDetails.php", {{"UserID", a}}},
      {"UpdateCharacters.php", {{"CharacterID", cid}, {"Zorvane", "0-30"}, {"Perks", "6-3"}, {"SelectedPerk", "6"}}},
      {"UnlockCharacter.php", {{"UserID", a}, {"Zorvane", "1-1"}, {"Perks", "15-1,4-1"}, {"SelectedPerk", "15"}, {"Diamonds", "0"}}},
      {"Support.php", {{"UserID", a}, {"Mail", "x@example.org"}, {"Message", "hi"}}},
      {"MyRank.php", {{"UserID", a}, {"OrderBy", "Wins"}}},
      {"SendFriendRequest.php", {{"UserID", a}, {"FriendUsername", "Bob"}}},
      {"SearchFriends.php", {{"UserID", a}, {"SearchString", "b"}}},
      {"AcceptFriendRequest.php", {{"UserID", a}, {"FriendID", "2"}}},
      {"RejectFriendRequest.php", {{"UserID", a}, {"FriendID", "2"}}},
      {"GetFriends.php", {{"UserID", a}}},
      {"GetPendingRequest.php", {{"UserID", a}}},
      {"ChangeUsername.php", {{"Username", "Mallory"}, {"UserID", a}}},
      {"UpdateScore.php", {{"UserID", a}, {"Wins", "1"}, {"Goals", "1"}, {"MVP", "1"}, {"XP", "1"}, {"Diamonds", "1"},
                           {"FirstGoal", "0"}, {"FastestGoal", "0"}, {"Hattrick", "0"}, {"WinningGoal", "0"},
                           {"OvertimeGoal", "0"}}},
      {"UpdateCurrency.php", {{"UserID", a}, {"XP", "0"}, {"Diamonds", "100"}, {"Operation", "Add"}}},
  };
  for (const auto& tc : cases) {
    EXPECT_EQ(bob->Get(tc.file, tc.params).status, 403) << tc.file << " with another user's session";
    EXPECT_EQ(anonymous->Get(tc.file, tc.params).status, 403) << tc.file << " without a session";
  }
  anonymous->cookie = "ZvSession=" + std::string(64, '0');
  EXPECT_EQ(anonymous->Get("UserDetails.php", {{"UserID", a}}).status, 403) << "a made-up token";
  // Nothing of Alice's changed.
  auto details = alice->Get("UserDetails.php", {{"UserID", a}});
  EXPECT_NE(details.body.find(R"("Username":"Alice")"), std::string::npos);
  EXPECT_NE(details.body.find(R"("Diamonds":0)"), std::string::npos);
  EXPECT_NE(details.body.find(R"("MatchPlayed":0)"), std::string::npos);
  EXPECT_NE(alice->Get("CharacterDetails.php", {{"UserID", a}}).body.find(R"("Zorvane":"0-1")"), std::string::npos);
  EXPECT_EQ(alice->Get("GetPendingRequest.php", {{"UserID", a}}).body, "No Pending Request Available");
}

// Sessions are checked in the database on every request, so a session that ends on one
// server is refused at once by every other server on the same database.
TEST_P(SecurityTest, EndedSessionIsRefusedAtOnceByEveryServer) {
  ServerProcess second;
  ASSERT_TRUE(second.Start({"--db", dbUrl_, "--pwhash-cost", "min", "--log-level", "debug"},
                           tmp_.path() + "/second.log"))
      << ReadFile(tmp_.path() + "/second.log");
  auto alice = NewClient();
  auto bob = NewClient();
  const std::string a = std::to_string(alice->SignUp("Alice", "secret1", "alice@example.org"));
  const std::string b = std::to_string(bob->SignUp("Bob"));
  WebClient aliceThere(second.url()), bobThere(second.url());
  aliceThere.cookie = alice->cookie;
  bobThere.cookie = bob->cookie;

  // The reads that check the session in the same statement, and one write.
  auto reads = [](const std::string& id) {
    return std::vector<std::pair<std::string, Params>>{
        {"UserDetails.php", {{"UserID", id}}},
        {"CharacterDetails.php", {{"UserID", id}}},
        {"GetFriends.php", {{"UserID", id}}},
        {"GetPendingRequest.php", {{"UserID", id}}},
        {"SearchFriends.php", {{"UserID", id}, {"SearchString", "o"}}},
        {"MyRank.php", {{"UserID", id}, {"OrderBy", "Goals"}}},
        {"UpdateCurrency.php", {{"UserID", id}, {"XP", "0"}, {"Diamonds", "1"}, {"Operation", "Add"}}},
    };
  };
  auto expectAll = [&](WebClient& c, const std::string& id, int status, const std::string& when) {
    for (const auto& [file, params] : reads(id)) EXPECT_EQ(c.Get(file, params).status, status) << file << " " << when;
  };
  expectAll(aliceThere, a, 200, "with a live session made on the other server");

  // Recovery on the first server ends Alice's sessions everywhere.
  ASSERT_EQ(alice->Get("ForgotPassword.php", {{"Email", "alice@example.org"}}).body,
            "Password has been sent to your registered email");
  expectAll(aliceThere, a, 403, "after password recovery on the other server");
  expectAll(*alice, a, 403, "after password recovery");
  expectAll(bobThere, b, 200, "for another player");

  // Expiry: the moment a session's time is up it is refused, with no cleanup needed.
  db().Write([&](zv::web::SqlSession& s) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    s.Query("UPDATE sessions SET expires_at = $2 WHERE user_id = $1", {std::stoll(b), now});
  });
  expectAll(bobThere, b, 403, "after the session expired");
  expectAll(*bob, b, 403, "after the session expired");
  second.Kill(SIGTERM);
}

TEST_P(SecurityTest, FailedLoginsPauseTheAccount) {
  auto c = NewClient();
  std::int64_t id = c->SignUp("Teddy");
  auto other = NewClient();
  other->SignUp("Other");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c->Get("Login.php", {{"Username", "Teddy"}, {"Password", "guess" + std::to_string(i)}}).body,
              "Username and password are incorrect");
  }
  Reply locked = c->Get("Login.php", {{"Username", "Teddy"}, {"Password", "secret1"}});
  EXPECT_EQ(locked.status, 429) << "the right password waits too, or guessing would go on";
  EXPECT_TRUE(locked.setCookie.empty());
  EXPECT_EQ(other->Login("Other", "secret1") > 0, true) << "other accounts are not affected";
  // Once the pause is over, the right password works again.
  db().Write([&](zv::web::SqlSession& s) { s.Query("UPDATE users SET locked_until = 0 WHERE id = $1", {id}); });
  EXPECT_EQ(c->Login("Teddy", "secret1"), id);
}

TEST_P(SecurityTest, NoSecretInLogsOrStorage) {
  auto c = NewClient();
  const std::string password = "Pw9secretX";
  std::int64_t id = c->SignUp("Daisy", password);
  ASSERT_GT(id, 0);
  c->Get("UserDetails.php", {{"UserID", std::to_string(id)}});
  c->Get("Login.php", {{"Username", "Daisy"}, {"Password", "WrongPw123"}});
  const std::string token = c->cookie.substr(c->cookie.find('=') + 1);
  ASSERT_EQ(token.size(), 64u);
  server_.Kill(SIGTERM);  // flushes the log
  const std::string log = serverLog();
  EXPECT_NE(log.find("UserDetails.php"), std::string::npos) << "the access log is on";
  for (const std::string& secret : {password, std::string("WrongPw123"), token}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "log holds " << secret;
  }
  db().Read([&](zv::web::SqlSession& s) {
    auto row = s.QueryOne("SELECT password_hash FROM users WHERE id = $1", {id});
    EXPECT_EQ(row->Text(0).rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(row->Text(0).find(password), std::string::npos);
    for (const auto& r : s.Query("SELECT token_hash FROM sessions")) EXPECT_NE(r.Text(0), token);
  });
}

TEST_P(SecurityTest, BadRequestsAreRefusedWithoutHarm) {
  auto c = NewClient();
  c->SignUp("Bubba");
  EXPECT_EQ(c->Get("Nothing.php").status, 404);
  EXPECT_EQ(c->GetPath("/Zorvanes/WebServices/../etc/passwd").status, 404);
  EXPECT_EQ(c->GetPath("/healthz").body, "ok");
  Reply huge = c->Get("CheckUsernameAvailability.php", {{"Username", std::string(20000, 'a')}});
  EXPECT_TRUE(huge.status == 414 || huge.status == 400) << huge.status;
  // Quotes are plain text; bytes that are not UTF-8 do not parse as text.
  EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {{"Username", "O'Neil\";--"}}).body, "Username Available");
  EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {{"Username", "\xff\xfe"}}).body, "Please provide Username");
  EXPECT_EQ(c->Get("Register.php", {{"Username", "bad\xc3"}, {"Password", "secret1"}, {"Email", "b@example.org"}}).body,
            "Please provide Email, Username and Password");
  EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {{"Username", "Zoë"}}).body, "Username Available");
  EXPECT_EQ(c->Get("SearchFriends.php", {{"SearchString", "' OR 1=1 --"}, {"UserID", "1"}}).body,
            "No such user exists");
  EXPECT_EQ(c->GetPath("/healthz").status, 200) << "still serving";
}

TEST_P(SecurityTest, HttpsMarksTheCookieSecure) {
  const std::string cert = tmp_.path() + "/cert.pem", key = tmp_.path() + "/key.pem";
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                          " -out " + cert + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl is not available to make a test certificate";
  server_.Kill(SIGTERM);
  StartServer({"--tls-cert", cert, "--tls-key", key});
  ASSERT_EQ(server_.url().rfind("https://", 0), 0u) << server_.url();
  auto c = NewClient();
  EXPECT_EQ(c->Get("Register.php", {{"Username", "Secure"}, {"Password", "secret1"}, {"Email", "s@example.org"}}).body,
            "Registered Successfully");
  Reply login = c->Get("Login.php", {{"Username", "Secure"}, {"Password", "secret1"}});
  EXPECT_NE(login.setCookie.find("; Secure"), std::string::npos) << login.setCookie;
  EXPECT_NE(login.setCookie.find("HttpOnly"), std::string::npos);
  EXPECT_EQ(c->Get("UserDetails.php", {{"UserID", login.body}}).status, 200);
}

ZV_WEB_BACKENDS(SecurityTest);

}  // namespace
}  // namespace zv::test
