// The real client walked from the main menu into rooms against real zorvanes-web and
// zorvanes-realtime processes: two players press "Play" and pick Duo, the second finds
// the first's room, two bots fill it, the countdown runs and both load the match; and a
// password room made from "Custom Room" that a second client cannot enter with a wrong
// password but can with the right one, and that gets no bots. A lobby watcher (this
// test's own room client) reads what the room list tells everyone.
#include "walkthrough/walkthrough_fixture.h"

#include <map>

#include "platform/net/net_client.h"
#include "rooms/room_vocabulary.h"

namespace zv::game {
namespace {

using namespace walk;
using test::ReadFile;

// Comes before both players' scripts; Script fills in the name and password. The waiting screens
// must be gone before the next part starts clicking on the main screen.
constexpr const char* kLogIn = R"(
wait-active RegistrationPanel
type LoginCard/UsernameInput {USER}
type LoginCard/PasswordInput {PASS}
click LoginCard/LoginButton
wait-active MainScreen
wait-inactive WaitingScreen
wait-inactive WaitingScreen2
)";

// Alice makes the room, then signals, and that releases Bobby's search. She gets ready only after
// he shows up in the list, and then waits for four entries: the two players and two bots.
constexpr const char* kAliceHostsDuo = R"(
expect-active RegionRow/eu
expect-text RegionRow/eu/Label Europe
screenshot {SHOTS}rooms_main_screen.png
click MainScreen/MatchMakingButton
wait-active MatchMakingPanel
expect-text MatchMakingPanel/Title Quick Match
wait 0.2
screenshot {SHOTS}rooms_matchmaking.png
click MatchMakingPanel/Duo
wait-active MatchMakingLoading
wait-active PlayerListScreen
expect-inactive MainScreen
expect-inactive MatchMakingPanel
wait-text PlayerListScreen/RoomName Alice1's Room
expect-text PlayerList/Alice1/Name Alice1
expect-text PlayerList/Alice1/Level 1
expect-active PlayerListScreen/Ready
expect-inactive PlayerListScreen/NotReady
signal {TMP}/alice_in_room
wait-active PlayerList/Bobby1
click PlayerListScreen/Ready
expect-active PlayerListScreen/NotReady
wait-count PlayerListScreen/PlayerList 4
wait 0.2
screenshot {SHOTS}rooms_lobby.png
wait-active LockScreen
wait-active GameController
expect-inactive PlayerListScreen
)";

// Bobby must not search before Alice's signal, or he could end up making a room of his own. The
// room name he then waits for shows that he joined hers. The long fixed wait covers the bots'
// arrival and the countdown.
constexpr const char* kBobbyFollows = R"(
wait-file {TMP}/alice_in_room
click MainScreen/MatchMakingButton
wait-active MatchMakingPanel
click MatchMakingPanel/Duo
wait-active PlayerListScreen
wait-text PlayerListScreen/RoomName Alice1's Room
click PlayerListScreen/Ready
wait 14
wait-active LockScreen
wait-active GameController
)";

// One click on Next takes the limit from 4 to 6, which the guest later reads as "1 / 6". The list
// shows the room as Vault, while the room's own screen is titled after its host. The host stays
// until the guest is done, so that there is a room to join.
constexpr const char* kHostLocksVault = R"(
click MainScreen/CustomButton
wait-active CustomScreen
expect-active CustomScreen/CustomPanel
expect-active CustomScreen/RoomBrowser
expect-text CustomPanel/MaxPlayers 4
expect-text CustomPanel/Weather Morning
click CustomPanel/MaxPlayersNext
click CustomPanel/WeatherPrev
expect-text CustomPanel/MaxPlayers 6
expect-text CustomPanel/Weather Night
type CustomPanel/RoomName Vault
type CustomPanel/RoomPassword sesame
wait 0.2
screenshot {SHOTS}rooms_custom.png
click CustomPanel/Create
wait-active PlayerListScreen
wait-text PlayerListScreen/RoomName Host1's Room
signal {TMP}/vault_up
wait-file {TMP}/guest_done
)";

// Three parties take turns through files. The guest tries the wrong password, waits long enough
// for a join to have shown, and signals; the watcher notes the player count and answers; only then
// is the right password typed. Without that pause the count might already include the guest. The
// last long wait gives bots time to turn up, and the list must still hold two.
constexpr const char* kGuestKnocks = R"(
wait-file {TMP}/vault_up
click MainScreen/CustomButton
wait-active RoomList/Content/Vault
expect-active RoomList/Content/Vault/Lock
expect-inactive RoomList/Content/Vault/Unlock
wait-text RoomList/Content/Vault/Players 1 / 6
wait 0.2
screenshot {SHOTS}rooms_browser.png
click RoomList/Content/Vault
wait-active RoomJoinPasswordPanel
expect-text RoomJoinPasswordPanel/Box/Title Vault
type RoomJoinPasswordPanel/Box/Password open sesame
click RoomJoinPasswordPanel/Box/Join
wait 1.5
expect-active RoomJoinPasswordPanel
expect-inactive PlayerListScreen
signal {TMP}/wrong_tried
wait-file {TMP}/watcher_saw
type RoomJoinPasswordPanel/Box/Password sesame
click RoomJoinPasswordPanel/Box/Join
wait-active PlayerListScreen
expect-inactive RoomJoinPasswordPanel
wait-text PlayerListScreen/RoomName Host1's Room
expect-text PlayerList/Guest1/Name Guest1
wait 8
expect-count PlayerListScreen/PlayerList 2
signal {TMP}/guest_done
)";

