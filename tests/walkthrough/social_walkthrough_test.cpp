// The real client walked through the menu's daily missions, leaderboard and friends
// against real zorvanes-web and zorvanes-realtime processes: a mission claimed once, the
// leaderboard with the player's place, two players becoming friends, and one seeing the
// other online and joining the other's room from the friend list.
#include "walkthrough/walkthrough_fixture.h"

#include "platform/net/net_client.h"
#include "platform/store/preferences_store.h"
#include "rooms/room_vocabulary.h"

namespace zv::game {
namespace {

using namespace walk;
using test::ReadFile;

// Walks one client profile, alice, through missions, leaderboard and friends twice, with a run as
// Bobby between, while the test prepares accounts and checks the backend's records. The three
// constants are scripts for the client process, and each depends on what the earlier runs left on
// the backend or in the profile. Between Alice's runs the test edits her saved mission progress.
// In the last run the test process also plays Bobby: tick_ steps its room client while Alice's
// client runs, and the two sides take turns through files in the temporary directory.
constexpr const char* kAliceFirst = R"(
wait-active RegistrationPanel
type LoginCard/UsernameInput Alice1
type LoginCard/PasswordInput alicepw1
click LoginCard/LoginButton
wait-active MainScreen
wait-inactive WaitingScreen
wait-inactive WaitingScreen2
click MainScreen/MissionsButton
wait-active DailyMissionScreen
wait-text MissionCard/ProgressText 0 / 1
expect-text MissionCard/Title Hat-trick Hero
click MissionCard/ClaimButton
wait-text Notification/Text Mission Not completed yet.
wait 0.2
screenshot {SHOTS}social_missions_first.png
# the toast sits over the top of the screen for its 5 s
wait 5
click DailyMissionScreen/BackButton
click MainScreen/LeaderboardButton
wait-text LeaderboardList/Content/Bobby/NameText Bobby
expect-active LeaderboardList/Content/Bobby/Rank1
expect-active LeaderboardList/Content/Alice1/Rank2
expect-text LeaderboardList/Content/Alice1/LevelText 1
expect-active MyLeaderboardItem/Rank2
expect-text MyLeaderboardItem/NameText Alice1
wait-inactive WaitingScreen
screenshot {SHOTS}social_leaderboard_wins.png
click Tabs/GoalsTab
wait-text WaitingScreen/Text Sorting by Goals
wait-inactive WaitingScreen
expect-active MyLeaderboardItem/Rank3
screenshot {SHOTS}social_leaderboard_goals.png
click LeaderboardScreen/BackButton
click MainScreen/FriendsButton
wait-active FriendsScreen
wait-text WaitingScreen/Text No friends yet.
wait-inactive WaitingScreen
click FriendsScreen/SearchTab
type SearchFriendPanel/SearchInput bob
click SearchFriendPanel/SearchButton
wait-text SearchFriendList/Content/Bobby/NameText Bobby
expect-text SearchFriendList/Content/Bobby/LevelText 5
wait-inactive WaitingScreen
screenshot {SHOTS}social_search.png
click SearchFriendList/Content/Bobby/AddFriendButton
wait-text WaitingScreen/Text Friend request sent successfully.
wait-inactive WaitingScreen
)";

// Needs the friend request sent at the end of kAliceFirst. Alice1 shows as Offline in the friend
// list because her client has already exited by the time Bobby accepts.
constexpr const char* kBobbyAccepts = R"(
wait-active RegistrationPanel
type LoginCard/UsernameInput Bobby
type LoginCard/PasswordInput bobpass1
click LoginCard/LoginButton
wait-active MainScreen
wait-inactive WaitingScreen
wait-inactive WaitingScreen2
click MainScreen/FriendsButton
wait-inactive WaitingScreen
click FriendsScreen/RequestsTab
wait-text FriendRequestList/Content/Alice1/NameText Alice1
wait-inactive WaitingScreen
screenshot {SHOTS}social_requests.png
click FriendRequestList/Content/Alice1/AcceptButton
wait-text WaitingScreen/Text Alice1 successfully added as friend
wait-text WaitingScreen/Text No pending request available
wait-inactive WaitingScreen
click FriendsScreen/FriendListTab
wait-text FriendList/Content/Alice1/StatusText Offline
wait-inactive WaitingScreen
)";

constexpr const char* kAliceJoins = R"(
wait-active MainScreen
wait-inactive WaitingScreen
wait-inactive WaitingScreen2
click MainScreen/MissionsButton
wait-text MissionCard/ProgressText 5 / 5
expect-active MissionCard/MissionComplete
expect-text ProfileBar/XP 35000
click MissionCard/ClaimButton
wait-text ProfileBar/XP 35100
expect-text ProfileBar/Diamonds 35
wait-inactive WaitingScreen2
click MissionCard/ClaimButton
wait 1
expect-text ProfileBar/XP 35100
screenshot {SHOTS}social_missions_claimed.png
click DailyMissionScreen/BackButton
click MainScreen/FriendsButton
wait-text FriendList/Content/Bobby/StatusText Online
wait-inactive WaitingScreen
expect-inactive FriendList/Content/Bobby/JoinButton
screenshot {SHOTS}social_friend_online.png
signal {TMP}/alice_sees_online
wait-text FriendList/Content/Bobby/StatusText Matching 2 / 4
expect-active FriendList/Content/Bobby/JoinButton
wait 0.2
screenshot {SHOTS}social_friend_room.png
click FriendList/Content/Bobby/JoinButton
wait-text WaitingScreen/Text Joining BobbyRoom, please wait...
wait-inactive WaitingScreen
wait-active PlayerListScreen
expect-inactive FriendsScreen
wait-text PlayerListScreen/RoomName Bobby's Room
expect-text PlayerList/Alice1/Name Alice1
wait-file {TMP}/alice_entered
)";

