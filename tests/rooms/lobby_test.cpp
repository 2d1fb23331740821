// The road from the menu into a match over an in-process room server: the quick search
// and its timing, custom and locked rooms, the room browser, bot filling and the teams
// it gives, readiness, the balance check, spawn indexes, the countdown and the scene
// load behind a loading tip and back, the lobby chat and a late joiner's bot list.
#include <gtest/gtest.h>

#include <set>

#include "account/screens/friends.h"
#include "frontend/level_manager.h"
#include "frontend/loading_screen.h"
#include "frontend/scenes/front_end_scenes.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "rooms/lobby_fleet.h"
#include "rooms/lobby/lobby_rows.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"

namespace zv::game {
namespace {

using test::LobbyFleet;

// Several clients and a room server share one process, and simulated time moves only when the
// fleet is stepped. Calls that use Instance() or RoomLink run inside With, which makes client i's
// App the current one. A request to create or join is followed by stepping until its effect can be
// seen, with a limit in simulated seconds. The helpers below wrap the common steps, while each
// test builds its own fleet and addresses clients by the order in which they were added.
void Type(const Ref<ui::InputField>& field, const std::string& text) { field->SetText(text); }

// Client i hosts a custom room of `places` with this name and password.
void CreateCustom(LobbyFleet& f, int i, const std::string& name, const std::string& password, int places = 4) {
  // The values go in through the menu's own widgets, the number of places as label text.
  // CreateRoom does not put the client in the room at once, so callers step until InRoom holds.
  f.With(i, [&] {
    ConnectionManager* cm = ConnectionManager::Instance();
    Type(cm->roomNameInputField, name);
    Type(cm->roomPasswordInputField, password);
    cm->maxPlayersText->text = std::to_string(places);
    cm->SetMatchMakingType(MatchMakingType::Custom);
    cm->CreateRoom();
  });
}

std::vector<AIParticipant> Bots(LobbyFleet& f, int i) {
  return f.With(i, [] { return RoomAIList::aiList(); });
}
std::vector<Team> BotTeams(LobbyFleet& f, int i) {
  std::vector<Team> out;
  for (const AIParticipant& b : Bots(f, i)) out.push_back(b.team);
  return out;
}
// Every client's menu gets the friends screen as well.
void WithFriendsScreen(LobbyFleet& f) {
  f.menuExtra = [](Scene& s, ConnectionManager&) {
    auto* friends = s.CreateObject("Friends")->AddComponent<Friends>();
    friends->friendsScreen.Reset(s.CreateObject("FriendsScreen"));
  };
}
bool InRoom(LobbyFleet& f, int i) { return f.net(i).InRoom(); }
bool InMatch(LobbyFleet& f, int i) {
  return f.With(i, [&] { return f.app(i).scene().name() == "GameScene" && GameController::Instance(); });
}

TEST(QuickSearch, FiveRoomsThatDoNotQualifyTakeFourAndAHalfSecondsBeforeCreating) {
  LobbyFleet f;
  for (int i = 0; i < 5; ++i) {
    f.Add("Locker" + std::to_string(i));
    CreateCustom(f, i, "Locked" + std::to_string(i), "pw");
    ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, i); }, 5.0));
  }
  const int searcher = 5;
  f.Add("Searcher");
  // All five locked rooms must be listed before the search starts, since each one adds half a
  // second to the time measured below.
  ASSERT_TRUE(f.StepUntil([&] { return f.net(searcher).roomList().size() == 5u; }, 5.0));
  f.With(searcher, [] { ConnectionManager::Instance()->Host(0); });
  const double begin = f.elapsed();
  // Leaving ConnectedToMaster marks the moment the search ends and a room is requested; the join
  // itself is awaited separately, outside the measured span.
  ASSERT_TRUE(f.StepUntil([&] { return f.net(searcher).state() != net::ClientState::ConnectedToMaster; }, 10.0));
  // 1 + 0.5 + 5 x 0.5 + 0.5 seconds, to within a frame.
  EXPECT_NEAR(f.elapsed() - begin, 4.5, 2 * LobbyFleet::kDt);
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, searcher); }, 5.0));
  EXPECT_EQ(f.net(searcher).room()->name, "Searcher") << "an empty room name takes the nick name";
  EXPECT_EQ(f.net(searcher).room()->maxPlayers, 4);
  auto weatherOf = [&] { return f.With(searcher, [] { return RoomLink::Room(vocab::room::Weather, std::string()); }); };
  // The weather is a room property that may arrive after the room itself, so an empty string here
  // means not yet set.
  ASSERT_TRUE(f.StepUntil([&] { return !weatherOf().empty(); }, 1.0)) << "a matchmade room gets its weather";
  const std::string weather = weatherOf();
  EXPECT_TRUE(weather == "Morning" || weather == "Evening" || weather == "Night") << weather;

  // The locked rooms never get bots, however long their players wait.
  f.Advance(12.0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(Bots(f, i).empty()) << i;
    EXPECT_FALSE(f.Cm(i)->addAIPending()) << i;
  }
  // This is the counterpart of the loop above: the same wait was long enough for bots to appear in
  // an open room, so their absence from the locked ones is not just a matter of time.
  EXPECT_FALSE(Bots(f, searcher).empty()) << "its own open room does";
}

