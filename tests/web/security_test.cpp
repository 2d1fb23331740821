// Sessions, access rights, throttling, logs, TLS, bounded requests.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "web/web_fixture.h"

namespace zv::test {
namespace {

class SecurityTest : public WebTest {};

// Sends the requests in the table with Alice's id, once under Bob's valid session and once with no
// session, and expects 403 both times. Alice's data is then read back, because a 403 alone would
// not show that the write was left undone.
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
  // Parameters beyond the id are filled in too, since a complaint about an absent field would say
  // nothing about access rights.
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
  // The made-up value has the 64 characters of a real token, so its length gives no reason to
  // refuse it.
  anonymous->cookie = "ZvSession=" + std::string(64, '0');
  EXPECT_EQ(anonymous->Get("UserDetails.php", {{"UserID", a}}).status, 403) << "a made-up token";
  // Nothing of Alice's changed.
  auto details = alice->Get("UserDetails.php", {{"UserID", a}});
  // These values would show a write that got through: ChangeUsername asked for Mallory,
  // UpdateCurrency for 100 more diamonds and UpdateCharacters for 0-30.
  EXPECT_NE(details.body.find(R"("Username":"Alice")"), std::string::npos);
  EXPECT_NE(details.body.find(R"("Diamonds":0)"), std::string::npos);
  EXPECT_NE(details.body.find(R"("MatchPlayed":0)"), std::string::npos);
  EXPECT_NE(alice->Get("CharacterDetails.php", {{"UserID", a}}).body.find(R"("Zorvane":"0-1")"), std::string::npos);
  EXPECT_EQ(alice->Get("GetPendingRequest.php", {{"UserID", a}}).body, "No Pending Request Available");
}

// Sessions are checked in the database on every request, so a session that ends on one
// server is refused at once by every other server on the same database.
TEST_P(SecurityTest, EndedSessionIsRefusedAtOnceByEveryServer) {
  // Both servers use dbUrl_ and share no other state set up here. The second one logs to its own
  // file, which is printed if it fails to start.
  ServerProcess second;
  ASSERT_TRUE(second.Start({"--db", dbUrl_, "--pwhash-cost", "min", "--log-level", "debug"},
                           tmp_.path() + "/second.log"))
      << ReadFile(tmp_.path() + "/second.log");
  auto alice = NewClient();
  auto bob = NewClient();
  const std::string a = std::to_string(alice->SignUp("Alice", "secret1", "alice@example.org"));
  const std::string b = std::to_string(bob->SignUp("Bob"));
  WebClient aliceThere(second.url()), bobThere(second.url());
  // The cookies are copied instead of logging in again, so the second server can know these
  // sessions only through the database.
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
  // Compares statuses only, so the diamond added by each accepted UpdateCurrency call does not
  // upset a later round.
  auto expectAll = [&](WebClient& c, const std::string& id, int status, const std::string& when) {
    for (const auto& [file, params] : reads(id)) EXPECT_EQ(c.Get(file, params).status, status) << file << " " << when;
  };
  expectAll(aliceThere, a, 200, "with a live session made on the other server");

  // Alice's sessions end (as a temporary password's first use ends them): refused everywhere.
  db().Write([&](zv::web::SqlSession& s) { s.Query("DELETE FROM sessions WHERE user_id = $1", {std::stoll(a)}); });
  expectAll(aliceThere, a, 403, "after the sessions ended, on the other server");
  expectAll(*alice, a, 403, "after the sessions ended");
  expectAll(bobThere, b, 200, "for another player");

  // Expiry: the moment a session's time is up it is refused, with no cleanup needed.
  db().Write([&](zv::web::SqlSession& s) {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    // The expiry is set to the current second, not to a past one, so a request within that same
    // second must already be refused: expires_at equal to now counts as expired.
    s.Query("UPDATE sessions SET expires_at = $2 WHERE user_id = $1", {std::stoll(b), now});
  });
  expectAll(bobThere, b, 403, "after the session expired");
  expectAll(*bob, b, 403, "after the session expired");
  second.Kill(SIGTERM);
}

// Locks Teddy's account for one client address with five wrong passwords, then probes how far the
// lock reaches: the right password from that address, another account, another address, and the
// same address once the lock has run out.
TEST_P(SecurityTest, FailedLoginsPauseTheGuesserNotThePlayer) {
  auto c = NewClient();
  std::int64_t id = c->SignUp("Teddy");
  auto other = NewClient();
  other->SignUp("Other");
  // All five wrong guesses still get the ordinary answer; the sixth attempt is the first to meet
  // the lock, even with the right password.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(c->Get("Login.php", {{"Username", "Teddy"}, {"Password", "guess" + std::to_string(i)}}).body,
              "Username and password are incorrect");
  }
  Reply locked = c->Get("Login.php", {{"Username", "Teddy"}, {"Password", "secret1"}});
  EXPECT_EQ(locked.status, 429) << "the right password waits too, or guessing would go on";
  // A refusal that still set a cookie would hand out a session despite its 429.
  EXPECT_TRUE(locked.setCookie.empty());
  EXPECT_EQ(other->Login("Other", "secret1") > 0, true) << "other accounts are not affected";
  // The player on another client address is not locked out by the guesser.
  auto elsewhere = NewClient("127.0.0.3");
  EXPECT_EQ(elsewhere->Login("Teddy", "secret1"), id);
  EXPECT_EQ(elsewhere->Get("UserDetails.php", {{"UserID", std::to_string(id)}}).status, 200);
  EXPECT_EQ(c->Get("Login.php", {{"Username", "Teddy"}, {"Password", "secret1"}}).status, 429)
      << "a correct login elsewhere does not unlock the guesser";
  // Once the pause is over, the right password works again.
  db().Write([&](zv::web::SqlSession& s) {
    // Moves the end of the lock into the distant past, so the test need not wait for the real
    // pause. The row is found by user alone, so the account's locks from all addresses end
    // together.
    s.Query("UPDATE login_attempts SET locked_until = 1 WHERE user_id = $1", {id});
  });
  EXPECT_EQ(c->Login("Teddy", "secret1"), id);
}

