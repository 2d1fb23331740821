// Three ways players broke a room, each once over a real zorvanes-realtime on loopback
// with headless clients: the master readying and unreadying within a tenth of a second,
// a player leaving once the countdown has begun (and once the match has loaded), and the
// master leaving a full lobby of bots.
#include <gtest/gtest.h>

#include "app/common/match_harness.h"
#include "match/game_controller.h"
#include "platform/net/net_client.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "rooms/lobby/connection_manager.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"
#include "support/realtime_process.h"

namespace zv::game {
namespace {

class Realtime : public test_support::RealtimeProcess {
 public:
  Realtime() : RealtimeProcess(ZV_REALTIME_BIN, {"--region", "eu", "--run-for", "300"}) {}
};

class LobbyFaults : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(realtime_.up()) << "zorvanes-realtime did not start"; }

  std::unique_ptr<MatchHarness> Clients(int n) {
    HarnessOptions o;
    o.humans = 0;
    o.server = realtime_.address();
    // Signed with the key the server was started with, as the web backend signs them at login.
    for (int i = 0; i < n; ++i) o.tickets.push_back(test_support::TestTicket("P" + std::to_string(i)));
    auto h = std::make_unique<MatchHarness>(o);
    for (int i = 0; i < n; ++i) h->AddMenuClient("P" + std::to_string(i));
    EXPECT_TRUE(h->StepUntil(
        [&] {
          for (int i = 0; i < n; ++i) {
            if (!h->player(i).net->InLobby()) return false;
          }
          return true;
        },
        10.0));
    return h;
  }
  // Client 0 makes a locked four-place room (no bots); the others join it.
  bool FillLockedRoom(MatchHarness& h) {
    h.With(0, [] {
      ConnectionManager* cm = ConnectionManager::Instance();
      cm->roomNameInputField->SetText("Den");
      cm->roomPasswordInputField->SetText("pw");
      cm->maxPlayersText->text = "4";
      cm->SetMatchMakingType(MatchMakingType::Custom);
      cm->CreateRoom();
      return 0;
    });
    if (!h.StepUntil([&] { return h.player(0).net->InRoom(); }, 5.0)) return false;
    for (int i = 1; i < h.size(); ++i) h.With(i, [] { return ConnectionManager::Instance()->JoinRoom("Den", "pw"), 0; });
    // Two of the four cross to blue.
    if (!h.StepUntil([&] { return InRoom(h) == h.size(); }, 5.0)) return false;
    for (int i = 2; i < 4; ++i) h.With(i, [] { return ConnectionManager::Instance()->ChangeTeam(), 0; });
    h.Advance(0.5);
    return true;
  }
  static int InRoom(MatchHarness& h) {
    int n = 0;
    for (int i = 0; i < h.size(); ++i) n += h.player(i).net->InRoom() ? 1 : 0;
    return n;
  }
  static bool InMatch(MatchHarness& h, int i) {
    return h.With(i, [&] { return App::Current()->scene().name() == "GameScene" && GameController::Instance(); });
  }
  static int InMatchCount(MatchHarness& h) {
    int n = 0;
    for (int i = 0; i < h.size(); ++i) n += InMatch(h, i) ? 1 : 0;
    return n;
  }
  // The room's flags as client i knows them (false out of a room).
  static bool RoomOpen(MatchHarness& h, int i) {
    const net::NetRoom* r = h.player(i).net->room();
    return r && r->isOpen;
  }
  static bool RoomVisible(MatchHarness& h, int i) {
    const net::NetRoom* r = h.player(i).net->room();
    return r && r->isVisible;
  }
  static void ToggleReady(MatchHarness& h, int i) {
    h.With(i, [] { return ConnectionManager::Instance()->ChangeReadyStatus(), 0; });
  }
  static bool Starting(MatchHarness& h, int i) {
    ConnectionManager* cm = h.connection(i);
    return cm && cm->starting();
  }

  Realtime realtime_;
};

TEST_F(LobbyFaults, TheMastersReadyAndUnreadyWithinATenthOfASecondLoadsNobody) {
  auto h = Clients(4);
  ASSERT_TRUE(FillLockedRoom(*h));
  for (int i = 1; i < 4; ++i) ToggleReady(*h, i);
  h->Advance(1.0);
  // The master readies and takes it back at once, three times, as a player who misclicks.
  for (int k = 0; k < 3; ++k) {
    ToggleReady(*h, 0);
    h->Advance(0.08);
    ToggleReady(*h, 0);
    h->Advance(7.0);
    EXPECT_EQ(InMatchCount(*h), 0) << "round " << k << ": nobody loads a match the master called off";
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Starting(*h, i)) << "round " << k << ", client " << i;
  }
  // Then he means it: everyone loads and the match starts for all four.
  ToggleReady(*h, 0);
  ASSERT_TRUE(h->StepUntil([&] { return InMatchCount(*h) == 4; }, 10.0));
  ASSERT_TRUE(h->StepUntil(
      [&] {
        for (int i = 0; i < 4; ++i) {
          if (!h->controller(i)->isStart) return false;
        }
        return true;
      },
      10.0));
  for (int i = 0; i < 4; ++i) {
    const int spawn = h->With(i, [] { return RoomLink::Player(RoomLink::LocalActor(), vocab::player::SpawnIndex, -1); });
    const Team team = h->With(i, [] { return RoomLink::PlayerTeam(RoomLink::LocalActor()); });
    EXPECT_EQ(spawn % 2 == 1, team == Team::Red) << "client " << i << " spawns on its own side";
  }
}