TEST(QuickSearch, JoinsTheFirstOpenRoomOfItsSizeAndNeverALockedOne) {
  LobbyFleet f;
  f.Add("Locker");
  CreateCustom(f, 0, "Locked", "pw");
  f.Add("Trio");
  f.With(1, [] { ConnectionManager::Instance()->Host(1); });
  f.Add("Host");
  // This client searches as well, but a locked room and one of another size give it nothing to
  // join, so it opens a room under its own nick name.
  f.With(2, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0) && InRoom(f, 1) && InRoom(f, 2); }, 10.0));
  f.Add("Joiner");
  // With all three rooms listed the joiner has a real choice to make.
  ASSERT_TRUE(f.StepUntil([&] { return f.net(3).roomList().size() == 3u; }, 5.0));
  f.With(3, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 3); }, 10.0));
  EXPECT_EQ(f.net(3).room()->name, "Host");
}

TEST(Lobby, OneRedPlayerGetsBlueBlueRedBotsWithUniqueNamesAndReadyMarksAfterFiveSeconds) {
  LobbyFleet f;
  f.Add("Solo");
  f.With(0, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0); }, 5.0));
  ASSERT_TRUE(f.StepUntil([&] { return Bots(f, 0).size() == 1u; }, 8.0));
  // The new row's mark: hidden just before 5 s, shown just after.
  const std::string first = Bots(f, 0)[0].nickName;
  f.Advance(4.8);
  // 4.8 s after the bot was seen its mark is still off; the next 0.4 s reach 5.2 s, so the two
  // readings lie on either side of the limit. Rows are keyed by nick name, and at() throws if the
  // bot has none.
  EXPECT_FALSE(f.Cm(0)->playerListItems.at(first)->readyShown());
  f.Advance(0.4);
  EXPECT_TRUE(f.Cm(0)->playerListItems.at(first)->readyShown());

  // Same sequence as in the rule test, now produced by the running lobby: blue, blue on the tie,
  // then red.
  ASSERT_TRUE(f.StepUntil([&] { return Bots(f, 0).size() == 3u; }, 20.0));
  EXPECT_EQ(BotTeams(f, 0), (std::vector<Team>{Team::Blue, Team::Blue, Team::Red}));
  std::set<std::string> names;
  for (const AIParticipant& b : Bots(f, 0)) names.insert(b.nickName);
  EXPECT_EQ(names.size(), 3u);
  f.Advance(1.0);
  EXPECT_FALSE(f.Cm(0)->addAIPending()) << "a full room gets no more bots";
  EXPECT_FALSE(f.net(0).room()->isOpen) << "nor players: it is closed until somebody leaves";
  EXPECT_TRUE(f.net(0).room()->isVisible);
  EXPECT_EQ(f.With(0, [] { return RoomLink::Room(vocab::room::AICount, -1); }), 3);
  // Red rows at the top, blue at the bottom.
  const std::vector<std::string> order = f.Cm(0)->RowOrder();
  ASSERT_EQ(order.size(), 4u);
  // Either red member may come first, the player or the third bot, which is the red one of the
  // three.
  EXPECT_TRUE(order.front() == "Solo" || order.front() == Bots(f, 0)[2].nickName);

  // Nobody starts before the player is ready.
  f.Advance(6.0);
  // The last bot joined about 7 s ago, past the 5 s its ready mark takes, so the player is the one
  // still holding up the start.
  EXPECT_FALSE(f.Cm(0)->starting());
  f.With(0, [] { ConnectionManager::Instance()->ChangeReadyStatus(); });
  // Cm returns null once the client has left the menu, hence the test of the pointer before it is
  // used.
  ASSERT_TRUE(f.StepUntil([&] { return f.Cm(0) && f.Cm(0)->starting(); }, 2.0));
  EXPECT_FALSE(f.Cm(0)->unbalancedShown());
}

