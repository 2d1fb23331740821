// A player's evening over the real zorvanes-web and zorvanes-realtime on loopback, in the
// game's own front end (menus, match, results) driven by UI scripts: registration, a log
// out and in, a character unlocked and levelled, a perk learned, equipped and upgraded, a
// match with bots to its end, the results panel and its reward counter, the upload read
// back through the endpoints, a rewarded video, the daily mission claimed once, the
// leaderboard, and two players becoming friends and one joining the other's room.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/web_config.h"
#include "account/web_services.h"
#include "app/common/match_harness.h"
#include "app/common/ui_script.h"
#include "characters/player_input.h"
#include "frontend/scenes/front_end_scenes.h"
#include "match/field/ball_id.h"
#include "match/game_controller.h"
#include "match/match_timer.h"
#include "match/scene/match_setup.h"
#include "platform/core/app.h"
#include "platform/core/random.h"
#include "platform/net/net_client.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/text.h"
#include "progression/daily_mission.h"
#include "progression/final_score_item.h"
#include "progression/player_data.h"
#include "progression/score_manager.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"
#include "rooms/room_vocabulary.h"
#include "rooms/utilit.h"
#include "rooms/realtime_config.h"
#include "support/realtime_process.h"
#include "web/backend_seed.h"
#include "support/web_app.h"
#include "web/server_process.h"

namespace zv::game {
namespace {

using test_support::Http;
using test_support::Url;

constexpr const char* kPlayDuo = R"(
click MainScreen/MatchMakingButton
wait-active MatchMakingPanel
click MatchMakingPanel/Duo
wait-active PlayerListScreen
click PlayerListScreen/Ready
wait-count PlayerListScreen/PlayerList 4
wait-active LockScreen
)";

constexpr double kDt = 1.0 / 60.0;
// A frame longer than this is stepped as this long (a stall, not play).
constexpr double kSlowestFrame = 0.1;
// Wall seconds one script or wait may take on a loaded 2-core machine under ASan.
constexpr double kStepWallSeconds = 240.0;
// A match without a goal plays its whole five minutes and an overtime until one; in a
// checked build on two busy cores the first goal has come after six minutes.
constexpr double kMatchWallSeconds = 900.0;
// The regular clock is five minutes and no program offers a shorter one: once a team
// leads, the test moves the clock on to this many seconds left (a draw at the end still
// goes to overtime).
constexpr float kClockAfterALead = 3.f;
// The daily mission that counts whole matches: "Play 5 matches", four already played today.
constexpr int kPlayMatchesMission = 7;
constexpr int kMatchesPlayedBefore = 4;

std::string Shown(const Ref<ui::Text>& t) { return t ? t->text : std::string("<no label>"); }
int ShownInt(const Ref<ui::Text>& t) { return t ? std::atoi(t->text.c_str()) : -1; }
// "03 X 500": the count in front of the X.
int CountInLabel(const Ref<ui::Text>& t) { return ShownInt(t); }

std::string Where(GameObject* o) {
  if (!o) return "nowhere";
  const Vec3 p = o->transform().position();
  return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.z));
}

std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

std::string Fill(std::string s, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    const std::string k = "{" + key + "}";
    for (size_t p = s.find(k); p != std::string::npos; p = s.find(k, p + value.size())) s.replace(p, k.size(), value);
  }
  return s;
}

// The desktop client's app, headless, aimed at the two servers.
struct GameClient {
  GameClient(const std::string& profile, const std::string& dataDir, const std::string& web, uint16_t realtimePort)
      : app(Options(profile, dataDir)) {
    AppScope scope(app);
    RegisterFrontEnd(app);
    RegisterMatch(app);
    app.Service<WebConfig>().baseUrl = web;
    auto& link = app.Service<RealtimeConfig>();
    link.host = "127.0.0.1";
    link.port = realtimePort;
    app.LoadSceneNow("VideoScene");
  }
  static AppOptions Options(const std::string& profile, const std::string& dataDir) {
    AppOptions o = test_support::QuietApp(profile);
    o.dataDir = dataDir;
    return o;
  }
  template <class F>
  auto With(F&& f) {
    AppScope scope(app);
    return f();
  }
  App app;
};

struct Balances {
  int xp = -1, diamonds = -1, played = -1, wins = -1, goals = -1, mvp = -1;
  int first = -1, fastest = -1, hattrick = -1, winning = -1, overtime = -1;
};

class ProgressionEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both servers share the test key: the room server's tickets and match records are what count.
    std::vector<std::string> webArgs = {"--db", "sqlite:" + dir_.path() + "/zv.db", "--pwhash-cost", "min",
                                        "--leaderboard-cache-ms", "0", "--server-key-file",
                                        test_support::TestServerKeyFile()};
    ASSERT_TRUE(web_.Start(webArgs, dir_.path() + "/web.log")) << test::ReadFile(dir_.path() + "/web.log");
    realtime_ = std::make_unique<test_support::RealtimeProcess>(ZV_REALTIME_BIN,
                                                                std::vector<std::string>{"--backend-url", web_.url()});
    ASSERT_TRUE(realtime_->up()) << "zorvanes-realtime did not start";
  }

  std::unique_ptr<GameClient> NewClient(const std::string& profile) {
    auto c = std::make_unique<GameClient>(profile, dir_.path() + "/profiles", web_.url(), realtime_->port());
    clients_.push_back(c.get());
    return c;
  }

  // One frame of every client; while a match runs the frames keep to the wall clock, as
  // the room server's time does: a slow machine (a checked build on two cores) steps by
  // the time its frames really take, as a slow client does, so play keeps up with the clock.
  void Frame() {
    const auto start = std::chrono::steady_clock::now();
    double dt = kDt;
    if (realTime_ && lastFrame_) {
      dt = std::clamp(std::chrono::duration<double>(start - *lastFrame_).count(), kDt, kSlowestFrame);
    }
    lastFrame_ = start;
    for (GameClient* c : clients_) {
      AppScope scope(c->app);
      c->app.Step(dt);
    }
    const auto pause = realTime_ ? std::chrono::duration<double>(kDt) : std::chrono::duration<double>(0.001);
    std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(pause));
  }
  bool StepUntil(const std::function<bool()>& done, double wallSeconds = kStepWallSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Frame();
    }
    return true;
  }
  // Runs a UI script on `c` to its end while every client keeps stepping.
  void Run(GameClient& c, const std::string& text) {
    std::string error;
    auto script = client::UiScript::FromText(text, error);
    ASSERT_TRUE(script) << error;
    const bool ended = StepUntil([&] { return c.With([&] { return script->Step(c.app); }); });
    Note("script " + std::string(ended && script->failure().empty() ? "done" : "failed") + " on " +
         c.app.options().profile);
    ASSERT_TRUE(ended && script->finished() && script->failure().empty())
        << (script->failure().empty() ? "the script did not end in time" : script->failure());
  }

  // A room open to the search, as the lobby makes them.
  static net::RoomOptions RoomFor(int places) {
    net::RoomOptions o;
    o.maxPlayers = wire::Byte{static_cast<uint8_t>(places)};
    o.publishUserId = true;
    o.cleanupCacheOnLeave = false;
    o.lobbyProperties = {std::begin(vocab::kLobbyKeys), std::end(vocab::kLobbyKeys)};
    o.customProperties = {Prop(vocab::room::Locked, false), Prop(vocab::room::Status, vocab::room::kStatusMatching),
                          Prop(vocab::room::RoomPing, 0), Prop(vocab::room::Weather, vocab::room::kMorning)};
    return o;
  }

  // The room the lobby would make for one player and `bots` bots (the menu's Play button
  // does not lead to the lobby yet): teams, spawn points, the bot list, then the match.
  // Where a long run is, for whoever reads the log of one that failed.
  static void Note(const std::string& what) {
    std::printf("[ e2e ] %s\n", what.c_str());
    std::fflush(stdout);
  }

  std::string Api(UrlType t, std::initializer_list<std::pair<std::string_view, WebServices::Value>> q) {
    return Http(tester_, Url(web_.url(), t, q));
  }
  // The test's own session, logged in as `name`.
  void SignInAs(const std::string& name, const std::string& password) {
    ASSERT_FALSE(Api(UrlType::LoginUser, {{"Username", name}, {"Password", password}}).empty());
  }
  Balances Read(int id) {
    Balances b;
    auto rows = WebServices::ReadRows(Api(UrlType::UserDetails, {{"UserID", std::int64_t{id}}}));
    EXPECT_TRUE(rows && !rows->empty()) << "user details of " << id;
    if (!rows || rows->empty()) return b;
    const JsonRow& r = (*rows)[0];
    auto n = [&](const char* k) { return std::atoi(r.Get(k).c_str()); };
    b = {n("XP"), n("Diamonds"), n("MatchPlayed"), n("Wins"), n("Goals"), n("MVP"), n("FirstGoal"),
         n("FastestGoal"), n("Hattrick"), n("WinningGoal"), n("OvertimeGoal")};
    return b;
  }

  test::TempDir dir_;
  test::ServerProcess web_;
  std::unique_ptr<test_support::RealtimeProcess> realtime_;
  App tester_{test_support::QuietApp("tester")};
  std::vector<GameClient*> clients_;
  bool realTime_ = false;
  std::optional<std::chrono::steady_clock::time_point> lastFrame_;
};

