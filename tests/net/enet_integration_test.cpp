// The real zorvanes-realtime process and two headless clients over ENet on loopback.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "net/net_fleet.h"
#include "support/realtime_process.h"

namespace zv::net::testing {
namespace {

// The server on a free loopback port with two regions, stopped by its pid at the end.
class ServerProcess : public test_support::RealtimeProcess {
 public:
  // Two regions let the client's choice show. The server also ends by itself after 60 s, so a test
  // that is cut short does not leave it running for good.
  ServerProcess() : RealtimeProcess(ZV_REALTIME_BIN, {"--region", "eu", "--region", "us", "--run-for", "60"}) {}
};

struct RealClient {
  App app{QuietApp("it")};
  NetClient& net = app.Service<NetClient>();
  Journal journal;
  Listener listener;

  RealClient(const std::string& name, uint16_t port, double timeout = NetSettings{}.backgroundTimeout) {
    app.RegisterScene("MainMenu", [](Scene&) {});
    app.RegisterTemplate("Player", [this](GameObject& g) {
      g.AddComponent<NetworkView>();
      auto* p = g.AddComponent<Probe>();
      p->journal = &journal;
      g.GetComponent<NetworkView>()->AddObserved(p);
    });
    app.LoadSceneNow("MainMenu");
    Probe::RegisterRpcs(net.rpcs());
    listener.journal = &journal;
    net.AddCallbackTarget(&listener);
    NetSettings s;
    s.host = "127.0.0.1";
    s.port = port;
    s.gameVersion = kVersion;
    s.userId = name;
    s.ticket = test_support::TestTicket(name);
    s.nickName = name;
    s.preferredRegion = 1;
    s.backgroundTimeout = timeout;
    net.ConnectUsingSettings(s);
  }
};

// Steps the clients in real time until `done` holds or `seconds` pass.
bool RunUntil(std::vector<RealClient*> clients, const std::function<bool()>& done, double seconds = 10) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    // The condition is tested before any step, so one that already holds returns at once.
    if (done()) return true;
    // Each round advances the app by 1/60 s but sleeps only 4 ms, so app time can run up to about
    // four times as fast as the clock on the wall. The deadline above is in real time.
    for (RealClient* c : clients) c->app.Step(1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  // One last look, for a condition that came true in the final step before the deadline.
  return done();
}

TEST(EnetIntegration, TwoClientsCreateListJoinExchangeAndLeave) {
  ServerProcess server;
  ASSERT_NE(server.port(), 0) << "the server did not report its port";
  RealClient ann("ann", server.port());
  RealClient bob("bob", server.port());
  ASSERT_TRUE(RunUntil({&ann, &bob}, [&] { return ann.net.InLobby() && bob.net.InLobby(); }));
  ASSERT_NE(ann.net.region(), nullptr);
  EXPECT_EQ(ann.net.region()->code, "us");
  EXPECT_EQ(ann.net.regions().size(), 2u);

  ASSERT_TRUE(ann.net.CreateRoom("it-room", Fleet::GameRoom(4)));
  // Being in the room is not enough: the server must also have listed it to bob, whose list may
  // still be empty when this is first asked.
  ASSERT_TRUE(RunUntil({&ann, &bob}, [&] {
    auto& list = bob.net.roomList();
    return ann.net.InRoom() && !list.empty() && list[0].name == "it-room";
  }));
  EXPECT_EQ(bob.net.roomList()[0].maxPlayers.value, 4);
  ASSERT_TRUE(bob.net.JoinRoom("it-room"));
  // Both sides are awaited, since ann learns of bob's arrival by a message of its own.
  ASSERT_TRUE(RunUntil({&ann, &bob}, [&] { return bob.net.InRoom() && ann.net.room()->playerCount() == 2; }));

  GameObject* p = nullptr;
  {
    // Two apps live in this process, and the new object has to be created in ann's.
    AppScope scope(ann.app);
    p = ann.net.Instantiate("Player", Vec3(5, 0, 0), Quat(1, 0, 0, 0));
  }
  ASSERT_NE(p, nullptr);
  int32_t id = p->GetComponent<NetworkView>()->viewID();
  p->GetComponent<NetworkView>()->RPC("DashRPC", RpcTarget::AllBuffered, Vec3(9, 0, 0));
  ASSERT_TRUE(RunUntil({&ann, &bob}, [&] {
    // The view is null until the spawn has arrived, and stream records and the call travel
    // separately, so all three are awaited together. The count of exactly 1 also excludes a call
    // that is delivered twice.
    Probe* probe = bob.net.FindView(id) ? bob.net.FindView(id)->GetComponent<Probe>() : nullptr;
    return probe && probe->received.size() >= 5 && bob.journal.Count("rpc " + std::to_string(id) + " DashRPC 9") == 1;
  }));
  EXPECT_EQ(bob.net.FindView(id)->GetComponent<Probe>()->received.back().x, 5.f);
  EXPECT_GT(ann.net.GetPing(), -1);

  ASSERT_TRUE(bob.net.LeaveRoom());
  ASSERT_TRUE(RunUntil({&ann, &bob}, [&] { return bob.net.InLobby() && ann.journal.Count("player left bob") == 1; }));
  EXPECT_EQ(ann.net.room()->playerCount(), 1);
  // Leaving the room removes its networked objects from bob's scene, while ann keeps the room and
  // plays on.
  EXPECT_EQ(bob.net.FindView(id), nullptr);
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A player learns within seconds, in words, that the server is gone: it never answered,
// it died, or it shut down (and said so).
TEST(EnetIntegration, ALostServerIsNoticedWithinTheTimeOutWithAClearReason) {
  constexpr double kTimeout = 2.0;
  uint16_t deadPort = 0;
  {
    // This server is started only to learn a port that was free a moment ago. It is stopped at the
    // end of the block, so nothing answers there any more.
    ServerProcess gone;
    deadPort = gone.port();
  }
  ASSERT_NE(deadPort, 0);
  auto start = std::chrono::steady_clock::now();
  RealClient lonely("lonely", deadPort, kTimeout);
  ASSERT_TRUE(RunUntil({&lonely}, [&] { return lonely.net.state() == ClientState::Disconnected; }, 8));
  // RunUntil allows 8 s so that a slow client still gets here and fails with its time; the real
  // limit is 5 s, the time-out of 2 s and 3 s of margin.
  EXPECT_LT(Seconds(start), kTimeout + 3);
  // The text names the time-out in seconds, so a change of kTimeout has to be made in the expected
  // messages too.
  EXPECT_EQ(lonely.journal.Count("connect failed Could not reach the server at 127.0.0.1:" + std::to_string(deadPort) +
                                 ": no answer for 2 seconds."),
            1u);

  struct Case {
    int signal;
    std::string reason;
    double within;
  };
  // SIGKILL cannot be caught, so the server says nothing and the client has to wait out its
  // time-out. After SIGTERM the server can say goodbye; 1.5 s is below the 2 s time-out, so
  // passing proves that the message ended the connection and not the silence.
  for (const Case& c : {Case{SIGKILL, "Lost the connection to the server: no answer for 2 seconds.", kTimeout + 3},
                        Case{SIGTERM, "The server shut down.", 1.5}}) {
    ServerProcess server;
    ASSERT_NE(server.port(), 0);
    RealClient ann("ann", server.port(), kTimeout);
    ASSERT_TRUE(RunUntil({&ann}, [&] { return ann.net.InLobby(); }));
    ASSERT_TRUE(ann.net.CreateRoom("r", Fleet::GameRoom(4)));
    ASSERT_TRUE(RunUntil({&ann}, [&] { return ann.net.InRoom(); }));
    server.Stop(c.signal);
    start = std::chrono::steady_clock::now();
    ASSERT_TRUE(RunUntil({&ann}, [&] { return ann.net.state() == ClientState::Disconnected; }, 8)) << c.reason;
    EXPECT_LT(Seconds(start), c.within) << c.reason;
    EXPECT_EQ(ann.journal.Count("disconnected " + c.reason), 1u) << ann.net.lastDisconnectReason();
    EXPECT_EQ(ann.net.lastDisconnectReason(), c.reason);
  }
}

// A full server says so instead of leaving the client waiting.
TEST(EnetIntegration, AFullServerAnswersServerFull) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(ZV_REALTIME_BIN, ZV_REALTIME_BIN, "--listen", "127.0.0.1:0", "--max-peers", "1", "--run-for", "30",
          "--server-key-file", test_support::TestServerKeyFile().c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  char line[256] = {};
  unsigned port = 0;
  if (f && fgets(line, sizeof line, f)) std::sscanf(line, "listening 127.0.0.1:%u", &port);
  if (f) fclose(f);
  ASSERT_NE(port, 0u);
  RealClient ann("ann", uint16_t(port));
  ASSERT_TRUE(RunUntil({&ann}, [&] { return ann.net.InLobby(); }));
  RealClient bob("bob", uint16_t(port));
  ASSERT_TRUE(RunUntil({&ann, &bob}, [&] { return bob.net.state() == ClientState::Disconnected; }));
  EXPECT_EQ(bob.net.lastDisconnectReason(), "The server is full. Try again in a moment.");
  EXPECT_TRUE(ann.net.InLobby());
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace
}  // namespace zv::net::testing