TEST(Lobby, TwoPlayersDuoFillsTwoBotsCountsDownAndLoadsTheMatchWithSpawnIndexes) {
  LobbyFleet f;
  f.Add("Anna");
  f.With(0, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0); }, 5.0));
  f.Add("Bert");
  f.With(1, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 1); }, 10.0));
  // Both are ready before the room is full, so the start has to wait for the bots as well.
  for (int i = 0; i < 2; ++i) f.With(i, [] { ConnectionManager::Instance()->ChangeReadyStatus(); });
  ASSERT_TRUE(f.StepUntil([&] { return f.Cm(1)->starting(); }, 40.0));
  // The two players are both red, so each bot finds red ahead (2:0, then 2:1) and goes blue.
  EXPECT_EQ(BotTeams(f, 0), (std::vector<Team>{Team::Blue, Team::Blue}));
  EXPECT_EQ(BotTeams(f, 1), BotTeams(f, 0));
  ASSERT_EQ(Bots(f, 1).size(), 2u);
  for (size_t b = 0; b < 2; ++b) EXPECT_EQ(Bots(f, 1)[b].nickName, Bots(f, 0)[b].nickName) << "the same bots in order";
  EXPECT_EQ(f.With(1, [] { return ConnectionManager::Instance()->roomNameText->text; }), "Anna's Room");
  // Once the match scene is loaded the menu's manager is gone, so the results below are read
  // through RoomLink and the bot list instead.
  ASSERT_TRUE(f.StepUntil([&] { return InMatch(f, 0) && InMatch(f, 1); }, 8.0));
  // The countdown reached both lobbies before the load: 5, 4, 3, 2, 1, "Lets Play...!!!".
  // Red players take 1 and 3 in player order; the blue bots 0 and 2 on the master.
  for (int i = 0; i < 2; ++i) {
    // Anna, client 0, gets 1 and Bert, client 1, gets 3.
    EXPECT_EQ(f.With(i, [] { return RoomLink::Player(RoomLink::LocalActor(), vocab::player::SpawnIndex, -1); }),
              2 * i + 1);
  }
  std::vector<int> botSpawns;
  for (const AIParticipant& b : Bots(f, 0)) botSpawns.push_back(b.spawnIndex);
  // The bots are both blue and no player is, so the even sequence starts with them.
  EXPECT_EQ(botSpawns, (std::vector<int>{0, 2}));
  EXPECT_FALSE(f.net(0).room()->isOpen);
}