// Every attempt is counted, atomically, before its password check: parallel guesses get
// exactly the allowed number of checks, and parallel correct logins all get in.
TEST_P(SecurityTest, ParallelLoginsAreCountedExactly) {
  NewClient()->SignUp("Target");
  constexpr int kGuesses = 50;
  std::atomic<int> wrong{0}, throttled{0};
  std::vector<std::thread> threads;
  // Holds the threads until all 50 have arrived, so their requests overlap. Started one by one,
  // early guesses could finish before later ones began, and a race in the counting would stay
  // hidden.
  std::barrier start(kGuesses);
  for (int i = 0; i < kGuesses; ++i) {
    threads.emplace_back([&, i] {
      // The client is built before the wait, so that only the request follows the barrier. All
      // guesses share one source address and so fall under the same account lock.
      WebClient guesser(server_.url(), "127.0.0.4");
      start.arrive_and_wait();
      Reply r = guesser.Get("Login.php", {{"Username", "Target"}, {"Password", "guess" + std::to_string(i)}});
      if (r.body == "Username and password are incorrect") ++wrong;
      if (r.status == 429) ++throttled;
    });
  }
  for (auto& t : threads) t.join();
  // The two counts must add up to 50: 5 guesses checked and 45 throttled. A guess that ended in
  // some other error would be in neither and break the second check.
  EXPECT_EQ(wrong.load(), 5) << "password checks for " << kGuesses << " parallel guesses";
  EXPECT_EQ(throttled.load(), kGuesses - 5);

  const std::int64_t id = NewClient()->SignUp("Busy");
  // Eight is more than the five wrong guesses allowed, so if logins still being checked were held
  // against the account as failures, some of these would be refused.
  constexpr int kLogins = 8;
  std::atomic<int> in{0};
  // The old threads are already joined, and joining them again in the loop below would throw.
  threads.clear();
  std::barrier go(kLogins);
  for (int i = 0; i < kLogins; ++i) {
    threads.emplace_back([&] {
      WebClient device(server_.url(), "127.0.0.5");
      go.arrive_and_wait();
      in += device.Login("Busy", "secret1") == id;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(in.load(), kLogins) << "parallel correct logins do not lock the account";
}

TEST_P(SecurityTest, LoginFloodFromOneAddressIsCutOffCheaply) {
  auto c = NewClient("127.0.0.6");
  NewClient()->SignUp("Flooded");
  int answered = 0, throttled = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 40; ++i) {
    Reply r = c->Get("Login.php", {{"Username", "Nobody" + std::to_string(i)}, {"Password", "x"}});
    answered += r.status == 200;
    throttled += r.status == 429;
  }
  // Refusals are answered after a pause, in which the budget refills by half a login a second.
  const auto refilled = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start) / 2;
  EXPECT_GE(answered, 30) << "the per-address budget of a minute";
  EXPECT_LE(answered, 31 + refilled.count()) << "the per-address budget of a minute";
  EXPECT_EQ(throttled, 40 - answered);
  EXPECT_GT(NewClient("127.0.0.7")->Login("Flooded", "secret1"), 0) << "other addresses keep their budget";
}

// Passes a right password, a wrong one and a session token through the server, then looks for all
// three in its log, and for the password and token in the database.
TEST_P(SecurityTest, NoSecretInLogsOrStorage) {
  auto c = NewClient();
  const std::string password = "Pw9secretX";
  std::int64_t id = c->SignUp("Daisy", password);
  ASSERT_GT(id, 0);
  c->Get("UserDetails.php", {{"UserID", std::to_string(id)}});
  c->Get("Login.php", {{"Username", "Daisy"}, {"Password", "WrongPw123"}});
  // Takes what follows the '=' of the cookie. With no '=' in it, npos + 1 wraps to 0 and the whole
  // cookie is taken, which the length check below guards against.
  const std::string token = c->cookie.substr(c->cookie.find('=') + 1);
  ASSERT_EQ(token.size(), 64u);
  server_.Kill(SIGTERM);  // flushes the log
  const std::string log = serverLog();
  // Without this check an empty log would pass the searches below.
  EXPECT_NE(log.find("UserDetails.php"), std::string::npos) << "the access log is on";
  for (const std::string& secret : {password, std::string("WrongPw123"), token}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << "log holds " << secret;
  }
  db().Read([&](zv::web::SqlSession& s) {
    auto row = s.QueryOne("SELECT password_hash FROM users WHERE id = $1", {id});
    // rfind with position 0 matches only at the start, so the stored value must begin with the
    // argon2id marker.
    EXPECT_EQ(row->Text(0).rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(row->Text(0).find(password), std::string::npos);
    // The table must hold something other than the token the client sends, or a copy of the table
    // would be enough to take over sessions.
    for (const auto& r : s.Query("SELECT token_hash FROM sessions")) EXPECT_NE(r.Text(0), token);
  });
}

// Mixes unknown paths, an oversized request, quotes and broken UTF-8, and ends with a health check
// to show that none of them brought the server down.
TEST_P(SecurityTest, BadRequestsAreRefusedWithoutHarm) {
  auto c = NewClient();
  c->SignUp("Bubba");
  EXPECT_EQ(c->Get("Nothing.php").status, 404);
  EXPECT_EQ(c->GetPath("/Zorvanes/WebServices/../etc/passwd").status, 404);
  EXPECT_EQ(c->GetPath("/healthz").body, "ok");
  // Either status will do, as both refuse the request; what matters is that 20000 characters are
  // not processed as a name.
  Reply huge = c->Get("CheckUsernameAvailability.php", {{"Username", std::string(20000, 'a')}});
  EXPECT_TRUE(huge.status == 414 || huge.status == 400) << huge.status;
  // Quotes are plain text; bytes that are not UTF-8 do not parse as text.
  EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {{"Username", "O'Neil\";--"}}).body, "Username Available");
  // The byte 0xff cannot occur in UTF-8, so the name is treated like one that was not given.
  EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {{"Username", "\xff\xfe"}}).body, "Please provide Username");
  // 0xc3 opens a two-byte character, but the string ends there, so the name is cut off in
  // mid-character.
  EXPECT_EQ(c->Get("Register.php", {{"Username", "bad\xc3"}, {"Password", "secret1"}, {"Email", "b@example.org"}}).body,
            "Please provide Email, Username and Password");
  EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {{"Username", "Zoë"}}).body, "Username Available");
  // Run as SQL, the OR 1=1 would match every row; as plain text it matches no username.
  EXPECT_EQ(c->Get("SearchFriends.php", {{"SearchString", "' OR 1=1 --"}, {"UserID", "1"}}).body,
            "No such user exists");
  EXPECT_EQ(c->GetPath("/healthz").status, 200) << "still serving";
}

