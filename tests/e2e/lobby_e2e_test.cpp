// The road into a match over the real servers on loopback: players log in to
// zorvanes-web, connect to zorvanes-realtime, find one room by the quick search (or a
// password room), the master fills bots, everyone is ready, the countdown loads
// "GameScene" on every client and the match plays with the same score and clock on all.
// ZV_E2E_MATCH_SECONDS sets how long the match plays (default 20; 400 plays to the end).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

#include <httplib.h>

#include "app/common/match_harness.h"
#include "characters/ai_controller.h"
#include "match/game_controller.h"
#include "match/match_timer.h"
#include "platform/net/net_client.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "rooms/lobby/connection_manager.h"
#include "rooms/lobby/lobby_rows.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"
#include "web/server_process.h"
#include "support/realtime_process.h"

namespace zv::game {
namespace {

// zorvanes-realtime on a free loopback port, stopped by its pid.
class Realtime : public test_support::RealtimeProcess {
 public:
  // The fixture holds this as a member, so it is constructed before SetUp, which then only has to
  // ask whether the server is up.
  Realtime() : RealtimeProcess(ZV_REALTIME_BIN, {"--region", "eu", "--run-for", "900"}) {}
};

class LobbyEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web_.Start({"--db", "sqlite:" + dir_.path() + "/zv.db", "--pwhash-cost", "min", "--server-key-file",
                            test_support::TestServerKeyFile()},
                           dir_.path() + "/web.log"))
        << test::ReadFile(dir_.path() + "/web.log");
    ASSERT_TRUE(realtime_.up()) << "zorvanes-realtime did not start";
    const char* s = std::getenv("ZV_E2E_MATCH_SECONDS");
    matchSeconds_ = s ? std::atof(s) : 20.0;
  }

  // Registers and logs in over HTTP (the login's reply is the bare user id), then takes
  // the session's room ticket, which the player's client connects with.
  bool LogIn(const std::string& name) {
    httplib::Client http("127.0.0.1", web_.port());
    const std::string q = "Username=" + name + "&Password=secret1&Email=" + name + "%40example.org";
    auto reg = http.Get("/Zorvanes/WebServices/Register.php?" + q);
    if (!reg || reg->body != "Registered Successfully") return false;
    auto login = http.Get("/Zorvanes/WebServices/Login.php?Username=" + name + "&Password=secret1");
    if (!login || !std::regex_match(login->body, std::regex("[1-9][0-9]*"))) return false;
    std::string cookie = login->get_header_value("Set-Cookie");
    auto ticket = http.Get("/Zorvanes/WebServices/RoomTicket.php", {{"Cookie", cookie.substr(0, cookie.find(';'))}});
    if (!ticket || ticket->status != 200) return false;
    tickets_.push_back(ticket->body);
    return true;
  }

  HarnessOptions Options(int humans, int bots, std::vector<std::string> names) {
    HarnessOptions o;
    o.humans = humans;
    o.bots = bots;
    o.server = realtime_.address();
    o.names = std::move(names);
    o.tickets = tickets_;
    return o;
  }

  // Plays until the match ends on every client or the time is up, then checks that all
  // clients agree on the score and the clock.
  void PlayAndCompare(MatchHarness& h, const std::vector<int>& clients) {
    // Each client gets its own striker script, bound to its own app.
    for (int i : clients) h.player(i).script = MatchHarness::Striker(*h.player(i).app);
    auto allDone = [&] {
      for (int i : clients) {
        if (!h.controller(i)->isMatchComplete) return false;
      }
      return true;
    };
    // Every clock runs from the first "GO" on.
    ASSERT_TRUE(h.StepUntil(
        [&] {
          for (int i : clients) {
            if (!h.controller(i)->timer->enabled()) return false;
          }
          return true;
        },
        10.0));
    // The result is ignored because running out of time is allowed here: with the default 20
    // seconds the match is normally still going when the scores are compared.
    h.StepUntil(allDone, matchSeconds_);
    std::vector<std::pair<int, int>> scores;
    std::vector<float> clocks;
    for (int i : clients) {
      scores.push_back(h.With(i, [] {
        // The fallback of -1 tells a missing room property apart from a real score of 0.
        return std::make_pair(RoomLink::Room(vocab::room::RedTeamScore, -1), RoomLink::Room(vocab::room::BlueTeamScore, -1));
      }));
      clocks.push_back(h.controller(i)->timer->timeLeft);
    }
    // Every client is measured against the first. Scores must be equal, while clocks may differ by
    // up to half a second because each client keeps its own.
    for (size_t k = 1; k < scores.size(); ++k) {
      EXPECT_EQ(scores[k], scores[0]) << "client " << clients[k];
      EXPECT_NEAR(clocks[k], clocks[0], 0.5f) << "client " << clients[k];
    }
    if (matchSeconds_ >= 330.0) EXPECT_TRUE(allDone()) << "the match ends within its 300 s and a pause or two";
    std::printf("[ e2e ] score red %d blue %d, clock %.1f s left, complete %d\n", scores[0].first, scores[0].second,
                clocks[0], allDone() ? 1 : 0);
  }

  test::TempDir dir_;
  test::ServerProcess web_;
  Realtime realtime_;
  double matchSeconds_ = 20.0;
  std::vector<std::string> tickets_;  // of the players logged in, in order
};