// What a client's loading screen shows now: its tip, or empty while it is hidden.
std::string ShownTip(LobbyFleet& f, int i) {
  return f.With(i, [] {
    LevelManager* lm = LevelManager::Instance();
    return lm && lm->loadingScreen && lm->loadingScreen->activeInHierarchy() ? lm->tipText->text : std::string();
  });
}
bool IsTip(const std::string& s) { return std::find(kLoadingTips.begin(), kLoadingTips.end(), s) != kLoadingTips.end(); }

TEST(Lobby, TheWayIntoTheMatchAndBackToTheMenuShowsALoadingTip) {
  LobbyFleet f;
  f.menuExtra = [](Scene& s, ConnectionManager&) { BuildLoadingScreen(s, *BuildRootCanvas(s)); };
  f.Add("Anna");
  f.With(0, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0); }, 5.0));
  f.Add("Bert");
  f.With(1, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 1); }, 10.0));
  for (int i = 0; i < 2; ++i) f.With(i, [] { ConnectionManager::Instance()->ChangeReadyStatus(); });
  ASSERT_TRUE(f.StepUntil([&] { return f.Cm(0)->starting(); }, 40.0));
  EXPECT_EQ(ShownTip(f, 0), "") << "the lobby's countdown shows no loading screen";
  double tipSeconds[2] = {0.0, 0.0};
  bool heldUnderTip[2] = {true, true};
  ASSERT_TRUE(f.StepUntil(
      [&] {
        for (int i = 0; i < 2; ++i) {
          if (InMatch(f, i) || !IsTip(ShownTip(f, i))) continue;
          tipSeconds[i] += LobbyFleet::kDt;
          // the match's first messages wait for its scene instead of meeting the menu
          heldUnderTip[i] = heldUnderTip[i] && !f.net(i).isMessageQueueRunning();
        }
        return InMatch(f, 0) && InMatch(f, 1);
      },
      15.0));
  for (int i = 0; i < 2; ++i) {
    EXPECT_GE(tipSeconds[i], kMinLoadingScreenSeconds - 0.05) << "client " << i << " read a tip on the way in";
    EXPECT_TRUE(heldUnderTip[i]) << i;
    EXPECT_TRUE(f.net(i).isMessageQueueRunning()) << "the match scene takes its messages";
    EXPECT_EQ(ShownTip(f, i), "") << "the match scene starts without it";
  }
  // Held messages lose nothing: both characters and the bots are there and play starts.
  ASSERT_TRUE(f.StepUntil([&] { return f.With(0, [] { return GameController::Instance()->isStart; }); }, 10.0));
  EXPECT_EQ(f.With(1, [] { return App::Current()->scene().FindObjectsOfType<PlayerID>().size(); }), 4u);

  f.With(0, [] { GameController::Instance()->Quit(); });
  std::string outTip;
  ASSERT_TRUE(f.StepUntil(
      [&] {
        if (InMatch(f, 0) && outTip.empty()) outTip = ShownTip(f, 0);
        return f.app(0).scene().name() == "MainMenu";
      },
      10.0));
  EXPECT_TRUE(IsTip(outTip)) << "the way back shows a tip: \"" << outTip << "\"";
  EXPECT_EQ(ShownTip(f, 0), "") << "the menu starts without it";
}

TEST(Lobby, CountdownLinesReachEveryLobby) {
  LobbyFleet f;
  f.Add("Anna");
  f.Add("Bert");
  CreateCustom(f, 0, "Pair", "", 4);
  // The guest joins by name, so the room has to be in its list first.
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0) && f.net(1).roomList().size() == 1u; }, 5.0));
  f.With(1, [] { ConnectionManager::Instance()->JoinRoom("Pair", ""); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 1); }, 5.0));
  for (int i = 0; i < 2; ++i) f.With(i, [] { ConnectionManager::Instance()->ChangeReadyStatus(); });
  std::vector<std::string> seen;
  // The condition doubles as a recorder: it runs before every frame and keeps the latest copy of
  // the chat lines, because the manager holding them disappears with the menu when the match
  // loads.
  ASSERT_TRUE(f.StepUntil(
      [&] {
        if (ConnectionManager* cm = f.Cm(1)) seen = cm->lobbyLines();
        return InMatch(f, 1);
      },
      40.0));
  const std::vector<std::string> expected = {"<color=#00FF00>5</color>", "<color=#00FF00>4</color>",
                                             "<color=#00FF00>3</color>", "<color=#00FF00>2</color>",
                                             "<color=#00FF00>1</color>"};
  // Guards the range taken below, which would run past the end with fewer than five lines.
  ASSERT_GE(seen.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5), expected);
}