class Rooms : public Walkthrough {
 protected:
  struct Player {
    std::string name, password;
    const char* script;
  };
  // Players and bots are the highest values seen over the run, since a room may have emptied by
  // the time the test checks them. playersAfterWrong is a single reading, and -1 means it was not
  // taken.
  struct Seen {
    bool listed = false;
    int players = 0;
    int bots = 0;
    int playersAfterWrong = -1;  // once the wrong password was tried
  };

  // Both sign up; `first` runs alongside while `second` runs to its script's end, and
  // the lobby watcher notes every listed room meanwhile.
  void PlayPair(const Player& first, const Player& second) {
    // Both accounts must exist before either client starts, because the scripts log in and do not
    // sign up.
    for (const Player* p : {&first, &second}) {
      ASSERT_EQ(Http(Url(UrlType::RegisterUser, {{"Username", p->name},
                                                 {"Password", p->password},
                                                 {"Email", p->name + "@example.org"},
                                                 {"ReferCode", ""}})),
                "Registered Successfully");
    }
    ASSERT_TRUE(ConnectWatcher("Watcher"));
    tick_ = [this] { Watch(); };
    Child alongside;
    const std::string out = tmp_.path() + "/alongside.out";
    // Copied before Environment() runs and put back once the first client has started, so the
    // second one gets the display the test began with. The copy is empty when there is no display,
    // and then nothing is put back.
    const std::string display = HaveDisplay() ? std::getenv("DISPLAY") : "";
    Environment();
    const bool started = alongside.Start(ClientArgs(first.name, web_.url(), Script(first)), out);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    ASSERT_TRUE(started);
    ASSERT_EQ(RunClient(second.name, Script(second)), 0) << output_ << ReadFile(out);
    // The first client may still be finishing, so tick_ stays set and the watcher keeps noting
    // rooms while this waits.
    EXPECT_EQ(alongside.Wait(kClientTimeoutSeconds, tick_), 0) << ReadFile(out);
    tick_ = {};
  }

  static std::string Script(const Player& p) {
    // The name and password go into the login part alone; the player's own script is added
    // afterwards, unchanged.
    return Replace(Replace(kLogIn, "{USER}", p.name), "{PASS}", p.password) + p.script;
  }

  void Watch() {
    AppScope inner(app_);
    // A tenth of a second of steps, so that room news can arrive before the list is read.
    for (int i = 0; i < 6; ++i) app_.Step(1.0 / 60.0);
    const bool wrongTried = std::filesystem::exists(tmp_.path() + "/wrong_tried");
    for (const net::RoomInfo& r : app_.Service<net::NetClient>().roomList()) {
      // A closed room keeps what was noted while it was open.
      if (r.removed) continue;
      Seen& seen = rooms_[r.name];
      seen.listed = true;
      seen.players = std::max(seen.players, static_cast<int>(r.playerCount));
      auto ai = r.properties.find(vocab::room::AICount.name);
      // The count stays 0 if the room has no such property or it yields no int32.
      if (const int32_t* n = ai != r.properties.end() ? ai->second.get<int32_t>() : nullptr) {
        seen.bots = std::max(seen.bots, static_cast<int>(*n));
      }
      // Taken once for a room, at the first look after the wrong try; writing the file lets the
      // guest go on. The Duo scripts never signal a wrong try, so there this does nothing.
      if (wrongTried && seen.playersAfterWrong < 0) {
        seen.playersAfterWrong = r.playerCount;
        std::ofstream(tmp_.path() + "/watcher_saw") << "seen\n";
      }
    }
  }

  std::map<std::string, Seen> rooms_;
};

TEST_P(Rooms, TwoPlayersPickDuoAndBotsFillTheRoomUntilTheMatchLoads) {
  // Alice goes second because hers is the run that leads; Bobby's client starts earlier but stands
  // waiting for her file.
  PlayPair({"Bobby1", "bobpass1", kBobbyFollows}, {"Alice1", "alicepw1", kAliceHostsDuo});
  // For a room that was never listed, the brackets add an entry with listed false, so this fails
  // with its message. The check for Bobby1 uses count, which adds nothing.
  ASSERT_TRUE(rooms_["Alice1"].listed) << "the quick search made a room named after its host";
  EXPECT_EQ(rooms_["Alice1"].players, 2) << "the second search joined it";
  EXPECT_GE(rooms_["Alice1"].bots, 1) << "the room list counts its bots";
  EXPECT_EQ(rooms_.count("Bobby1"), 0u) << "no second room";
}

TEST_P(Rooms, APasswordRoomRefusesAWrongPasswordAndAdmitsTheRightOne) {
  PlayPair({"Host1", "hostpw11", kHostLocksVault}, {"Guest1", "guestpw1", kGuestKnocks});
  ASSERT_TRUE(rooms_["Vault"].listed);
  // One is the host alone.
  EXPECT_EQ(rooms_["Vault"].playersAfterWrong, 1) << "the wrong password asked for no join";
  EXPECT_EQ(rooms_["Vault"].players, 2);
  EXPECT_EQ(rooms_["Vault"].bots, 0) << "a locked room never gets bots";
}

INSTANTIATE_TEST_SUITE_P(Client, Rooms, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Windowed" : "Headless"; });

}  // namespace
}  // namespace zv::game
