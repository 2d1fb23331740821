// The HTTP layer under slow, idle, pipelining and malformed clients.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "web/raw_http.h"
#include "web/web_fixture.h"

namespace zv::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous for a loaded two-core machine; the precise figure comes from bench/web.
constexpr auto kAnswerBound = 5s;

// `extra` goes in verbatim before the blank line that ends the header, so each header passed in it
// must bring its own CRLF. No Connection header is sent, so by the HTTP/1.1 default the connection
// stays open after the reply, which the pipelining and keep-alive tests build on.
std::string GetRequest(const std::string& target, const std::string& extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

std::string Address(int n) { return "127.0." + std::to_string(n / 250) + "." + std::to_string(2 + n % 250); }

class HttpServerTest : public WebTest {
 protected:
  // One health check from 127.0.0.1 on a fresh connection: its time, or nothing without an answer.
  std::optional<std::chrono::milliseconds> HealthCheck() {
    // Taken before connecting, so a slow accept counts in the result as well as a slow reply.
    auto start = Clock::now();
    RawConnection c(server_.port());
    if (!c.Send(GetRequest("/healthz"))) return std::nullopt;
    auto reply = c.Read(kAnswerBound);
    if (!reply || reply->status != 200 || reply->body != "ok") return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  }
};

// Both vectors hold their connections until the test ends, so every round measures the server with
// all the slow and idle clients still attached.
TEST_P(HttpServerTest, SlowAndIdleClientsDoNotStarveOthers) {
  constexpr int kSlowClients = 64, kIdleSockets = 5000, kIdlePerAddress = 100;
  // Each held connection takes a descriptor in this process; 512 more are left to spare.
  ASSERT_TRUE(RaiseOpenFileLimit(kIdleSockets + kSlowClients + 512)) << "the test needs more open files";
  auto player = NewClient();
  const std::string id = std::to_string(player->SignUp("Steady"));

  // Slow clients: a header line at a time, never finishing, from four addresses.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kSlowClients; ++i) {
    slow.push_back(std::make_unique<RawConnection>(server_.port(), Address(i % 4)));
    ASSERT_TRUE(slow.back()->Send("GET /healthz HTTP/1.1\r\n"));
  }
  // Idle sockets that never send a byte, spread below the per-address limit.
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < kIdleSockets; ++i) {
    idle.push_back(std::make_unique<RawConnection>(server_.port(), Address(10 + i / kIdlePerAddress)));
    ASSERT_TRUE(idle.back()->connected()) << "socket " << i;
  }
  std::chrono::milliseconds worst{0};
  for (int round = 0; round < 5; ++round) {
    // The result of the send is ignored: whether a slow client is still connected does not matter
    // here, only that the others get answers.
    for (auto& s : slow) s->Send("X-Slow: " + std::to_string(round) + "\r\n");
    auto took = HealthCheck();
    ASSERT_TRUE(took) << "round " << round << ": no health check answer under attack";
    // The worst time is only printed. What can fail the test is a health check without the
    // expected answer, with kAnswerBound as the limit on reading it.
    worst = std::max(worst, *took);
    EXPECT_EQ(player->Get("UserDetails.php", {{"UserID", id}}).status, 200) << "a player's read, round " << round;
    std::this_thread::sleep_for(200ms);
  }
  std::printf("health check under %d slow clients and %d idle sockets: worst %lld ms\n", kSlowClients, kIdleSockets,
              static_cast<long long>(worst.count()));
}

