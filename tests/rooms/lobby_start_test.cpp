// The lobby's way to the start as a player sees it: the countdown in front of the lock
// screen and the hint to ready, the uneven-teams warning once dismissed, a late joiner's
// bot teams under jitter, and a dropped connection said and mended on the next action.
#include <gtest/gtest.h>

#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "rooms/lobby_fleet.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"

namespace zv::game {
namespace {

using test::LobbyFleet;

bool InRoom(LobbyFleet& f, int i) { return f.net(i).InRoom(); }
std::vector<Team> BotTeams(LobbyFleet& f, int i) {
  return f.With(i, [] {
    std::vector<Team> out;
    for (const AIParticipant& b : RoomAIList::aiList()) out.push_back(b.team);
    return out;
  });
}
// Four players in client 0's locked room (no bots come), `blue` of them crossed to blue.
void FourInALockedRoom(LobbyFleet& f, int blue) {
  for (int i = 0; i < 4; ++i) f.Add("P" + std::to_string(i));
  f.With(0, [] {
    ConnectionManager* cm = ConnectionManager::Instance();
    cm->roomNameInputField->SetText("Den");
    cm->roomPasswordInputField->SetText("pw");
    cm->maxPlayersText->text = "4";
    cm->SetMatchMakingType(MatchMakingType::Custom);
    cm->CreateRoom();
  });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0); }, 5.0));
  for (int i = 1; i < 4; ++i) f.With(i, [] { ConnectionManager::Instance()->JoinRoom("Den", "pw"); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 1) && InRoom(f, 2) && InRoom(f, 3); }, 5.0));
  f.Advance(0.3);
  for (int i = 4 - blue; i < 4; ++i) f.With(i, [] { ConnectionManager::Instance()->ChangeTeam(); });
  f.Advance(0.3);
}
std::string Toast(LobbyFleet& f, int i) {
  return f.With(i, [] {
    GameObject* t = App::Current()->scene().Find("Notification");
    ui::Text* text = t ? t->GetComponentInChildren<ui::Text>() : nullptr;
    return text ? text->text : std::string();
  });
}

TEST(LobbyStart, TheCountdownReadsInFrontOfTheLockScreenAndAFullLobbyAsksTheLastPlayerToReady) {
  LobbyFleet f;
  FourInALockedRoom(f, 2);
  for (int i = 0; i < 3; ++i) f.With(i, [] { ConnectionManager::Instance()->ChangeReadyStatus(); });
  f.Advance(0.5);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(f.Cm(i)->readyHint->activeSelf(), i == 3) << "only the one not ready is asked, client " << i;
  }
  f.With(3, [] { ConnectionManager::Instance()->ChangeReadyStatus(); });
  ASSERT_TRUE(f.StepUntil([&] { return f.Cm(3)->starting(); }, 2.0));
  ConnectionManager* cm = f.Cm(3);
  EXPECT_FALSE(cm->readyHint->activeSelf());
  EXPECT_TRUE(cm->lockScreen->activeSelf());
  EXPECT_EQ(&cm->countdownText->transform().parent()->gameObject(), cm->lockScreen.get()) << "on the lock screen";
  const Transform& screen = *cm->lockScreen->transform().parent();
  EXPECT_EQ(screen.GetChild(screen.childCount() - 1), &cm->lockScreen->transform()) << "in front of the lobby";
  // Every line in turn, each a second, the last one before the load.
  std::vector<std::string> shown;
  ASSERT_TRUE(f.StepUntil(
      [&] {
        ConnectionManager* c = f.Cm(3);
        if (!c) return true;
        const std::string& now = c->countdownText->text;
        if (!now.empty() && (shown.empty() || shown.back() != now)) shown.push_back(now);
        return false;
      },
      8.0));
  const std::vector<std::string> expected = {"<color=#00FF00>5</color>", "<color=#00FF00>4</color>",
                                             "<color=#00FF00>3</color>", "<color=#00FF00>2</color>",
                                             "<color=#00FF00>1</color>", "<color=#00FF00>Lets Play...!!!</color>"};
  EXPECT_EQ(shown, expected);
}