TEST(Lobby, UnevenTeamsWarnAndWaitUntilAPlayerChangesTeam) {
  LobbyFleet f;
  for (int i = 0; i < 4; ++i) f.Add("P" + std::to_string(i));
  CreateCustom(f, 0, "Locked", "pw");
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0) && f.net(1).roomList().size() == 1u; }, 5.0));
  for (int i = 1; i < 4; ++i) f.net(i).JoinRoom("Locked", "pw");
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 1) && InRoom(f, 2) && InRoom(f, 3); }, 5.0));
  f.With(3, [] { ConnectionManager::Instance()->ChangeTeam(); });
  for (int i = 0; i < 4; ++i) f.With(i, [] { ConnectionManager::Instance()->ChangeReadyStatus(); });
  f.Advance(2.0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(f.Cm(i)->unbalancedShown()) << i;
    EXPECT_TRUE(f.Cm(i)->teamUnbalanced->activeSelf()) << i;
    EXPECT_FALSE(f.Cm(i)->starting()) << i;
  }
  // A ready player cannot change team; once not ready he can.
  f.With(2, [] { ConnectionManager::Instance()->ChangeTeam(); });
  f.Advance(0.5);
  EXPECT_EQ(f.With(2, [] { return RoomLink::PlayerTeam(RoomLink::LocalActor()); }), Team::Red);
  f.With(2, [] {
    ConnectionManager::Instance()->ChangeReadyStatus();
    ConnectionManager::Instance()->ChangeTeam();
    ConnectionManager::Instance()->ChangeReadyStatus();
  });
  ASSERT_TRUE(f.StepUntil([&] { return f.Cm(0)->starting() && f.Cm(3)->starting(); }, 3.0));
  // Blue players in order get 0 and 2, red 1 and 3.
  ASSERT_TRUE(f.StepUntil([&] { return InMatch(f, 0); }, 8.0));
  std::vector<int> spawns;
  for (int i = 0; i < 4; ++i) {
    spawns.push_back(f.With(0, [&] {
      return RoomLink::Player(f.net(i).localActor(), vocab::player::SpawnIndex, -1);
    }));
  }
  EXPECT_EQ(spawns, (std::vector<int>{1, 3, 0, 2}));
}

TEST(Lobby, LateJoinerRebuildsTheSameBotList) {
  LobbyFleet f;
  f.Add("Host");
  f.With(0, [] { ConnectionManager::Instance()->Host(2); });
  // Three bots are in before the second client exists, so it cannot have seen them being added one
  // by one.
  ASSERT_TRUE(f.StepUntil([&] { return Bots(f, 0).size() == 3u; }, 30.0));
  f.Add("Late");
  ASSERT_TRUE(f.StepUntil([&] { return !f.net(1).roomList().empty(); }, 5.0));
  f.With(1, [] { ConnectionManager::Instance()->JoinRoom("Host", ""); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 1) && Bots(f, 1).size() == 3u; }, 5.0));
  // Whole participants are compared, and by position, so a different order fails as well as a
  // different bot.
  EXPECT_EQ(Bots(f, 1), Bots(f, 0)) << "names, tables, weapons and teams in the same order";
  ASSERT_TRUE(f.StepUntil([&] { return Bots(f, 0).size() == 4u; }, 10.0));
  // The short extra wait allows for the new bot to travel from the host to the other client.
  ASSERT_TRUE(f.StepUntil([&] { return Bots(f, 1).size() == 4u; }, 1.0));
  EXPECT_EQ(Bots(f, 1), Bots(f, 0)) << "and the next bot too";
}