TEST_P(HttpServerTest, HeaderAndIdleDeadlinesCloseConnections) {
  server_.Kill(SIGTERM);
  // One second for either deadline lies well below kAnswerBound, so a late close fails the checks
  // without making the test long.
  StartServer({"--header-timeout-ms", "1000", "--idle-timeout-ms", "1000"});
  // A header trickling in a line every 300 ms keeps the connection busy, not complete.
  RawConnection slow(server_.port());
  ASSERT_TRUE(slow.Send("GET /healthz HTTP/1.1\r\n"));
  bool closed = false;
  const auto start = Clock::now();
  // ClosedWithin also paces the loop: each pass waits up to 300 ms for the close before the next
  // line is sent. Thirty passes give up after about 9 s.
  for (int i = 0; i < 30 && !closed; ++i) {
    slow.Send("X-Line: " + std::to_string(i) + "\r\n");
    closed = slow.ClosedWithin(300ms);
  }
  EXPECT_TRUE(closed) << "a header that never ends must be cut off";
  // Lines arrive more often than once a second, so a timer restarted by each line would not run
  // out. Closing in time needs a deadline for the header as a whole.
  EXPECT_LT(Clock::now() - start, 5s);

  RawConnection silent(server_.port());
  EXPECT_TRUE(silent.ClosedWithin(kAnswerBound)) << "a connection that never sends is closed";

  RawConnection keepAlive(server_.port());
  ASSERT_TRUE(keepAlive.Send(GetRequest("/healthz")));
  // The reply is read first, so that what follows is a wait on a connection that has been served
  // and has gone quiet.
  ASSERT_TRUE(keepAlive.Read(kAnswerBound));
  EXPECT_TRUE(keepAlive.ClosedWithin(kAnswerBound)) << "an idle keep-alive connection is closed";
}