constexpr const char* kRegister = R"(
wait-active RegistrationPanel
type RegisterCard/UsernameInput {NAME}
wait-text RegisterCard/UsernameWarning Username available.
type RegisterCard/PasswordInput {PASSWORD}
type RegisterCard/ConfirmPasswordInput {PASSWORD}
type RegisterCard/EmailInput {NAME}@example.org
expect-text RegisterCard/EmailWarning E-Mail is okay.
click RegisterCard/RegisterButton
wait-text WaitingScreen/Text Registered successfully.
wait-active MainScreen
wait-inactive WaitingScreen2
expect-text ProfileBar/UserName {NAME}
expect-text ProfileBar/XP 0
expect-text ProfileBar/Diamonds 0
wait-inactive WaitingScreen
)";

constexpr const char* kLogIn = R"(
wait-active RegistrationPanel
type LoginCard/UsernameInput {NAME}
type LoginCard/PasswordInput {PASSWORD}
click LoginCard/LoginButton
wait-active MainScreen
wait-inactive WaitingScreen
wait-inactive WaitingScreen2
)";

// Back in the menu: the figures the panel counted to; a rewarded video pays 5000 XP, with
// the waiting screen up while its currency update is under way.
constexpr const char* kBackInTheMenu = R"(
wait-active MainScreen
wait-inactive WaitingScreen
wait-inactive WaitingScreen2
expect-text ProfileBar/XP {XP}
expect-text ProfileBar/Diamonds {DIAMONDS}
click MainScreen/WatchVideoXPButton
wait-active AdOverlay
wait-text AdOverlay/Countdown Reward earned
click AdOverlay/Close
wait-text WaitingScreen2/Text Please Wait...
expect-active WaitingScreen2
wait-inactive WaitingScreen2
wait-text ProfileBar/XP {XP_VIDEO}
wait-text Notification/Text 5000 XP is being added to your account.
wait 5.2
)";

constexpr const char* kMissionClaimedOnce = R"(
click MainScreen/MissionsButton
wait-active DailyMissionScreen
wait-text MissionCard/ProgressText 5 / 5
expect-text MissionCard/Title Regular
expect-active MissionCard/MissionComplete
click MissionCard/ClaimButton
wait-text ProfileBar/XP {XP_CLAIMED}
expect-text ProfileBar/Diamonds {DIAMONDS_CLAIMED}
wait-inactive WaitingScreen2
click MissionCard/ClaimButton
wait 1
expect-text ProfileBar/XP {XP_CLAIMED}
expect-text ProfileBar/Diamonds {DIAMONDS_CLAIMED}
click DailyMissionScreen/BackButton
)";