TEST(Lobby, ChatSendsFormattedLinesAndIgnoresEmptyInput) {
  LobbyFleet f;
  f.Add("Anna");
  f.Add("Bert");
  CreateCustom(f, 0, "Talk", "pw");
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0) && f.net(1).roomList().size() == 1u; }, 5.0));
  f.net(1).JoinRoom("Talk", "pw");
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 1); }, 5.0));
  f.With(0, [] { ConnectionManager::Instance()->SendLobbyMessage(); });
  f.Advance(0.5);
  EXPECT_TRUE(f.Cm(1)->lobbyLines().empty());
  f.With(0, [] {
    Type(ConnectionManager::Instance()->chatMessageInputField, "gl hf");
    ConnectionManager::Instance()->SendLobbyMessage();
  });
  EXPECT_EQ(f.Cm(0)->chatMessageInputField->text(), "") << "the input clears";
  ASSERT_TRUE(
      f.StepUntil([&] { return f.Cm(0)->lobbyLines().size() == 1u && f.Cm(1)->lobbyLines().size() == 1u; }, 2.0));
  const std::string line = "<color=#98B9DC>Anna : </color><color=#7089A8>gl hf</color>";
  EXPECT_EQ(f.Cm(1)->lobbyLines()[0], line);
  EXPECT_EQ(f.Cm(0)->lobbyLines(), std::vector<std::string>{line}) << "the sender sees its own line";
  // The line is a row of the chat list, with that text.
  const std::string shown = f.With(1, [] {
    GameObject* list = ConnectionManager::Instance()->chatMessage.get();
    ui::Text* t = list->GetComponentInChildren<ui::Text>();
    return t ? t->text : std::string();
  });
  EXPECT_EQ(shown, line);
}

TEST(Password, BrowserShowsTheLockAndAWrongPasswordFadesWithoutAJoin) {
  LobbyFleet f;
  f.Add("Owner");
  CreateCustom(f, 0, "Secret", "hunter2", 6);
  f.Add("Guest");
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0) && f.Cm(1)->roomListItems.count("Secret"); }, 5.0));
  RoomListItem* row = f.Cm(1)->roomListItems.at("Secret").get();
  EXPECT_TRUE(row->lockImage->activeSelf());
  EXPECT_FALSE(row->unlockImage->activeSelf());
  EXPECT_EQ(row->playersCountText->text, "1 / 6");
  for (const auto& [key, value] : f.net(1).roomList().front().properties) {
    const std::string* text = value.get<std::string>();
    EXPECT_FALSE(text && text->find("hunter2") != std::string::npos) << "the list shows only the lock, not " << key;
  }
  f.With(1, [&] { row->JoinRoom(); });
  ConnectionManager* guest = f.Cm(1);
  EXPECT_TRUE(guest->roomJoinRoomPasswordInputPanel->activeSelf());
  EXPECT_EQ(guest->roomJoinRoomTitleText->text, "Secret");
  f.With(1, [&] {
    Type(guest->roomJoinInputField, "letmein");
    guest->JoinRoom();
  });
  ASSERT_TRUE(f.StepUntil([&] { return guest->wrongPasswordAlpha() > 0; }, 2.0)) << "the server's answer fades in";
  EXPECT_FALSE(InRoom(f, 1));
  EXPECT_EQ(guest->wrongPassword->text, "Wrong password");
  EXPECT_TRUE(guest->roomJoinRoomPasswordInputPanel->activeSelf()) << "the prompt stays for another try";
  EXPECT_GT(guest->wrongPassword->color.r, 0.95f);
  EXPECT_GT(guest->wrongPassword->color.g, 0.4f) << "a light red, readable on navy";
  f.Advance(kWrongPasswordHoldSeconds + 1.1);
  EXPECT_EQ(guest->wrongPasswordAlpha(), 0);
  EXPECT_EQ(guest->wrongPassword->color.a, 0.f);
  // The prompt again, with the right password.
  f.With(1, [&] {
    row->JoinRoom();
    Type(guest->roomJoinInputField, "hunter2");
    guest->JoinRoom();
  });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 1); }, 5.0));
}