class Social : public Walkthrough {
 protected:
  std::string Balances(const std::string& id) {
    auto rows = WebServices::ReadRows(Http(Url(UrlType::UserDetails, {{"UserID", id}})));
    return rows && !rows->empty() ? (*rows)[0].Get("XP") + "/" + (*rows)[0].Get("Diamonds") : "no reply";
  }
  // A recorded match of `name`'s, uploaded from the test's session (that player's).
  void Upload(const std::string& id, const std::string& name, int wins, int goals) {
    web::MatchFigures f;
    f.wins = wins;
    f.goals = goals;
    ASSERT_EQ(PlayRecorded(id, name, f), "Data Updated Successfully");
  }
  std::string SignUp(const std::string& name, const std::string& password) {
    Http(Url(UrlType::RegisterUser,
             {{"Username", name}, {"Password", password}, {"Email", name + "@example.org"}, {"ReferCode", ""}}));
    return Http(Url(UrlType::LoginUser, {{"Username", name}, {"Password", password}}));
  }
};

TEST_P(Social, MissionsLeaderboardAndFriends) {
  const std::string bob = SignUp("Bobby", "bobpass1");
  Upload(bob, "Bobby", 1, 130);
  Upload(bob, "Bobby", 1, 0);
  const std::string alice = SignUp("Alice1", "alicepw1");
  Upload(alice, "Alice1", 1, 30);
  SignUp("Cara", "carapw11");
  Upload(SignUp("Cara", "carapw11"), "Cara", 0, 60);

  // Alice: the first mission refuses an early claim; the leaderboard by wins and by goals;
  // she finds Bobby and asks him.
  ASSERT_EQ(RunClient("alice", kAliceFirst), 0) << output_;
  // Bobby accepts.
  ASSERT_EQ(RunClient("bobby", kBobbyAccepts), 0) << output_;
  SignUp("Alice1", "alicepw1");
  EXPECT_NE(Http(Url(UrlType::AllFriends, {{"UserID", alice}})).find("\"Bobby\""), std::string::npos);

  // The same backend day, later: five matches ended counted "play 5 matches" to its goal.
  {
    AppOptions o = test_support::QuietApp("alice");
    o.dataDir = tmp_.path() + "/profiles";
    App prefsApp(o);
    auto& prefs = prefsApp.Service<PreferencesStore>();
    ASSERT_EQ(prefs.GetString("PreviousDate"), Http(WebServices::CurrentTimeUrl(web_.url())).substr(0, 10));
    EXPECT_EQ(prefs.GetInt("DailyMissionID", -1), 0);
    prefs.SetInt("DailyMissionID", 7);
    prefs.SetInt("DailyMissionData", 5);
    prefs.Save();
  }
  EXPECT_EQ(Balances(alice), "35000/30") << "her match: 3000 + 30 goals + a win; 30 diamonds";

  // Bobby is online (this test's own room client) and opens a room once Alice sees him.
  ASSERT_TRUE(ConnectWatcher("Bobby"));
  AppScope scope(app_);
  auto& net = app_.Service<net::NetClient>();
  bool created = false, entered = false;
  tick_ = [&] {
    AppScope inner(app_);
    for (int i = 0; i < 6; ++i) app_.Step(1.0 / 60.0);
    if (!created && std::filesystem::exists(tmp_.path() + "/alice_sees_online")) {
      net::RoomOptions o;
      o.maxPlayers = wire::Byte{4};
      o.publishUserId = true;
      o.cleanupCacheOnLeave = false;
      for (const char* k : vocab::kLobbyKeys) o.lobbyProperties.push_back(k);
      o.customProperties = {{"Password", wire::Value("")}, {"Status", wire::Value("Matching")},
                            {"RoomPing", wire::Value(int32_t{0})}, {"AICount", wire::Value(int32_t{1})}};
      created = net.CreateRoom("BobbyRoom", o);
    }
    if (!entered && net.room()) {
      for (const auto& [actor, p] : net.room()->players) {
        if (p.nickName == "Alice1") {
          entered = true;
          std::ofstream(tmp_.path() + "/alice_entered") << "in\n";
        }
      }
    }
  };
  ASSERT_EQ(RunClient("alice", kAliceJoins), 0) << output_;
  tick_ = {};
  EXPECT_TRUE(created);
  EXPECT_TRUE(entered) << "Alice1 entered Bobby's room";
  ASSERT_TRUE(net.room());
  EXPECT_EQ(net.room()->playerCount(), 2);
  EXPECT_EQ(Balances(alice), "35100/35") << "paid once: the second claim did nothing";
  net.Disconnect();
}

// The parameter becomes windowed_: false runs headless, true opens a window and is skipped in
// SetUp when there is no X display.
INSTANTIATE_TEST_SUITE_P(Client, Social, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Windowed" : "Headless"; });

}  // namespace
}  // namespace zv::game