// Jack (four to the right of Kitty) unlocked for 125 diamonds and raised to level 20,
// where his Punch becomes teachable; then Kitty learns Punch for 125 diamonds into the
// fourth slot, and Dash, equipped in the first, is upgraded.
constexpr const char* kRosterAndPerks = R"(
expect-text ProfileBar/XP {XP}
expect-text ProfileBar/Diamonds {DIAMONDS}
click MainScreen/CharactersButton
wait-active CharactersScreen
{NEXT4}
expect-text CharactersScreen/CharacterDisplay/CharacterName Jack
expect-active CharactersScreen/UnlockCharacterButton
click CharactersScreen/UnlockCharacterButton
wait-active UnlockConfirmPopUp
expect-text UnlockConfirmPopUp/Card/Text Are you sure you want to unlock this character for 125 Diamonds ?
click UnlockConfirmPopUp/Card/YesButton
wait-text WaitingScreen2/Text Jack Unlocked..!!
wait-inactive WaitingScreen2
expect-text CharactersScreen/CharacterDisplay/CharacterLevel Level 1
wait-text LevelBars/NextLevelXP {LEVEL_PRICE}
click CharactersScreen/LevelUpButton
wait 1.2
wait-inactive WaitingScreen2
expect-text CharactersScreen/CharacterDisplay/CharacterLevel Level 2
expect-text ProfileBar/XP {XP_LEVEL_2}
{LEVELUPS}
expect-text CharactersScreen/CharacterDisplay/CharacterLevel Level 20
expect-text ProfileBar/XP {XP_LEVELLED}
click CharactersScreen/BackButton
wait-text WaitingScreen2/Text Data updated successfully.
wait-inactive WaitingScreen2
click MainScreen/CharactersButton
wait-active CharactersScreen
{NEXT8}
expect-text CharactersScreen/CharacterDisplay/CharacterName Kitty
click CharactersScreen/BackButton
wait-text WaitingScreen2/Text Data updated successfully.
wait-inactive WaitingScreen2
click MainScreen/PerksButton
wait-active PerksScreen
expect-text PerksScreen/CharacterName Kitty
wait-inactive WaitingScreen2
expect-text PerkInfo/Title Dash
click Page0/Tile2
expect-text PerkInfo/Title Punch
expect-active PerksScreen/UnlockPerkButton
click PerksScreen/UnlockPerkButton
wait-inactive WaitingScreen2
expect-active PerksScreen/EquipPerkButton
expect-text ProfileBar/Diamonds {DIAMONDS_LEFT}
click PerksScreen/Slot3
click PerksScreen/EquipPerkButton
expect-active PerksScreen/Slot3/Icon
click PerksScreen/Slot0
click PerksScreen/EquipPerkButton
click PerksScreen/UpgradePerkButton
wait-active UpgradePopUp
expect-text UpgradePopUp/Card/Text Are you sure you want to spend 6000 XP to upgrade this perk to level 2 ?
click UpgradePopUp/Card/YesButton
wait-inactive WaitingScreen2
expect-text ProfileBar/XP {XP_LEFT}
click PerksScreen/BackButton
wait-text WaitingScreen2/Text Data updated successfully.
wait-inactive WaitingScreen2
)";

constexpr const char* kLeaderboard = R"(
click MainScreen/LeaderboardButton
wait-text LeaderboardList/Content/{NAME}/NameText {NAME}
expect-text MyLeaderboardItem/NameText {NAME}
wait-inactive WaitingScreen
click LeaderboardScreen/BackButton
)";

constexpr const char* kAsksAFriend = R"(
click MainScreen/FriendsButton
wait-active FriendsScreen
wait-inactive WaitingScreen
click FriendsScreen/SearchTab
type SearchFriendPanel/SearchInput {FRIEND_PREFIX}
click SearchFriendPanel/SearchButton
wait-text SearchFriendList/Content/{FRIEND}/NameText {FRIEND}
wait-inactive WaitingScreen
click SearchFriendList/Content/{FRIEND}/AddFriendButton
wait-text WaitingScreen/Text Friend request sent successfully.
wait-inactive WaitingScreen
)";

constexpr const char* kAccepts = R"(
click MainScreen/FriendsButton
wait-active FriendsScreen
wait-inactive WaitingScreen
click FriendsScreen/RequestsTab
wait-text FriendRequestList/Content/{FRIEND}/NameText {FRIEND}
wait-inactive WaitingScreen
click FriendRequestList/Content/{FRIEND}/AcceptButton
wait-text WaitingScreen/Text {FRIEND} successfully added as friend
wait-inactive WaitingScreen
click FriendsScreen/BackButton
)";

constexpr const char* kJoinsFromTheFriendList = R"(
click FriendsScreen/FriendListTab
wait-text FriendList/Content/{FRIEND}/StatusText Matching 1 / 4
expect-active FriendList/Content/{FRIEND}/JoinButton
wait-inactive WaitingScreen
click FriendList/Content/{FRIEND}/JoinButton
wait-text WaitingScreen/Text Joining {ROOM}, please wait...
)";