// A wrong password must not clear anything the next try is checked against: each try
// is the server's to judge, from the browser's prompt and from a friend's row alike.
TEST(Password, NoSecondTryGetsInWithoutThePassword) {
  struct Case {
    const char* name;
    std::vector<std::string> tries;
    bool fromFriendRow;
  };
  const Case cases[] = {
      {"wrong then wrong", {"letmein", "letmein2"}, false},
      {"wrong then empty", {"letmein", ""}, false},
      {"friend row: wrong then empty", {"letmein", ""}, true},
      {"friend row: wrong then wrong", {"nope", "nope2"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LobbyFleet f;
    WithFriendsScreen(f);
    f.Add("Owner");
    CreateCustom(f, 0, "Den", "burrow");
    f.Add("Guest");
    ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0) && f.Cm(1)->roomListItems.count("Den"); }, 5.0));
    ConnectionManager* guest = f.Cm(1);
    // The prompt opens once; the player types and presses Join again, as people do.
    f.With(1, [&] {
      if (c.fromFriendRow) {
        Friends::Instance()->JoinFriendRoom("Den", true);
      } else {
        guest->roomListItems.at("Den")->JoinRoom();
      }
    });
    for (const std::string& pw : c.tries) {
      f.With(1, [&] {
        Type(guest->roomJoinInputField, pw);
        guest->JoinRoom();
      });
      f.Advance(1.0);
      EXPECT_FALSE(InRoom(f, 1)) << "with '" << pw << "'";
      EXPECT_EQ(f.net(1).state(), net::ClientState::ConnectedToMaster);
    }
  }
}

TEST(Password, AQuickSearchAfterAClosedPromptJoinsAnOpenRoom) {
  LobbyFleet f;
  f.Add("A");
  CreateCustom(f, 0, "Locked", "pw");
  f.Add("Host");
  f.With(1, [] { ConnectionManager::Instance()->Host(0); });
  f.Add("Guest");
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0) && InRoom(f, 1) && f.Cm(2)->roomListItems.size() == 2u; }, 10.0));
  ConnectionManager* guest = f.Cm(2);
  f.With(2, [&] {
    guest->roomListItems.at("Locked")->JoinRoom();
    Type(guest->roomJoinInputField, "guess");
  });
  f.With(2, [&] { guest->roomJoinRoomPasswordInputPanel->SetActive(false); });
  f.With(2, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 2); }, 8.0)) << "the search ends in a room";
  EXPECT_EQ(f.net(2).room()->name, "Host");
  f.Step();
  EXPECT_FALSE(guest->matchMakingLoading->activeInHierarchy()) << "no \"Searching for a room...\" left behind";
}

TEST(Password, AnOpenRowJoinsWithoutACheckAfterALockedPromptWasDismissed) {
  LobbyFleet f;
  f.Add("A");
  CreateCustom(f, 0, "Locked", "pw");
  f.Add("B");
  CreateCustom(f, 1, "Open", "");
  f.Add("Guest");
  ASSERT_TRUE(f.StepUntil([&] { return f.Cm(2)->roomListItems.size() == 2u; }, 5.0));
  f.With(2, [&] { f.Cm(2)->roomListItems.at("Locked")->JoinRoom(); });
  // Hides the panel directly, without telling the manager, so whatever it remembers of the locked
  // room must not affect the next row.
  f.With(2, [&] { f.Cm(2)->roomJoinRoomPasswordInputPanel->SetActive(false); });
  f.With(2, [&] { f.Cm(2)->roomListItems.at("Open")->JoinRoom(); });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 2); }, 5.0));
  EXPECT_EQ(f.net(2).room()->name, "Open");
}

