// Concurrent requests: no lost update, no balance below zero, nothing answered lost
// when the server dies.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <nlohmann/json.hpp>
#include <thread>

#include "web/web_fixture.h"

namespace zv::test {
namespace {

using nlohmann::json;

// Each test gets one fresh account, Racer, whose cookie is kept so that many clients can act as
// the same user.
class ConcurrencyTest : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    if (IsSkipped()) return;
    auto c = NewClient();
    id = c->SignUp("Racer");
    uid = std::to_string(id);
    cookie = c->cookie;
  }
  // Gives each thread its own client on the shared login, so requests overlap in the server
  // without the threads sharing a client object.
  std::unique_ptr<WebClient> Session() {
    auto c = NewClient();
    c->cookie = cookie;
    return c;
  }
  Reply Currency(WebClient& c, int xp, int diamonds, const char* op) {
    return c.Get("UpdateCurrency.php", {{"UserID", uid},
                                        {"XP", std::to_string(xp)},
                                        {"Diamonds", std::to_string(diamonds)},
                                        {"Operation", op}});
  }
  json Balances(WebClient& c) { return json::parse(c.Get("UserDetails.php", {{"UserID", uid}}).body)[0]; }
  std::int64_t LedgerDiamonds() {
    std::int64_t sum = 0;
    db().Read([&](zv::web::SqlSession& s) {
      // SUM over no rows is NULL; COALESCE turns that into 0 for an account without ledger
      // entries.
      sum = s.QueryOne("SELECT COALESCE(SUM(diamonds_delta), 0) FROM ledger WHERE user_id = $1", {id})->Int(0);
    });
    return sum;
  }

  std::int64_t id = 0;
  std::string uid, cookie;
};

TEST_P(ConcurrencyTest, TwoConcurrentSubsNeverGoBelowZero) {
  auto main = Session();
  auto first = Session(), second = Session();
  constexpr int kRounds = 15;
  for (int round = 0; round < kRounds; ++round) {
    Fund(uid, 0, 10);  // 10, then 14, 18, ...
    const int balance = 10 + 4 * round;
    const int take = balance / 2 + 1;  // two of these never both fit
    std::barrier start(2);
    Reply a, b;
    std::thread ta([&] {
      start.arrive_and_wait();
      a = Currency(*first, 0, take, "Sub");
    });
    std::thread tb([&] {
      start.arrive_and_wait();
      b = Currency(*second, 0, take, "Sub");
    });
    ta.join();
    tb.join();
    int ok = (a.body.front() == '[') + (b.body.front() == '[');
    EXPECT_EQ(ok, 1) << "round " << round << ": " << a.body << " / " << b.body << " " << Balances(*main).dump();
    const Reply& winner = a.body.front() == '[' ? a : b;
    const Reply& loser = a.body.front() == '[' ? b : a;
    EXPECT_EQ(loser.body, "Error Inserting Data");
    EXPECT_EQ(json::parse(winner.body)[0]["Diamonds"], balance - take);
    ASSERT_EQ(Balances(*main)["Diamonds"], balance - take);
    Fund(uid, 0, take - 6);  // the next round starts 4 higher
  }
  EXPECT_EQ(LedgerDiamonds(), Balances(*main)["Diamonds"].get<std::int64_t>());
}

TEST_P(ConcurrencyTest, ManySubsTakeExactlyTheBalance) {
  auto main = Session();
  Fund(uid, 0, 10);
  constexpr int kThreads = 16;
  std::atomic<int> ok{0}, refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      auto c = Session();
      Reply r = Currency(*c, 0, 1, "Sub");
      if (r.body.front() == '[') ++ok;
      if (r.body == "Error Inserting Data") ++refused;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 10);
  EXPECT_EQ(refused.load(), kThreads - 10);
  EXPECT_EQ(Balances(*main)["Diamonds"], 0);
}

// Every change is a spend of one from a funded balance; a spend answered is a spend kept.
TEST_P(ConcurrencyTest, SigkillLosesNoAnsweredUpdate) {
  constexpr int kUpdates = 200;
  constexpr int kThreads = 20;
  constexpr int kKillAfter = 60;  // answers before the kill, so it lands mid-stream
  Fund(uid, kUpdates, kUpdates);
  std::atomic<int> next{0}, answered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      auto c = Session();
      for (int i = next++; i < kUpdates; i = next++) {
        Reply r = Currency(*c, 1, 1, "Sub");
        if (r.status == 0) return;  // the server is gone
        if (!r.body.empty() && r.body.front() == '[') ++answered;
      }
    });
  }
  while (answered.load() < kKillAfter) std::this_thread::sleep_for(std::chrono::microseconds(200));
  server_.Kill(SIGKILL);
  for (auto& t : threads) t.join();
  const int acked = answered.load();
  const int sent = std::min(next.load(), kUpdates);
  ASSERT_GE(acked, kKillAfter);

  StartServer();
  auto after = NewClient();
  ASSERT_EQ(after->Login("Racer", "secret1"), id);
  json b = Balances(*after);
  const std::int64_t spent = kUpdates - b["Diamonds"].get<std::int64_t>(), xpSpent = kUpdates - b["XP"].get<std::int64_t>();
  EXPECT_GE(spent, acked) << "an answered update was lost";
  EXPECT_LE(spent, sent);
  EXPECT_EQ(xpSpent, spent) << "both parts of one update commit together";
  EXPECT_EQ(LedgerDiamonds(), kUpdates - spent) << "one ledger row per committed change";
  std::cout << "answered " << acked << " of " << sent << " sent; stored " << spent << "\n";
}

TEST_P(ConcurrencyTest, OneNameRegistersOnce) {
  constexpr int kThreads = 8;
  std::atomic<int> registered{0}, taken{0};
  std::barrier start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, since the loop changes it while the threads run.
    threads.emplace_back([&, t] {
      auto c = NewClient();
      start.arrive_and_wait();
      // Half the threads use each spelling, so the name must be unique regardless of case even
      // when all eight register at once.
      Reply r = c->Get("Register.php", {{"Username", t % 2 ? "Twin" : "twin"},
                                        {"Password", "secret1"},
                                        {"Email", "t@example.org"}});
      if (r.body == "Registered Successfully") ++registered;
      if (r.body == "Username already exists") ++taken;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(registered.load(), 1);
  EXPECT_EQ(taken.load(), kThreads - 1);
}

ZV_WEB_BACKENDS(ConcurrencyTest);

}  // namespace
}  // namespace zv::test