TEST_F(LobbyEndToEnd, TwoPlayersPickDuoAndPlayWithTwoBots) {
  ASSERT_TRUE(LogIn("Alice"));
  ASSERT_TRUE(LogIn("Bruno"));
  MatchHarness h(Options(2, 2, {"Alice", "Bruno"}));
  ASSERT_TRUE(h.StartThroughLobby());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(h.With(i, [] { return App::Current()->scene().name(); }), "GameScene");
    EXPECT_EQ(h.With(i, [] { return RoomAIList::aiList().size(); }), 2u) << i;
    // Both clients must report the room named after Alice; had Bruno's search opened a second
    // room, the names would differ.
    EXPECT_EQ(h.player(i).net->room()->name, "Alice") << "one room, found by the search";
  }
  // The bots steer on the master: they leave their spawn points.
  ASSERT_TRUE(h.StepUntil([&] { return h.controller(0)->isStart; }, 10.0));
  // Either client may be the master, so the test asks for it before reading the bots where they
  // are steered.
  const int master = h.player(0).net->IsMasterClient() ? 0 : 1;
  auto botSpots = [&] {
    return h.With(master, [] {
      std::vector<Vec3> out;
      for (AIController* b : App::Current()->scene().FindObjectsOfType<AIController>()) {
        out.push_back(b->transform().position());
      }
      return out;
    });
  };
  h.Advance(5.0);
  const auto before = botSpots();
  ASSERT_EQ(before.size(), 2u);
  h.Advance(3.0);
  const auto after = botSpots();
  ASSERT_EQ(after.size(), 2u);
  // The two distances are added, so one bot may stand still: 0 and 2.5 pass, while 1 and 1 do not
  // exceed the limit. This compares bots by index and so needs the search to list them in the same
  // order both times.
  EXPECT_GT(Distance(before[0], after[0]) + Distance(before[1], after[1]), 2.f);
  PlayAndCompare(h, {0, 1});
}

TEST_F(LobbyEndToEnd, APasswordRoomKeepsOutAWrongPasswordAndStartsWithoutBots) {
  const std::vector<std::string> names = {"Host", "Mate", "Third", "Fourth", "Stranger"};
  for (const auto& n : names) ASSERT_TRUE(LogIn(n));
  MatchHarness h(Options(0, 0, {}));
  for (const auto& n : names) h.AddMenuClient(n);
  ASSERT_TRUE(h.StepUntil(
      [&] {
        for (int i = 0; i < h.size(); ++i) {
          if (!h.player(i).net->InLobby()) return false;
        }
        return true;
      },
      10.0));
  h.With(0, [] {
    ConnectionManager* cm = ConnectionManager::Instance();
    cm->roomNameInputField->SetText("Vault");
    cm->roomPasswordInputField->SetText("sesame");
    cm->maxPlayersText->text = "4";
    cm->SetMatchMakingType(MatchMakingType::Custom);
    cm->CreateRoom();
    return 0;
  });
  ASSERT_TRUE(h.StepUntil([&] { return h.player(0).net->InRoom(); }, 5.0));
  auto seesRoom = [&](int i) { return h.connection(i)->roomListItems.count("Vault") > 0; };
  ASSERT_TRUE(h.StepUntil([&] { return seesRoom(1) && seesRoom(2) && seesRoom(3) && seesRoom(4); }, 10.0));
  auto tryJoin = [&](int i, const std::string& password) {
    h.With(i, [&] {
      ConnectionManager* cm = ConnectionManager::Instance();
      RoomListItem* row = cm->roomListItems.at("Vault").get();
      EXPECT_TRUE(row->lockImage->activeSelf()) << "the browser shows the lock";
      row->JoinRoom();
      cm->roomJoinInputField->SetText(password);
      cm->JoinRoom();
      return 0;
    });
  };
  const int stranger = 4;
  tryJoin(stranger, "open sesame");
  ASSERT_TRUE(h.StepUntil([&] { return h.connection(stranger)->wrongPasswordAlpha() > 200; }, 2.0))
      << "the server's refusal shows the red label";
  h.Advance(kWrongPasswordHoldSeconds + 1.5);
  EXPECT_EQ(h.connection(stranger)->wrongPasswordAlpha(), 0) << "faded";
  EXPECT_TRUE(h.player(stranger).net->InLobby()) << "the server kept it out";
  for (int i = 1; i <= 3; ++i) tryJoin(i, "sesame");
  ASSERT_TRUE(h.StepUntil(
      [&] { return h.player(1).net->InRoom() && h.player(2).net->InRoom() && h.player(3).net->InRoom(); }, 10.0));
  for (int i = 0; i < 4; ++i) {
    h.With(i, [&] {
      if (i >= 2) ConnectionManager::Instance()->ChangeTeam();
      ConnectionManager::Instance()->ChangeReadyStatus();
      return 0;
    });
  }
  ASSERT_TRUE(h.StepUntil(
      [&] {
        for (int i = 0; i < 4; ++i) {
          if (h.With(i, [] { return App::Current()->scene().name(); }) != "GameScene" || !h.controller(i)->localPlayer()) {
            return false;
          }
        }
        return true;
      },
      20.0));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(h.With(i, [] { return RoomAIList::aiList().empty(); })) << "no bots";
  EXPECT_TRUE(h.player(stranger).net->InLobby());
  PlayAndCompare(h, {0, 1, 2, 3});
}

}  // namespace
}  // namespace zv::game
