// Limits of stored values and text, session housekeeping, races between two players,
// a database that drops its connections, and a kill during 200 requests in flight.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "web/web_fixture.h"

namespace zv::test {
namespace {

using nlohmann::json;

class HardeningTest : public WebTest {
 protected:
  // Looks into the database directly instead of through the server. The value leaves the Read
  // callback through n, and the query must return a row, as a COUNT or SUM does.
  std::int64_t Count(const std::string& sql, const std::vector<zv::web::SqlValue>& params = {}) {
    std::int64_t n = 0;
    db().Read([&](zv::web::SqlSession& s) { n = s.QueryOne(sql, params)->Int(0); });
    return n;
  }
};

TEST_P(HardeningTest, StatisticsStopAtTheClientsRange) {
  auto c = NewClient();
  const std::string id = std::to_string(c->SignUp("Scorer"));
  // A long career already at the top of the range.
  db().Write([&](zv::web::SqlSession& s) {
    s.Query("UPDATE users SET goals = 2147483646, first_goal = 2147483647, wins = 1 WHERE id = $1", {std::stoll(id)});
  });
  zv::web::MatchFigures match;
  match.wins = match.mvp = match.firstGoal = match.fastestGoal = match.hattrick = match.winningGoal = 1;
  match.overtimeGoal = 1;
  match.goals = 3;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(PlayVouchedMatch(*c, id, "Scorer", match).body, "Data Updated Successfully");
  json me = json::parse(c->Get("UserDetails.php", {{"UserID", id}}).body)[0];
  EXPECT_EQ(me["Goals"], 2147483647);
  EXPECT_EQ(me["FirstGoal"], 2147483647);
  EXPECT_EQ(me["Wins"], 3);
  EXPECT_EQ(me["MatchPlayed"], 2);
  json board = json::parse(c->Get("TopPlayers.php", {{"OrderBy", "Goals"}}).body);
  EXPECT_EQ(board[0]["Goals"], 2147483647) << "the public board shows no more than the client can read";
}

// Runs each name through registration, the availability check and, if it is refused, renaming, so
// that all three endpoints apply the same rule.
TEST_P(HardeningTest, ControlAndInvisibleCharactersAreRefused) {
  auto c = NewClient();
  const std::string id = std::to_string(c->SignUp("Plain"));
  struct Case {
    std::string name;
    std::string username;
    bool accepted;
  };
  // The literals are split after the hex escapes because an escape takes in every hex digit that
  // follows: "\x85b" would be read as one number. The NUL case passes its length, since otherwise
  // the string would end at the 'a'.
  const std::vector<Case> names = {
      {"NUL", std::string("a\0b", 3), false},
      {"tab", "a\tb", false},
      {"C1 control", "a\xc2\x85" "b", false},
      {"zero-width space", "a\xe2\x80\x8b" "b", false},
      {"zero-width joiner", "a\xe2\x80\x8d" "b", false},
      {"right-to-left override", "a\xe2\x80\xae" "b", false},
      {"byte-order mark", "\xef\xbb\xbf" "ab", false},
      {"leading space", " ab", false},
      {"trailing space", "ab ", false},
      {"trailing no-break space", "ab\xc2\xa0", false},
      {"inner space", "a b", true},
      {"ampersand", "a&b", true},
      {"accent", "Zo\xc3\xab", true},
      {"emoji", "Cat\xf0\x9f\x90\xb1", true},
  };
  int n = 0;
  for (const auto& tc : names) {
    // A fresh address per case keeps a repeated one from influencing the result.
    const std::string email = "u" + std::to_string(n++) + "@example.org";
    EXPECT_EQ(c->Get("Register.php", {{"Username", tc.username}, {"Password", "secret1"}, {"Email", email}}).body,
              tc.accepted ? "Registered Successfully" : "Please provide Email, Username and Password")
        << tc.name;
    // An accepted name was registered just above, so it now counts as taken. A refused one is
    // answered as if no name had been given.
    EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {{"Username", tc.username}}).body,
              tc.accepted ? "Username Already Exists" : "Please provide Username")
        << tc.name;
    if (!tc.accepted) {
      EXPECT_EQ(c->Get("ChangeUsername.php", {{"Username", tc.username}, {"UserID", id}}).body,
                "Please provide Username and UserID")
          << tc.name;
    }
  }
  // NUL anywhere: PostgreSQL would cut the text there while SQLite keeps it.
  const std::string nul("hi\0there", 8);
  EXPECT_EQ(c->Get("Support.php", {{"UserID", id}, {"Mail", "p@example.org"}, {"Message", nul}}).body,
            "Please provide UserID, Mail and Message");
  EXPECT_EQ(c->Get("SearchFriends.php", {{"UserID", id}, {"SearchString", nul}}).body,
            "Please provide Search Username and UserID");
  // This is the right password with a NUL behind it. Cut at the NUL it would match, so the refusal
  // shows that the whole value was looked at.
  EXPECT_EQ(c->Get("Login.php", {{"Username", "Plain"}, {"Password", std::string("secret1\0", 8)}}).body,
            "Please provide Username and Password");
  EXPECT_EQ(c->Get("Support.php", {{"UserID", id}, {"Mail", "p@example.org"}, {"Message", "line one\nline two"}}).body,
            "Message Sent Successfully")
      << "a message keeps its line breaks";
  // Of the two support messages above, the one with line breaks was stored and the one with a NUL
  // was not.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM feedback"), 1);
}