TEST_F(LobbyFaults, ALeaverDuringTheCountdownCallsItOffAndALeaverAfterTheLoadIsNotWaitedFor) {
  auto h = Clients(4);
  ASSERT_TRUE(FillLockedRoom(*h));
  for (int i = 0; i < 4; ++i) ToggleReady(*h, i);
  ASSERT_TRUE(h->StepUntil([&] { return Starting(*h, 1) && Starting(*h, 3); }, 5.0));
  h->Advance(2.0);
  h->With(3, [] { return ConnectionManager::Instance()->LeaveRoom(), 0; });
  h->Advance(6.0);
  EXPECT_EQ(InMatchCount(*h), 0) << "three of four places: no match";
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(Starting(*h, i)) << "the countdown is off on client " << i;
  EXPECT_TRUE(RoomOpen(*h, 0)) << "the room takes a new player";
  EXPECT_TRUE(RoomVisible(*h, 0));
  // He comes back; this time the last player leaves just after everyone loaded.
  h->With(3, [] { return ConnectionManager::Instance()->JoinRoom("Den", "pw"), 0; });
  ASSERT_TRUE(h->StepUntil([&] { return h->player(3).net->InRoom(); }, 5.0));
  h->Advance(0.5);  // the lobby shows before he can click
  h->With(3, [] {
    ConnectionManager::Instance()->ChangeTeam();
    ConnectionManager::Instance()->ChangeReadyStatus();
    return 0;
  });
  ASSERT_TRUE(h->StepUntil([&] { return InMatch(*h, 3); }, 10.0)) << [&] {
    std::string why;
    for (int i = 0; i < 4; ++i) {
      why += h->With(i, [&] {
        ConnectionManager* cm = ConnectionManager::Instance();
        return "client " + std::to_string(i) + ": rows " + std::to_string(cm ? cm->readyRows() : -1) + " ready, " +
               std::to_string(RoomLink::Players().size()) + " players, team " +
               std::string(TeamName(RoomLink::PlayerTeam(RoomLink::LocalActor()))) + ", ready " +
               std::to_string(RoomLink::Player(RoomLink::LocalActor(), vocab::player::ReadyStatus, false)) + "; ";
      });
    }
    return why;
  }();
  h->With(3, [] { return GameController::Instance()->Quit(), 0; });
  ASSERT_TRUE(h->StepUntil(
      [&] {
        for (int i = 0; i < 3; ++i) {
          if (!InMatch(*h, i) || !h->controller(i)->isStart) return false;
        }
        return true;
      },
      8.0))
      << "the three who stayed play";
}

TEST_F(LobbyFaults, ANewMasterReopensAndRefillsTheFullLobbyTheOldOneLeft) {
  auto h = Clients(2);
  h->With(0, [] { return ConnectionManager::Instance()->Host(0), 0; });
  ASSERT_TRUE(h->StepUntil([&] { return h->player(0).net->InRoom(); }, 8.0));
  h->With(1, [] { return ConnectionManager::Instance()->JoinRoom("P0", ""), 0; });
  ASSERT_TRUE(h->StepUntil([&] { return h->player(1).net->InRoom(); }, 5.0));
  auto bots = [&] { return h->With(1, [] { return RoomAIList::aiList().size(); }); };
  ASSERT_TRUE(h->StepUntil([&] { return bots() == 2u; }, 20.0));
  ASSERT_TRUE(h->StepUntil([&] { return !RoomOpen(*h, 1); }, 2.0)) << "full: closed";
  h->With(0, [] { return ConnectionManager::Instance()->LeaveRoom(), 0; });
  ASSERT_TRUE(h->StepUntil([&] { return h->player(1).net->IsMasterClient(); }, 5.0));
  ASSERT_TRUE(h->StepUntil([&] { return RoomOpen(*h, 1); }, 3.0)) << "the new master reopens it";
  ASSERT_TRUE(h->StepUntil([&] { return bots() == 3u; }, 9.0)) << "and fills the place with a bot";
  EXPECT_TRUE(h->StepUntil([&] { return !RoomOpen(*h, 1); }, 2.0)) << "full again";
}

}  // namespace
}  // namespace zv::game