TEST(CustomRoom, TakenNameShowsTheToastAndCreatesNothing) {
  LobbyFleet f;
  f.Add("Taken");
  // The name is left empty, so the room is called Taken after its owner's nick name.
  CreateCustom(f, 0, "", "pw");
  f.Add("Other");
  // The second client must know of the room before it tries the same name.
  ASSERT_TRUE(f.StepUntil([&] { return f.net(1).roomList().size() == 1u; }, 5.0));
  CreateCustom(f, 1, "Taken", "");
  f.Step();
  // The client never left the master state, so no room was requested.
  EXPECT_EQ(f.net(1).state(), net::ClientState::ConnectedToMaster);
  const std::string toast = f.With(1, [] {
    GameObject* t = App::Current()->scene().Find("Notification");
    ui::Text* text = t ? t->GetComponentInChildren<ui::Text>() : nullptr;
    return text ? text->text : std::string();
  });
  EXPECT_EQ(toast, "Room name is already available, choose another name");
  f.Advance(5.1);
  EXPECT_EQ(f.With(1, [] { return App::Current()->scene().Find("Notification"); }), nullptr) << "gone after 5 s";
}


TEST(Lobby, RowsShowTheCharacterPortraitOfPlayersAndBots) {
  LobbyFleet f;
  // Set before Add, because the menu scene is built inside that call and the hook runs at the end
  // of the build.
  f.menuExtra = [](Scene&, ConnectionManager& cm) { cm.lobbyData.characterIndex = 4; };
  f.Add("Solo");
  f.With(0, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return Bots(f, 0).size() == 1u; }, 10.0));
  f.Advance(0.5);  // a refresh after the bot's row came
  auto picture = [&](const std::string& row) {
    return f.Cm(0)->playerListItems.at(row)->characterImage->sprite.name;
  };
  EXPECT_EQ(picture("Solo"), "portrait/4");
  const AIParticipant bot = Bots(f, 0)[0];
  // The bot's character is drawn at random, so the expected picture is derived from the bot
  // itself.
  EXPECT_EQ(picture(bot.nickName), "portrait/" + std::to_string(bot.characterIndex));
}


TEST(Password, AFriendRowJoinsThroughTheLobbysPromptAndItsRoomTakesTheScreen) {
  LobbyFleet f;
  WithFriendsScreen(f);
  f.Add("Owner");
  CreateCustom(f, 0, "Den", "burrow");
  f.Add("Pal");
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 0) && f.net(1).roomList().size() == 1u; }, 5.0));
  ConnectionManager* pal = f.Cm(1);
  Friends* friends = f.With(1, [] { return Friends::Instance(); });
  f.With(1, [&] {
    friends->OpenFriendsScreen();
    friends->JoinFriendRoom("Den", true);
  });
  EXPECT_TRUE(pal->roomJoinRoomPasswordInputPanel->activeSelf()) << "the lobby's prompt asks";
  EXPECT_EQ(pal->roomJoinRoomTitleText->text, "Den");
  f.With(1, [&] {
    Type(pal->roomJoinInputField, "wrong");
    pal->JoinRoom();
  });
  f.Advance(0.5);
  EXPECT_FALSE(InRoom(f, 1));
  EXPECT_GT(pal->wrongPasswordAlpha(), 0);
  f.With(1, [&] {
    friends->JoinFriendRoom("Den", true);
    Type(pal->roomJoinInputField, "burrow");
    pal->JoinRoom();
  });
  ASSERT_TRUE(f.StepUntil([&] { return InRoom(f, 1); }, 5.0));
  f.Step();
  EXPECT_TRUE(pal->playerListScreen->activeSelf()) << "the friend's room shows its lobby";
  EXPECT_FALSE(friends->friendsScreen->activeSelf()) << "over the friends screen, which closes";
  EXPECT_EQ(pal->roomNameText->text, "Owner's Room");
}

}  // namespace
}  // namespace zv::game