TEST_F(ProgressionEndToEnd, RegisterPlayEarnSpendClaimRankAndJoinAFriend) {
  const std::string name = "Alice3", password = "alicepw3";
  auto alice = NewClient("alice");
  Run(*alice, Fill(kRegister, {{"NAME", name}, {"PASSWORD", password}}));
  if (HasFatalFailure()) return;
  const int id = alice->With([] { return PlayerData::Instance().userID; });
  ASSERT_GT(id, 0);
  SignInAs(name, password);
  const Balances start = Read(id);
  EXPECT_EQ(start.xp, 0);
  EXPECT_EQ(start.played, 0);

  // A purse for the roster, put in the account's row (no request pays on a client's word);
  // Alice logs out and in again and spends it.
  constexpr int kLevel2Price = 10500, kLevelsTo20 = 380000, kUpgradePrice = 6000, kUnlockPrice = 125,
                kLearnPrice = 125;
  const int purseXP = kLevelsTo20 + kUpgradePrice, purseDiamonds = kUnlockPrice + kLearnPrice;
  ASSERT_TRUE(test::FundAccount(dir_.path() + "/zv.db", id, purseXP, purseDiamonds));
  const Balances purse = Read(id);
  ASSERT_EQ(purse.xp, start.xp + purseXP);
  Run(*alice, "click ProfileBar/LogOutButton\nwait-active RegistrationPanel\n");
  if (HasFatalFailure()) return;
  Run(*alice, Fill(kLogIn, {{"NAME", name}, {"PASSWORD", password}}));
  if (HasFatalFailure()) return;
  const std::string next = "click CharactersScreen/NextCharacterButton\n";
  const std::string levelUp = "click CharactersScreen/LevelUpButton\nwait 1.2\nwait-inactive WaitingScreen2\n";
  Run(*alice, Fill(kRosterAndPerks, {{"NAME", name},
                                     {"NEXT4", Repeat(next, 4)},
                                     {"NEXT8", Repeat(next, 8)},
                                     {"XP", std::to_string(purse.xp)},
                                     {"DIAMONDS", std::to_string(purse.diamonds)},
                                     {"LEVELUPS", Repeat(levelUp, 18)},
                                     {"LEVEL_PRICE", std::to_string(kLevel2Price)},
                                     {"XP_LEVEL_2", std::to_string(purse.xp - kLevel2Price)},
                                     {"XP_LEVELLED", std::to_string(purse.xp - kLevelsTo20)},
                                     {"DIAMONDS_LEFT", std::to_string(purse.diamonds - purseDiamonds)},
                                     {"XP_LEFT", std::to_string(purse.xp - purseXP)}}));
  if (HasFatalFailure()) return;
  const Balances spent = Read(id);
  EXPECT_EQ(spent.xp, start.xp);
  EXPECT_EQ(spent.diamonds, start.diamonds);
  auto chars = WebServices::ReadRows(Api(UrlType::CharacterDetails, {{"UserID", std::int64_t{id}}}));
  ASSERT_TRUE(chars);
  std::map<std::string, JsonRow> byZorvane;
  for (const JsonRow& row : *chars) byZorvane[row.Get("Zorvane")] = row;
  ASSERT_TRUE(byZorvane.count("4-20")) << "Jack unlocked and at level 20";
  ASSERT_TRUE(byZorvane.count("0-1")) << "Kitty";
  EXPECT_EQ(byZorvane["0-1"].Get("Perks"), "6-1,13-1,0-2") << "Punch learned, Dash at level 2";
  EXPECT_EQ(byZorvane["0-1"].Get("SelectedPerk"), "6,-1,-1,0");
  const Balances beforeMatch = Read(id);

  // The same backend day: four matches of "Play 5 matches" already played.
  alice->With([&] {
    auto& prefs = App::Current()->Service<PreferencesStore>();
    const std::string today = prefs.GetString("PreviousDate");
    EXPECT_FALSE(today.empty()) << "the menu's day check ran at login";
    prefs.SetInt("DailyMissionID", kPlayMatchesMission);
    prefs.SetInt("DailyMissionData", kMatchesPlayedBefore);
    prefs.Save();
    CheckDailyMission(PlayerData::Instance(), prefs, today, App::Current()->Service<Random>());
    return 0;
  });

  // Play, Duo: alone in her room, the lobby fills three bots; Alice runs at the ball.
  alice->With([&] {
    App::Current()->Service<PlayerInput>().SetScript(MatchHarness::Striker(alice->app));
    return 0;
  });
  realTime_ = true;
  Run(*alice, kPlayDuo);
  if (HasFatalFailure()) return;
  auto controller = [&] { return alice->With([] { return GameController::Instance(); }); };
  ASSERT_TRUE(StepUntil([&] {
    GameController* gc = controller();
    return gc && gc->timer && gc->timer->enabled();
  })) << "the match never started: scene " << alice->With([] { return App::Current()->scene().name(); });
  Note("the match started");
  EXPECT_EQ(alice->With([] { return RoomAIList::aiList().size(); }), 3u) << "three bots";
  int frames = 0;
  bool shortened = false;
  ASSERT_TRUE(StepUntil([&] {
    GameController* gc = controller();
    const int redGoals = alice->With([] { return RoomLink::Room(vocab::room::RedTeamScore, 0); });
    const int blueGoals = alice->With([] { return RoomLink::Room(vocab::room::BlueTeamScore, 0); });
    if (gc && !shortened && !gc->timer->overTime && redGoals != blueGoals && gc->timer->timeLeft > kClockAfterALead) {
      // As if the match had started earlier: the clock, and an overtime after it, stay whole.
      gc->timer->startTime -= gc->timer->timeLeft - kClockAfterALead;
      shortened = true;
    }
    if (gc && gc->isOverTime && !gc->isReset && redGoals != blueGoals && !gc->isMatchComplete) {
      // No rule ends an overtime; the test ends it at a lead the way the end of regular
      // time would, through the same decision.
      alice->With([&] { gc->GameOver(); return 0; });
    }
    if (gc && ++frames % 600 == 0) {
      Note("clock " + std::to_string(gc->timer->timeLeft) + (gc->timer->overTime ? " (overtime)" : "") + ", red " +
           std::to_string(alice->With([] { return RoomLink::Room(vocab::room::RedTeamScore, -1); })) + " blue " +
           std::to_string(alice->With([] { return RoomLink::Room(vocab::room::BlueTeamScore, -1); })) + ", Alice at " +
           Where(gc->localPlayer()) + ", ball at " +
           Where(gc->ballHolder.ballID ? &gc->ballHolder.ballID->gameObject() : nullptr));
    }
    return gc && gc->isMatchComplete;
  }, kMatchWallSeconds)) << "the match did not end";
  Note("the match ended");

  // The results panel: Alice's row and the bots'; the winner's banner over the higher score.
  ScoreManager* sm = alice->With([] { return ScoreManager::Instance(); });
  ASSERT_NE(sm, nullptr);
  ASSERT_TRUE(StepUntil([&] { return sm->finalScorePanel && sm->finalScorePanel->activeInHierarchy(); }, 30.0));
  realTime_ = false;
  EXPECT_EQ(sm->finalScoreItems.size(), 4u) << "one row per participant";
  ASSERT_TRUE(sm->finalScoreItems.count(name));
  FinalScoreItem* mine = sm->finalScoreItems.at(name).get();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(Shown(mine->playerNameText), name);
  const int red = ShownInt(sm->totalScoreRed), blue = ShownInt(sm->totalScoreBlue);
  const bool redWon = sm->orangeTeamWinsText->activeSelf(), blueWon = sm->blueTeamWinsText->activeSelf();
  EXPECT_NE(red, blue) << "the match ends on a winner, in overtime if need be";
  EXPECT_EQ(redWon, red > blue);
  EXPECT_EQ(blueWon, blue > red);
  const Team aliceTeam = alice->With([] { return RoomLink::PlayerTeam(RoomLink::LocalActor()); });
  const bool aliceWon = (aliceTeam == Team::Red && redWon) || (aliceTeam == Team::Blue && blueWon);
  const int shownGoals = ShownInt(mine->goalsText);
  const bool shownMvp = mine->mvpIcon && mine->mvpIcon->activeSelf();

  // Before Alice's own upload, forged ones, as a cheating client would send them once the
  // room server's record is in: each refused with its reason, none paid, the board as it was.
  auto upload = [&](std::int64_t user, int wins, int goals) {
    return Api(UrlType::UpdateScore, {{"UserID", user}, {"Wins", std::int64_t{wins}}, {"Goals", std::int64_t{goals}},
                                      {"MVP", std::int64_t{0}}, {"XP", std::int64_t{3000}},
                                      {"Diamonds", std::int64_t{goals}}, {"FirstGoal", std::int64_t{0}},
                                      {"FastestGoal", std::int64_t{0}}, {"Hattrick", std::int64_t{0}},
                                      {"WinningGoal", std::int64_t{0}}, {"OvertimeGoal", std::int64_t{0}}});
  };
  const std::string otherName = "Mallory2", otherPassword = "mallorypw2";
  const int other = test_support::SignUp(tester_, web_.url(), otherName, otherPassword);
  ASSERT_GT(other, 0);
  SignInAs(name, password);
  std::string moreGoals;
  ASSERT_TRUE(StepUntil([&] {
    moreGoals = upload(id, aliceWon ? 1 : 0, shownGoals + 5);
    return moreGoals != "No recorded match to upload";
  }, 30.0)) << "the room server's record never reached the backend";
  const std::string boardBefore = Api(UrlType::Leaderboard, {{"OrderBy", "Goals"}});
  EXPECT_EQ(moreGoals, "Goals differs from the match record");
  EXPECT_EQ(upload(id, aliceWon ? 0 : 1, shownGoals), "Wins differs from the match record")
      << (aliceWon ? "a loss after a win" : "a win after a loss");
  SignInAs(otherName, otherPassword);
  EXPECT_EQ(upload(other, 1, 3), "No recorded match to upload") << "a match that did not happen";
  EXPECT_EQ(upload(id, aliceWon ? 1 : 0, shownGoals), "HTTP/1.1 403 Forbidden")
      << "another player's match, from Mallory's session";
  SignInAs(name, password);
  EXPECT_EQ(Api(UrlType::Leaderboard, {{"OrderBy", "Goals"}}), boardBefore) << "the board after forged uploads";
  EXPECT_EQ(Read(id).xp, beforeMatch.xp) << "nothing forged was paid";

  // The reward counter counts Alice's experience figure up frame by frame.
  const int xpFrom = beforeMatch.xp, diamondsFrom = beforeMatch.diamonds;
  std::vector<int> xpSeen;
  ASSERT_TRUE(StepUntil([&] {
    const int shown = ShownInt(sm->xpText);
    if (xpSeen.empty() || xpSeen.back() != shown) xpSeen.push_back(shown);
    return sm->counterDone();
  })) << "the counter and upload did not finish";
  ASSERT_GE(xpSeen.size(), 2u);
  for (size_t i = 1; i < xpSeen.size(); ++i) EXPECT_GT(xpSeen[i], xpSeen[i - 1]) << "the figure only rises";
  const int shownTotal = ShownInt(sm->totalScoreText);
  const int shownDiamonds = ShownInt(sm->totalDiamondsText);
  int rowsSum = 0;
  for (auto& row : sm->rewardRows) rowsSum += ShownInt(row[1]);
  EXPECT_EQ(rowsSum, shownTotal) << "the total is the sum of the rows shown";
  EXPECT_GT(shownTotal, 0) << "a completed match pays";
  ASSERT_LT(shownTotal, kMaxXpGainShown) << "the figure shows the whole gain";
  EXPECT_GT(xpSeen.size(), 3u) << "counted up, not jumped to";
  EXPECT_EQ(xpSeen.back(), xpFrom + shownTotal);
  EXPECT_EQ(ShownInt(sm->diamondText), diamondsFrom + shownDiamonds);
  EXPECT_EQ(CountInLabel(sm->rewardRows[0][0]), shownGoals) << Shown(sm->rewardRows[0][0]);

  // The server moved by exactly what the panel showed.
  const Balances after = Read(id);
  EXPECT_EQ(after.xp - beforeMatch.xp, shownTotal);
  EXPECT_EQ(after.diamonds - beforeMatch.diamonds, shownDiamonds);
  EXPECT_EQ(after.played - beforeMatch.played, 1);
  EXPECT_EQ(after.wins - beforeMatch.wins, aliceWon ? 1 : 0);
  EXPECT_EQ(after.goals - beforeMatch.goals, shownGoals);
  EXPECT_EQ(after.mvp - beforeMatch.mvp, shownMvp ? 1 : 0);
  EXPECT_EQ(after.first - beforeMatch.first, CountInLabel(sm->rewardRows[1][0])) << Shown(sm->rewardRows[1][0]);
  EXPECT_EQ(after.fastest - beforeMatch.fastest, CountInLabel(sm->rewardRows[2][0])) << Shown(sm->rewardRows[2][0]);
  EXPECT_EQ(after.hattrick - beforeMatch.hattrick, CountInLabel(sm->rewardRows[3][0])) << Shown(sm->rewardRows[3][0]);
  EXPECT_EQ(after.winning - beforeMatch.winning, CountInLabel(sm->rewardRows[4][0])) << Shown(sm->rewardRows[4][0]);
  EXPECT_EQ(after.overtime - beforeMatch.overtime, CountInLabel(sm->rewardRows[5][0])) << Shown(sm->rewardRows[5][0]);
  std::printf("[ e2e ] red %d blue %d, Alice %s with %d goals: %d XP and %d diamonds shown\n", red, blue,
              aliceWon ? "won" : "lost", shownGoals, shownTotal, shownDiamonds);
  // Accepted once: the same upload again is a second upload of one match.
  const std::string again = Api(UrlType::UpdateScore, {{"UserID", std::int64_t{id}}, {"Wins", std::int64_t{aliceWon}},
                                                      {"Goals", std::int64_t{shownGoals}}, {"MVP", std::int64_t{shownMvp}},
                                                      {"XP", std::int64_t{shownTotal}},
                                                      {"Diamonds", std::int64_t{shownDiamonds}},
                                                      {"FirstGoal", std::int64_t{CountInLabel(sm->rewardRows[1][0])}},
                                                      {"FastestGoal", std::int64_t{CountInLabel(sm->rewardRows[2][0])}},
                                                      {"Hattrick", std::int64_t{CountInLabel(sm->rewardRows[3][0])}},
                                                      {"WinningGoal", std::int64_t{CountInLabel(sm->rewardRows[4][0])}},
                                                      {"OvertimeGoal", std::int64_t{CountInLabel(sm->rewardRows[5][0])}}});
  EXPECT_EQ(again, "Match already uploaded");
  EXPECT_EQ(Read(id).xp, after.xp);
  std::printf("[ e2e ] forged uploads: %s / a second upload: %s\n", moreGoals.c_str(), again.c_str());

  // Leaving shows an interstitial, then the menu.
  Run(*alice, "click LeaveGame\nwait-active AdOverlay\nwait-inactive AdOverlay\n");
  if (HasFatalFailure()) return;
  const std::string xpNow = std::to_string(after.xp), diamondsNow = std::to_string(after.diamonds);
  Run(*alice, Fill(kBackInTheMenu, {{"XP", xpNow}, {"DIAMONDS", diamondsNow},
                                    {"XP_VIDEO", std::to_string(after.xp + 5000)}}));
  if (HasFatalFailure()) return;
  const Balances video = Read(id);
  EXPECT_EQ(video.xp, after.xp + 5000);

  // The match was the fifth: "Regular" pays 100 XP and 5 diamonds once.
  Run(*alice, Fill(kMissionClaimedOnce, {{"XP_CLAIMED", std::to_string(video.xp + 100)},
                                         {"DIAMONDS_CLAIMED", std::to_string(video.diamonds + 5)}}));
  if (HasFatalFailure()) return;
  const Balances claimed = Read(id);
  EXPECT_EQ(claimed.xp, video.xp + 100) << "paid once: the second claim was refused";
  EXPECT_EQ(claimed.diamonds, video.diamonds + 5);

  Run(*alice, Fill(kLeaderboard, {{"NAME", name}}));
  if (HasFatalFailure()) return;

  // Bruno signs up elsewhere and logs in here; Alice asks him, he accepts, opens a room
  // (as the lobby would: the menu does not lead there yet), and Alice joins it from her
  // friend list.
  const std::string friendName = "Bruno7", friendPassword = "brunopw7";
  ASSERT_GT(test_support::SignUp(tester_, web_.url(), friendName, friendPassword), 0);
  auto bruno = NewClient("bruno");
  Run(*bruno, Fill(kLogIn, {{"NAME", friendName}, {"PASSWORD", friendPassword}}));
  if (HasFatalFailure()) return;
  Run(*alice, Fill(kAsksAFriend, {{"FRIEND", friendName}, {"FRIEND_PREFIX", "brun"}}));
  if (HasFatalFailure()) return;
  Run(*bruno, Fill(kAccepts, {{"FRIEND", name}}));
  if (HasFatalFailure()) return;
  const std::string room = "BrunoRoom";
  net::NetClient& bruNet = *bruno->With([] { return &App::Current()->Service<net::NetClient>(); });
  ASSERT_TRUE(StepUntil([&] { return bruNet.InLobby(); }, 30.0));
  bruno->With([&] { return bruNet.CreateRoom(room, RoomFor(4)); });
  ASSERT_TRUE(StepUntil([&] { return bruNet.InRoom(); }, 30.0));
  realTime_ = true;
  Run(*alice, Fill(kJoinsFromTheFriendList, {{"FRIEND", friendName}, {"ROOM", room}}));
  if (HasFatalFailure()) return;
  net::NetClient& aliNet = *alice->With([] { return &App::Current()->Service<net::NetClient>(); });
  ASSERT_TRUE(StepUntil([&] { return aliNet.InRoom(); }, 30.0));
  EXPECT_EQ(aliNet.room()->name, room);
  bool seen = false;
  ASSERT_TRUE(StepUntil(
      [&] {
        for (const auto& [actor, p] : bruNet.room()->players) seen = seen || p.nickName == name;
        return seen;
      },
      30.0));
}

}  // namespace
}  // namespace zv::game