TEST(LobbyStart, TheUnevenTeamsWarningStaysDismissedWhileTheRoomStaysUneven) {
  LobbyFleet f;
  FourInALockedRoom(f, 1);
  for (int i = 0; i < 4; ++i) f.With(i, [] { ConnectionManager::Instance()->ChangeReadyStatus(); });
  ASSERT_TRUE(f.StepUntil([&] { return f.Cm(0)->teamUnbalanced->activeSelf(); }, 2.0));
  f.With(0, [] { ConnectionManager::Instance()->DismissUnbalanced(); });
  f.Advance(2.0);
  EXPECT_FALSE(f.Cm(0)->teamUnbalanced->activeSelf()) << "OK is not undone by the next refresh";
  EXPECT_TRUE(f.Cm(1)->teamUnbalanced->activeSelf()) << "the others still see theirs";
  // Someone unreadies and readies again: the situation is new, so is the warning.
  f.With(1, [] { ConnectionManager::Instance()->ChangeReadyStatus(); });
  f.Advance(0.5);
  f.With(1, [] { ConnectionManager::Instance()->ChangeReadyStatus(); });
  ASSERT_TRUE(f.StepUntil([&] { return f.Cm(0)->teamUnbalanced->activeSelf(); }, 2.0));
  // Balanced, the warning goes and the start comes.
  f.With(1, [] {
    ConnectionManager::Instance()->ChangeReadyStatus();
    ConnectionManager::Instance()->ChangeTeam();
    ConnectionManager::Instance()->ChangeReadyStatus();
  });
  ASSERT_TRUE(f.StepUntil([&] { return f.Cm(0)->starting(); }, 2.0));
  EXPECT_FALSE(f.Cm(0)->teamUnbalanced->activeSelf());
}

TEST(LobbyStart, ALateJoinerTakesTheBotTeamsOfTheMastersRecordUnderJitter) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    LobbyFleet f;
    f.link.delay = 0.02;
    f.link.jitter = 0.03;
    f.link.seed = seed;
    f.Add("Host", false, seed);
    f.With(0, [] { ConnectionManager::Instance()->Host(1); });
    ASSERT_TRUE(f.StepUntil([&] { return BotTeams(f, 0).size() == 3u; }, 30.0));
    f.Add("Late", false, seed);
    f.With(1, [] { ConnectionManager::Instance()->JoinRoom("Host", ""); });
    ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 1) && BotTeams(f, 1).size() == 3u; }, 5.0));
    f.Advance(0.5);
    EXPECT_EQ(BotTeams(f, 1), BotTeams(f, 0));
    ASSERT_TRUE(f.StepUntil([&] { return BotTeams(f, 0).size() == 4u; }, 10.0));
    ASSERT_TRUE(f.StepUntil([&] { return BotTeams(f, 1).size() == 4u; }, 2.0));
    f.Advance(0.5);
    EXPECT_EQ(BotTeams(f, 1), BotTeams(f, 0)) << "and the next bot too";
  }
}

TEST(LobbyStart, ADroppedConnectionIsSaidAtOnceAndTheNextPlayReconnects) {
  LobbyFleet f;
  f.link.timeout = 2.0;
  f.Add("Solo");
  ASSERT_TRUE(f.net(0).InLobby());
  f.hub().SetLinkDown(1, true);  // the fleet's only link
  ASSERT_TRUE(f.StepUntil([&] { return !f.net(0).IsConnected(); }, 5.0));
  f.Step();
  EXPECT_EQ(Toast(f, 0), "The connection to the room service was lost. Try again to reconnect.");
  f.Advance(6.0);  // the toast goes; nothing else happens by itself
  f.With(0, [] { ConnectionManager::Instance()->Host(0); });
  EXPECT_EQ(Toast(f, 0), "The connection to the room service was lost. Try again to reconnect.");
  EXPECT_FALSE(f.Cm(0)->matchMakingLoading->activeSelf()) << "no search that cannot run";
  ASSERT_TRUE(f.StepUntil([&] { return f.net(0).InLobby(); }, 5.0)) << "that press reconnected";
  f.With(0, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0); }, 8.0)) << "and the next one plays";
}

}  // namespace
}  // namespace zv::game