TEST_P(HttpServerTest, ConnectionLimitsPerAddressAndInAll) {
  server_.Kill(SIGTERM);
  // Room is made from the ninth connection on (nine tenths of ten).
  StartServer({"--max-connections-per-address", "4", "--max-connections", "10"});
  std::vector<std::unique_ptr<RawConnection>> held;
  auto hold = [&](const std::string& address) {
    held.push_back(std::make_unique<RawConnection>(server_.port(), address));
    return held.back()->Send(GetRequest("/healthz")) && held.back()->Read(kAnswerBound);
  };
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(hold("127.0.0.2")) << "connection " << i << " within the limit";
  RawConnection fifth(server_.port(), "127.0.0.2");
  fifth.Send(GetRequest("/healthz"));
  EXPECT_FALSE(fifth.Read(kAnswerBound)) << "over the per-address limit";
  EXPECT_TRUE(HealthCheck()) << "another address still gets in";
  std::this_thread::sleep_for(300ms);  // the server notices the health check's close

  for (int i = 0; i < 4; ++i) ASSERT_TRUE(hold("127.0.0.3"));
  ASSERT_TRUE(hold("127.0.0.4")) << "the ninth place";
  // Near the total, the connection that has waited longest for a request makes room.
  RawConnection full(server_.port(), "127.0.0.5");
  full.Send(GetRequest("/healthz"));
  EXPECT_TRUE(full.Read(kAnswerBound)) << "a new client gets in near the total";
  EXPECT_TRUE(held.front()->ClosedWithin(kAnswerBound)) << "the oldest idle connection was closed";
  for (size_t i = 1; i < held.size(); ++i) {
    ASSERT_TRUE(held[i]->Send(GetRequest("/healthz")));
    EXPECT_TRUE(held[i]->Read(kAnswerBound)) << "younger idle connection " << i << " stays";
  }
  held.clear();  // places free again
  std::optional<std::chrono::milliseconds> after;
  for (int i = 0; i < 20 && !after; ++i) {
    after = HealthCheck();
    if (!after) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(after) << "closed connections give their places back";
}

TEST_P(HttpServerTest, PipelinedRequestsAreAnsweredInOrder) {
  // The same exchange runs against the server as the fixture started it and then with
  // --reads-on-event-loop, since the order of replies must not depend on where reads are run.
  for (bool readsOnLoop : {false, true}) {
    if (readsOnLoop) {
      server_.Kill(SIGTERM);
      StartServer({"--reads-on-event-loop"});
    }
    auto c = NewClient();
    // The result is not checked: the name only has to be taken, and in the second pass it may be
    // so already.
    c->SignUp("Taken");
    RawConnection raw(server_.port());
    const std::string check = "/Zorvanes/WebServices/CheckUsernameAvailability.php?Username=";
    // A read, the health check, a change (on a worker) and a miss, all in one write.
    ASSERT_TRUE(raw.Send(GetRequest(check + "Taken") + GetRequest("/healthz") +
                         GetRequest("/Zorvanes/WebServices/Register.php?Username=Taken&Password=secret1&Email=t%40e.org") +
                         GetRequest(check + "Free") + GetRequest("/Zorvanes/WebServices/Nothing.php")));
    // All five bodies differ, so two swapped replies would show. Even the two refusals do: the
    // availability check writes "Already Exists", Register writes "already exists".
    const std::vector<std::pair<int, std::string>> expected = {{200, "Username Already Exists"},
                                                               {200, "ok"},
                                                               {200, "Username already exists"},
                                                               {200, "Username Available"},
                                                               {404, "Not Found"}};
    for (const auto& [status, body] : expected) {
      auto reply = raw.Read(kAnswerBound);
      ASSERT_TRUE(reply) << "no answer for the request expecting " << body << (readsOnLoop ? " (reads on the loop)" : "");
      EXPECT_EQ(reply->status, status);
      EXPECT_EQ(reply->body, body);
    }
  }
}

TEST_P(HttpServerTest, BodiesAndOtherMethodsAreRefused) {
  const std::string smuggled = GetRequest("/Zorvanes/WebServices/Register.php?Username=Smuggled&Password=secret1&"
                                          "Email=s%40example.org");
  struct Case {
    std::string name, request;
    int status;
  };
  const std::vector<Case> cases = {
      {"GET with a body", "GET /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(smuggled.size()) +
                              "\r\n\r\n" + smuggled, 400},
      {"GET with a chunked body", "GET /healthz HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                      std::to_string(smuggled.size()) + "\r\n" + smuggled + "\r\n0\r\n\r\n", 400},
      {"POST of a read", "POST /Zorvanes/WebServices/CheckUsernameAvailability.php HTTP/1.1\r\nHost: x\r\n"
                         "Content-Length: 0\r\n\r\n" + smuggled, 405},
      {"POST without a length", "POST /Zorvanes/WebServices/Support.php HTTP/1.1\r\nHost: x\r\n"
                                "Transfer-Encoding: chunked\r\n\r\n" + std::to_string(smuggled.size()) + "\r\n" +
                                smuggled + "\r\n0\r\n\r\n", 411},
      {"POST of a large body", "POST /Zorvanes/WebServices/Support.php HTTP/1.1\r\nHost: x\r\n"
                               "Content-Length: 100000\r\n\r\n" + smuggled, 413},
      {"POST of another type", "POST /Zorvanes/WebServices/Support.php HTTP/1.1\r\nHost: x\r\n"
                               "Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}" + smuggled, 415},
      {"PUT", "PUT /Zorvanes/WebServices/Register.php HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n" + smuggled,
       405},
      {"HEAD of a change", "HEAD /Zorvanes/WebServices/Register.php?Username=Smuggled&Password=secret1&Email=s%40e.org "
                           "HTTP/1.1\r\nHost: x\r\n\r\n" + smuggled, 405},
      {"garbage", "HELLO THERE\r\n\r\n" + smuggled, 400},
  };
  for (const auto& tc : cases) {
    RawConnection raw(server_.port());
    ASSERT_TRUE(raw.Send(tc.request)) << tc.name;
    auto reply = raw.Read(kAnswerBound, tc.request.rfind("HEAD", 0) == 0);
    ASSERT_TRUE(reply) << tc.name;
    EXPECT_EQ(reply->status, tc.status) << tc.name;
    EXPECT_TRUE(raw.ClosedWithin(kAnswerBound)) << tc.name << ": what follows is not read as a request";
  }
  auto c = NewClient();
  EXPECT_EQ(c->Get("CheckUsernameAvailability.php", {{"Username", "Smuggled"}}).body, "Username Available")
      << "no smuggled request ran";

  RawConnection head(server_.port());
  ASSERT_TRUE(head.Send("HEAD /Zorvanes/WebServices/CheckUsernameAvailability.php?Username=Any HTTP/1.1\r\nHost: "
                        "x\r\n\r\n" + GetRequest("/healthz")));
  auto headReply = head.Read(kAnswerBound, true);
  ASSERT_TRUE(headReply);
  EXPECT_EQ(headReply->status, 200) << "a read answers HEAD";
  EXPECT_NE(headReply->headers.find("content-length: 18"), std::string::npos) << headReply->headers;
  auto next = head.Read(kAnswerBound);
  ASSERT_TRUE(next) << "HEAD sent no body, so the next reply follows directly";
  EXPECT_EQ(next->body, "ok");
}

TEST_P(HttpServerTest, ManyKeepAliveClientsAreAllAnswered) {
  constexpr int kClients = 200, kRequests = 5;
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<RawConnection>(server_.port(), Address(i % 8)));
  std::atomic<int> answered{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Thread t uses clients t, t + 8, t + 16 and so on, 25 each. No connection is shared between
    // threads, so only the counter has to be atomic.
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRequests; ++r) {
        for (int i = t; i < kClients; i += 8) {
          // A failed send or read is simply not counted; it shows up after the join as a total
          // below 1000.
          if (clients[i]->Send(GetRequest("/Zorvanes/WebServices/CurrentTime.php")) && clients[i]->Read(kAnswerBound)) {
            ++answered;
          }
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(answered.load(), kClients * kRequests);
}

TEST_P(HttpServerTest, ReadinessAsksTheDatabaseAndHealthDoesNot) {
  for (const char* path : {"/healthz", "/readyz"}) {
    RawConnection c(server_.port());
    ASSERT_TRUE(c.Send(GetRequest(path)));
    auto reply = c.Read(kAnswerBound);
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->status, 200) << path;
    EXPECT_EQ(reply->body, std::string(path) == "/healthz" ? "ok" : "ready");
  }
}

TEST_P(HttpServerTest, WorkOfClientsThatHungUpIsDropped) {
  server_.Kill(SIGTERM);
  // Real hashes, so that the registrations queue behind the hashing thread.
  ASSERT_TRUE(server_.Start({"--db", dbUrl_, "--pwhash-cost", "interactive", "--registrations-per-hour", "1000",
                             "--registrations-per-minute", "1000"},
                            logPath_))
      << serverLog();
  constexpr int kGone = 30;
  for (int i = 0; i < kGone; ++i) {
    RawConnection c(server_.port(), Address(i));
    ASSERT_TRUE(c.Send(GetRequest("/Zorvanes/WebServices/Register.php?Username=Gone" + std::to_string(i) +
                                  "&Password=secret1&Email=g%40e.org")));
  }  // each connection closes here, its request queued or about to be
  // One that stays, behind them all.
  RawConnection staying(server_.port(), "127.0.0.200");
  ASSERT_TRUE(staying.Send(GetRequest("/Zorvanes/WebServices/Register.php?Username=Stays&Password=secret1&Email=s%40e.org")));
  auto reply = staying.Read(30s);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "Registered Successfully");
  std::int64_t made = 0;
  db().Read([&](zv::web::SqlSession& s) { made = s.QueryOne("SELECT COUNT(*) FROM users WHERE username LIKE 'Gone%'")->Int(0); });
  // The few that a hashing thread took before the hang-up was seen may finish.
  EXPECT_LT(made, kGone / 3) << "registrations whose clients had gone were still made";
}

// The parameter is the backend; with "sqlite" as the only value each test runs once.
INSTANTIATE_TEST_SUITE_P(Backends, HttpServerTest, ::testing::Values("sqlite"), ::zv::test::BackendName);

}  // namespace
}  // namespace zv::test