TEST_P(SecurityTest, HttpsMarksTheCookieSecure) {
  const std::string cert = tmp_.path() + "/cert.pem", key = tmp_.path() + "/key.pem";
  // With -nodes the key is written without a passphrase, so the server can load it unattended.
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                          " -out " + cert + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl is not available to make a test certificate";
  server_.Kill(SIGTERM);
  StartServer({"--tls-cert", cert, "--tls-key", key});
  // The URL is taken from the server's own start line, so the https scheme shows that the server
  // itself switched to TLS.
  ASSERT_EQ(server_.url().rfind("https://", 0), 0u) << server_.url();
  auto c = NewClient();
  EXPECT_EQ(c->Get("Register.php", {{"Username", "Secure"}, {"Password", "secret1"}, {"Email", "s@example.org"}}).body,
            "Registered Successfully");
  Reply login = c->Get("Login.php", {{"Username", "Secure"}, {"Password", "secret1"}});
  // The leading "; " ties the match to a cookie attribute, so the word inside the cookie's value
  // would not count.
  EXPECT_NE(login.setCookie.find("; Secure"), std::string::npos) << login.setCookie;
  EXPECT_NE(login.setCookie.find("HttpOnly"), std::string::npos);
  // The body of a successful login is the user id, used here to show that the session also works
  // over HTTPS.
  EXPECT_EQ(c->Get("UserDetails.php", {{"UserID", login.body}}).status, 200);
}

ZV_WEB_BACKENDS(SecurityTest);

}  // namespace
}  // namespace zv::test