TEST_P(HardeningTest, SessionsPerUserAreBoundedAndExpiredOnesPurged) {
  // The server is restarted to purge every second, so the second half of the test need not wait
  // long.
  server_.Kill(SIGTERM);
  StartServer({"--purge-seconds", "1"});
  std::vector<std::unique_ptr<WebClient>> devices;
  const std::int64_t id = NewClient()->SignUp("Many");
  for (int i = 0; i < 24; ++i) {
    devices.push_back(NewClient());
    ASSERT_EQ(devices.back()->Login("Many", "secret1"), id);
  }
  // 24 logins leave 20 sessions. The newest still works, so the limit pushes out older ones and
  // does not block new logins.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions WHERE user_id = $1", {id}), 20);
  EXPECT_EQ(devices.back()->Get("UserDetails.php", {{"UserID", std::to_string(id)}}).status, 200) << "the newest";

  const std::int64_t other = NewClient()->SignUp("Gone");
  // Moves the expiry into the past directly in the database, without waiting for a session to age.
  db().Write([&](zv::web::SqlSession& s) { s.Query("UPDATE sessions SET expires_at = 1 WHERE user_id = $1", {other}); });
  bool purged = false;
  // Looks up to 100 times at 50 ms intervals, about 5 seconds, and stops as soon as the rows are
  // gone.
  for (int i = 0; i < 100 && !purged; ++i) {
    purged = Count("SELECT COUNT(*) FROM sessions WHERE user_id = $1", {other}) == 0;
    if (!purged) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(purged) << "expired sessions go without the user logging in again";
}

// Whichever request is handled second has to count as asking back. If both were stored as plain
// requests, each player would be left with a pending entry and no friend. The outcome depends on
// timing, so it is tried five times with new players.
TEST_P(HardeningTest, PlayersAskingEachOtherAtOnceBecomeFriends) {
  for (int round = 0; round < 5; ++round) {
    auto a = NewClient(), b = NewClient();
    const std::string an = "A" + std::to_string(round), bn = "B" + std::to_string(round);
    const std::string aid = std::to_string(a->SignUp(an)), bid = std::to_string(b->SignUp(bn));
    // Holds both threads until each is ready, so the two requests leave as close together as
    // possible.
    std::barrier go(2);
    std::thread ta([&] {
      go.arrive_and_wait();
      a->Get("SendFriendRequest.php", {{"UserID", aid}, {"FriendUsername", bn}});
    });
    std::thread tb([&] {
      go.arrive_and_wait();
      b->Get("SendFriendRequest.php", {{"UserID", bid}, {"FriendUsername", an}});
    });
    ta.join();
    tb.join();
    EXPECT_EQ(a->Get("GetPendingRequest.php", {{"UserID", aid}}).body, "No Pending Request Available") << round;
    EXPECT_EQ(b->Get("GetPendingRequest.php", {{"UserID", bid}}).body, "No Pending Request Available") << round;
    EXPECT_NE(a->Get("GetFriends.php", {{"UserID", aid}}).body.find(bn), std::string::npos) << round;
    EXPECT_NE(b->Get("GetFriends.php", {{"UserID", bid}}).body.find(an), std::string::npos) << round;
  }
}

// Reads of many players at once (sent together to PostgreSQL) each get their own rows.
TEST_P(HardeningTest, ParallelReadsGetTheirOwnRows) {
  constexpr int kPlayers = 16, kReads = 25;
  std::vector<std::unique_ptr<WebClient>> players;
  std::vector<std::string> ids;
  for (int i = 0; i < kPlayers; ++i) {
    players.push_back(NewClient("127.0.2." + std::to_string(2 + i)));
    ids.push_back(std::to_string(players.back()->SignUp("Reader" + std::to_string(i))));
  }
  std::atomic<int> right{0}, wrong{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kPlayers; ++i) {
    threads.emplace_back([&, i] {
      for (int r = 0; r < kReads; ++r) {
        Reply reply = r % 2 ? players[i]->Get("UserDetails.php", {{"UserID", ids[i]}})
                            : players[i]->Get("MyRank.php", {{"UserID", ids[i]}, {"OrderBy", "Wins"}});
        // Everyone has zero wins, so the rank is expected to follow the order of signing up:
        // player 0 is 1 and player 15 is 16.
        const bool ok = r % 2 ? reply.body.find("\"Username\":\"Reader" + std::to_string(i) + "\"") != std::string::npos
                              : reply.status == 200 && std::atoi(reply.body.c_str()) == i + 1;
        (ok ? right : wrong)++;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(right.load(), kPlayers * kReads);
}

// VmHWM is the highest resident memory the process has reached, so it can be read after the burst
// even if memory was given back. The 6 skips the label, and atoll passes over the blanks and stops
// before the unit. -1 means that the line was not found, for example because the process is gone.
std::int64_t PeakMemoryKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
  }
  return -1;
}

// Argon2id at the production cost takes 64 MiB per hash; a burst of registrations waits
// for the few hashing places instead of taking a hash's memory each.
TEST_P(HardeningTest, ParallelRegistrationsStayWithinAMemoryBound) {
  constexpr int kRegistrations = 128;
  constexpr std::int64_t kBoundKiB = 512 * 1024;  // four hashes of 64 MiB and the server itself
  server_.Kill(SIGTERM);
  std::vector<std::string> args = {"--db", dbUrl_, "--pwhash-cost", "interactive", "--registrations-per-hour",
                                   "1000", "--registrations-per-minute", "1000"};
  ASSERT_TRUE(server_.Start(args, logPath_)) << serverLog();
  std::atomic<int> registered{0}, busy{0}, withoutRetryAfter{0};
  std::mutex failuresMutex;
  std::vector<std::string> failures;
  std::vector<std::thread> threads;
  std::barrier go(kRegistrations);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRegistrations; ++i) {
    threads.emplace_back([&, i] {
      // Four client addresses: from fewer, the burst would fill an address's whole
      // connection allowance (64) and a client's new connection after a 503 could be refused.
      WebClient c(server_.url(), "127.0.0." + std::to_string(2 + i % 4));
      // The last of the burst waits for 127 hashes at four at a time; on a busy two-core
      // checked build that is well over the half minute one player is given.
      c.SetTimeouts(std::chrono::seconds(60), std::chrono::seconds(300));
      go.arrive_and_wait();
      const Params form = {{"Username", "Heavy" + std::to_string(i)}, {"Password", "secret1"}, {"Email", "h@example.org"}};
      Reply r = c.Get("Register.php", form);
      // Past the bounded queue the server asks to come back later; a client does, for as
      // long as the single registration thread needs on a loaded checked build.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(240);
      while (r.status == 503 && std::chrono::steady_clock::now() < giveUp) {
        ++busy;
        if (r.retryAfter != "2") ++withoutRetryAfter;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        r = c.Get("Register.php", form);
      }
      if (r.body == "Registered Successfully") {
        ++registered;
      } else {
        std::lock_guard lock(failuresMutex);
        failures.push_back(std::to_string(r.status) + " '" + r.body + "'");
      }
    });
  }
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::int64_t peak = PeakMemoryKiB(server_.pid());
  EXPECT_EQ(registered.load(), kRegistrations) << ::testing::PrintToString(failures) << "\n" << serverLog();
  ASSERT_GT(peak, 0);
  EXPECT_LT(peak, kBoundKiB) << "peak memory of " << kRegistrations << " parallel registrations";
  EXPECT_GT(busy.load(), 0) << "a burst past the queue's bound is asked to come back";
  EXPECT_EQ(withoutRetryAfter.load(), 0) << "each 503 says when";
  std::printf("%d parallel registrations at the interactive cost: %.1f s, peak memory %lld MiB, %d refusals 503\n",
              kRegistrations, seconds, static_cast<long long>(peak / 1024), busy.load());
}

// Every client is mid-request when the server dies; nothing it was told is lost.
TEST_P(HardeningTest, SigkillWithTwoHundredRequestsInFlightLosesNothingAnswered) {
  constexpr int kClients = 200;
  auto owner = NewClient();
  const std::int64_t id = owner->SignUp("Crowd");
  const std::string uid = std::to_string(id);
  // Each request spends one; the balance outlasts every request the clients can send.
  constexpr std::int64_t kFunds = 1000000;
  Fund(uid, kFunds, kFunds);
  std::atomic<int> answered{0}, sent{0}, ready{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kClients; ++t) {
    threads.emplace_back([&] {
      WebClient c(server_.url());
      c.cookie = owner->cookie;
      ++ready;
      while (!stop) {
        ++sent;
        Reply r = c.Get("UpdateCurrency.php", {{"UserID", uid}, {"XP", "1"}, {"Diamonds", "1"}, {"Operation", "Sub"}});
        if (r.status == 0) return;  // the server is gone
        if (!r.body.empty() && r.body.front() == '[') ++answered;
      }
    });
  }
  // Past the first answers every client has had one and is waiting on the next.
  while (ready.load() < kClients || answered.load() < 3 * kClients) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  server_.Kill(SIGKILL);
  stop = true;
  for (auto& t : threads) t.join();
  const int acked = answered.load();

  StartServer();
  auto after = NewClient();
  ASSERT_EQ(after->Login("Crowd", "secret1"), id);
  json b = json::parse(after->Get("UserDetails.php", {{"UserID", uid}}).body)[0];
  const std::int64_t diamonds = kFunds - b["Diamonds"].get<std::int64_t>(), xp = kFunds - b["XP"].get<std::int64_t>();
  EXPECT_GE(diamonds, acked) << "an answered update was lost";
  EXPECT_LE(diamonds, sent.load());
  EXPECT_EQ(xp, diamonds) << "both parts of one update commit together";
  EXPECT_EQ(Count("SELECT COALESCE(SUM(diamonds_delta), 0) FROM ledger WHERE user_id = $1", {id}), kFunds - diamonds);
  std::printf("kill -9 with %d clients in flight: answered %d, stored %lld, lost %lld\n", kClients, acked,
              static_cast<long long>(diamonds), static_cast<long long>(std::max<std::int64_t>(0, acked - diamonds)));
}

ZV_WEB_BACKENDS(HardeningTest);

// The database drops every connection (as a restart does): each pooled connection may
// fail at most its next request; the server reconnects by itself.
class PostgresRestartTest : public WebTest {};

TEST_P(PostgresRestartTest, DroppedConnectionsAreReopened) {
  constexpr int kPool = 8, kClients = 16, kRequests = 10;
  server_.Kill(SIGTERM);
  StartServer({"--db-pool", std::to_string(kPool)});
  std::vector<std::unique_ptr<WebClient>> clients;
  std::vector<std::string> ids;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(NewClient("127.0.1." + std::to_string(2 + i)));
    ids.push_back(std::to_string(clients.back()->SignUp("Pool" + std::to_string(i))));
    Fund(ids.back(), kRequests * 4, kRequests * 4);  // what the bursts below spend
  }
  auto burst = [&] {
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
      threads.emplace_back([&, i] {
        for (int r = 0; r < kRequests; ++r) {
          Reply reply = r % 2 ? clients[i]->Get("UserDetails.php", {{"UserID", ids[i]}})
                              : clients[i]->Get("UpdateCurrency.php", {{"UserID", ids[i]}, {"XP", "1"}, {"Diamonds", "1"},
                                                                       {"Operation", "Sub"}});
          failed += reply.status != 200;
        }
      });
    }
    for (auto& t : threads) t.join();
    return failed.load();
  };
  ASSERT_EQ(burst(), 0) << "every pooled connection is open now";

  PGconn* admin = PQconnectdb(std::getenv("ZV_TEST_PG_URL"));
  ASSERT_EQ(PQstatus(admin), CONNECTION_OK);
  // This server's connections only: tests running beside it share the database.
  const char* name = schema_.c_str();
  PGresult* r = PQexecParams(admin,
                             "SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity "
                             "WHERE datname = current_database() AND pid <> pg_backend_pid() AND "
                             "backend_type = 'client backend' AND application_name = $1",
                             1, nullptr, &name, nullptr, nullptr, 0);
  ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(admin);
  const int dropped = std::atoi(PQgetvalue(r, 0, 0));
  PQclear(r);
  PQfinish(admin);
  EXPECT_GE(dropped, 1);

  const int failed = burst();
  EXPECT_LE(failed, kPool) << "at most one failed request per pooled connection";
  EXPECT_EQ(failed, 0) << "a dropped idle connection is replaced before the request uses it";
  std::printf("after dropping %d connections: %d of %d requests failed\n", dropped, failed, kClients * kRequests);
  EXPECT_EQ(burst(), 0) << "and none after that";
}

// Runs for PostgreSQL alone, because the test needs server connections that pg_terminate_backend
// can drop.
INSTANTIATE_TEST_SUITE_P(Backends, PostgresRestartTest, ::testing::Values("postgresql"), ::zv::test::BackendName);

}  // namespace
}  // namespace zv::test
