// Daily missions: reading the backend date, the day check over several dates, the draw,
// the claim rules, and the panel against a real zorvanes-web (its clock, the claim paid
// once through the currency update, a restart on the same day).
#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <set>

#include "platform/core/random.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progression/currency_update.h"
#include "progression/daily_mission.h"
#include "progression/notification.h"
#include "progression/player_data.h"
#include "rooms/menu_screens.h"
#include "progression/screens/daily_mission_manager.h"
#include "progression/screens/mission_leaderboard_build.h"
#include "support/toasts.h"
#include "support/web_app.h"
#include "web/server_process.h"

namespace zv::game {
namespace {

using test_support::Http;
using test_support::StepUntil;
using test_support::Url;

// Follows a daily mission from the backend's clock text to a paid reward. The date is parsed
// first, then CheckDailyMission compares it with the stored one and either restores the saved
// mission or picks a new one, and DecideClaim judges whether its reward can be taken. The panel
// tests join these steps over a live server process. State passes between them through the
// preference keys PreviousDate, DailyMissionID, DailyMissionData and RewardsClaimed, so a day
// check has to finish before progress or a claim means anything.
TEST(ServerDate, ReadsTheDatePartOfTheBackendClock) {
  struct Case {
    const char* reply;
    const char* date;  // null: not a date and time
  } cases[] = {
      {"2025-03-14 09:26:53", "2025-03-14"}, {"  2025-03-14 23:59:59\r\n", "2025-03-14"},
      {"2024-02-29 00:00:00", "2024-02-29"}, {"2023-02-29 00:00:00", nullptr},
      {"2025-13-01 00:00:00", nullptr},      {"2025-04-31 10:00:00", nullptr},
      {"2025-03-14 24:00:00", nullptr},      {"2025-03-14", nullptr},
      {"2025-03-14T09:26:53", nullptr},      {"", nullptr},
      {"Please try again", nullptr},         {"2025-3-14 09:26:53", nullptr},
  };
  for (const Case& c : cases) {
    // Blanks and line ends around the reply are dropped, but a time must follow the date and both
    // must exist on the calendar and clock: 29 February passes in 2024 and fails in 2023, and hour
    // 24 fails.
    auto d = ReadServerDate(c.reply);
    if (c.date) {
      ASSERT_TRUE(d) << c.reply;
      EXPECT_EQ(*d, c.date) << c.reply;
    } else {
      EXPECT_FALSE(d) << c.reply << " read as " << d.value_or("");
    }
  }
}

class DayCheckTest : public ::testing::Test {
 protected:
  DayCheckTest()
      : app(test_support::QuietAppInFreshFolder()), scope(app), profile(app.Service<PlayerData>()),
        prefs(app.Service<PreferencesStore>()) {
    // A fixed seed makes the draws repeat from run to run, which the test that expects all eight
    // ids to turn up relies on.
    app.Service<Random>().Reseed(7);
  }
  void Check(const std::string& date) { CheckDailyMission(profile, prefs, date, app.Service<Random>()); }
  // Indexes the table by the active id, so it is valid once a day check has put that id inside the
  // table.
  const MissionData& Today() const { return profile.mission.missions[static_cast<size_t>(profile.activeMissionID)]; }
  // The order of these members matters: scope, profile and prefs are initialised from app, and app
  // is destroyed after them.
  App app;
  AppScope scope;
  PlayerData& profile;
  PreferencesStore& prefs;
};

TEST_F(DayCheckTest, TodaysMissionFollowsTheBackendDate) {
  struct Case {
    const char* name;
    const char* storedDate;  // null: nothing stored (first run)
    int storedId, storedProgress, storedClaimed;
    const char* serverDate;
    bool newDay;  // a fresh draw with progress 0 and the claim flag reset
    int id, progress;
    bool complete;
  } cases[] = {
      {"first run", nullptr, 0, 0, 0, "2025-03-14", false, 0, 0, false},
      {"same day restores", "2025-03-14", 4, 2, 1, "2025-03-14", false, 4, 2, false},
      {"same day, goal reached", "2025-03-14", 4, 3, 0, "2025-03-14", false, 4, 3, true},
      {"same day, past the goal", "2025-03-14", 4, 5, 0, "2025-03-14", false, 4, 5, false},
      {"next day", "2025-03-14", 4, 2, 1, "2025-03-15", true, -1, 0, false},
      {"next year", "2024-12-31", 6, 1, 1, "2025-01-01", true, -1, 0, false},
      {"earlier day", "2025-03-14", 4, 2, 1, "2025-03-13", true, -1, 0, false},
      {"stored id outside the table", "2025-03-14", 99, 2, 1, "2025-03-14", true, -1, 0, false},
      {"unreadable stored date", "14/03/2025", 4, 2, 1, "2025-03-14", true, -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs.DeleteAll();
    profile.mission = DefaultMissionTable();
    if (c.storedDate) {
      prefs.SetString("PreviousDate", c.storedDate);
      prefs.SetInt("DailyMissionID", c.storedId);
      prefs.SetInt("DailyMissionData", c.storedProgress);
      prefs.SetInt("RewardsClaimed", c.storedClaimed);
    }
    Check(c.serverDate);
    EXPECT_EQ(prefs.GetString("PreviousDate"), c.serverDate);
    if (c.newDay || !c.storedDate) {
      EXPECT_NE(std::find(kDailyMissions.begin(), kDailyMissions.end(), profile.activeMissionID), kDailyMissions.end());
      EXPECT_EQ(prefs.GetInt("RewardsClaimed", -1), 0);
    } else {
      EXPECT_EQ(prefs.GetInt("RewardsClaimed", -1), c.storedClaimed) << "the same day keeps the claim";
    }
    if (c.id >= 0) EXPECT_EQ(profile.activeMissionID, c.id);
    EXPECT_EQ(prefs.GetInt("DailyMissionID", -1), profile.activeMissionID);
    EXPECT_EQ(prefs.GetInt("DailyMissionData", -1), c.progress);
    EXPECT_EQ(Today().missionGoal.currentAmount, c.progress);
    EXPECT_EQ(Today().isComplete, c.complete);
    EXPECT_EQ(Today().isActive, !c.complete);
    for (const MissionData& m : profile.mission.missions) {
      if (m.missionID != profile.activeMissionID) EXPECT_FALSE(m.isActive) << "mission " << m.missionID;
    }
  }
}

TEST_F(DayCheckTest, FirstRunKeepsMissionZeroForTheWholeDayAndCountsIt) {
  Check("2025-03-14");
  EXPECT_EQ(profile.activeMissionID, 0);
  // Mission 0 needs a single count, so this one call completes it and stores the progress that the
  // second check reads back.
  profile.MissionProgress(0);
  EXPECT_TRUE(Today().isComplete);
  // A restart later that day: mission 0 comes back complete.
  profile.mission = DefaultMissionTable();
  // A different id is put in place so that the 0 expected below can only come from the stored
  // preferences.
  profile.activeMissionID = 3;
  Check("2025-03-14");
  EXPECT_EQ(profile.activeMissionID, 0);
  EXPECT_TRUE(Today().isComplete);
}

TEST_F(DayCheckTest, EveryNewDayDrawsAMissionAnEventCountsAndReachesThemAll) {
  Check("2025-01-01");
  std::set<int> drawn;
  for (int day = 2; day <= 28 * 3; ++day) {
    char date[16];
    std::snprintf(date, sizeof date, "2025-%02d-%02d", 1 + (day - 1) / 28, 1 + (day - 1) % 28);
    // Progress of the day before must not leak into the new day's mission.
    profile.MissionProgress(profile.activeMissionID);
    Check(date);
    ASSERT_GE(profile.activeMissionID, 0);
    ASSERT_LE(profile.activeMissionID, 7) << date;
    EXPECT_EQ(Today().missionGoal.currentAmount, 0) << date;
    drawn.insert(profile.activeMissionID);
  }
  // 0 to 7 but 3, the spare row nothing counts: a day on it could never be won.
  EXPECT_EQ(drawn, (std::set<int>{0, 1, 2, 4, 5, 6, 7})) << "83 draws reach every one";
}

// The claimed flag is looked at before the amounts, so 4 of 5 with the flag set is AlreadyClaimed,
// not NotReached. After that the current amount must equal the required one; isComplete does not
// decide, as 5 of 5 can be claimed with it true or false.
TEST(ClaimRules, TakenRewardFirstThenTheGoal) {
  struct Case {
    const char* name;
    int current, required;
    bool complete, claimed;
    ClaimStep step;
  } cases[] = {
      {"reached, not claimed", 5, 5, true, false, ClaimStep::Claim},
      {"reached after SelectMission", 5, 5, false, false, ClaimStep::Claim},
      {"reached and claimed", 5, 5, true, true, ClaimStep::AlreadyClaimed},
      {"short of the goal", 4, 5, false, false, ClaimStep::NotReached},
      {"short and the flag set", 4, 5, false, true, ClaimStep::AlreadyClaimed},
      {"past the goal is never reached", 6, 5, false, false, ClaimStep::NotReached},
  };
  for (const Case& c : cases) {
    MissionData m;
    // The goal takes the required amount first and the current one second, the reverse of the
    // order in Case.
    m.missionGoal = {c.required, c.current};
    m.isComplete = c.complete;
    EXPECT_EQ(DecideClaim(m, c.claimed), c.step) << c.name;
  }
}

// The panel as the menu builds it, against a real backend.
class MissionPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web.Start({"--db", "sqlite:" + tmp.path() + "/web.db", "--pwhash-cost", "min"}, tmp.path() + "/web.log"));
    Open();
  }
  void Open() {
    app = test_support::MenuApp(tmp.path() + "/profiles", web.url(), [this](Scene& s, GameObject& canvas) {
      panel = s.CreateObject("Managers")->AddComponent<DailyMissionManager>();
      panel->onBalancesChanged = [this] { ++balanceChanges; };
      BuildDailyMissionScreen(s, canvas, *panel);
      // The menu's busy overlay, which the claim shows while its request runs.
      auto* screens = s.CreateObject("MenuScreens")->AddComponent<MenuScreens>();
      GameObject* waiting = s.CreateObject("WaitingScreen2", &canvas);
      waiting->AddComponent<ui::RectTransform>();
      screens->waitingScreen2.Reset(waiting);
      GameObject* text = s.CreateObject("Text", waiting);
      text->AddComponent<ui::RectTransform>();
      screens->waitingScreen2Text.Reset(text->AddComponent<ui::Text>());
    });
  }
  int LogIn() {
    const int id = test_support::SignUp(*app, web.url(), "Misha");
    app->Service<PlayerData>().userID = id;
    return id;
  }
  // Experience and diamonds as the backend holds them.
  std::string Balances(int id) {
    auto rows = WebServices::ReadRows(Http(*app, Url(web.url(), UrlType::UserDetails, {{"UserID", std::int64_t{id}}})));
    if (!rows || rows->empty()) return "no reply";
    return (*rows)[0].Get("XP") + "/" + (*rows)[0].Get("Diamonds");
  }
  void DayCheck() {
    AppScope scope(*app);
    panel->GetTodayMission();
    ASSERT_TRUE(StepUntil(*app, [&] { return !panel->checkingDay(); }));
  }
  void Claim() {
    AppScope scope(*app);
    panel->ClaimRewards();
    std::string waitSaid;
    ASSERT_TRUE(StepUntil(*app, [&] {
      if (MenuScreens* screens = MenuScreens::Instance(); screens && screens->waitingScreen2 &&
                                                           screens->waitingScreen2->activeSelf()) {
        waitSaid = screens->waitingScreen2Text->text;
      }
      return !panel->claiming();
    }));
    lastWait = waitSaid;
  }
  std::string lastWait;  // what the busy overlay said during the last claim's request
  std::vector<std::string> Toasts() { return test_support::Toasts(*app); }
  PreferencesStore& Prefs() { return app->Service<PreferencesStore>(); }

  // Destruction runs from the bottom up: the app goes first, then the server, and the folder
  // holding their files last.
  test::TempDir tmp;
  test::ServerProcess web;
  std::unique_ptr<App> app;
  DailyMissionManager* panel = nullptr;
  int balanceChanges = 0;
};

TEST_F(MissionPanelTest, FirstStartShowsMissionZeroAndRefusesAnEarlyClaim) {
  LogIn();
  DayCheck();
  AppScope scope(*app);
  const std::string today = Http(*app, WebServices::CurrentTimeUrl(web.url())).substr(0, 10);
  EXPECT_EQ(Prefs().GetString("PreviousDate"), today) << "the backend's date, not the device's";
  panel->OpenDailyMissionPanel();
  EXPECT_TRUE(panel->dailyMissionPanel->activeSelf());
  EXPECT_EQ(panel->titleText->text, DefaultMissionTable().missions[0].title);
  EXPECT_EQ(panel->progressText->text, "0 / 1");
  EXPECT_EQ(panel->xpAmountText->text, "150");
  EXPECT_FALSE(panel->missionComplete->activeSelf());
  // The button follows the claimed flag and not the goal, so it can be pressed at 0 / 1; the
  // refusal comes from ClaimRewards itself.
  EXPECT_TRUE(panel->claimRewardsButton->interactable());
  panel->ClaimRewards();
  EXPECT_EQ(Toasts(), std::vector<std::string>{kMissionNotCompletedText});
  EXPECT_FALSE(panel->claiming()) << "no request for a goal not reached";
  EXPECT_EQ(Prefs().GetInt("RewardsClaimed", -1), 0);
}

TEST_F(MissionPanelTest, AMissionCountedByMatchEndsIsPaidOnceAndStaysPaidAfterARestart) {
  const int id = LogIn();
  DayCheck();
  {
    // Today's mission is "play 5 matches" (id 7); the results panel counts each match end.
    AppScope scope(*app);
    Prefs().SetInt("DailyMissionID", 7);
    DayCheck();
    PlayerData& pd = PlayerData::Instance();
    ASSERT_EQ(pd.activeMissionID, 7);
    for (int match = 0; match < 5; ++match) pd.MissionProgress(7);
    EXPECT_TRUE(pd.mission.missions[7].isComplete);
    EXPECT_EQ(Prefs().GetInt("DailyMissionData", -1), 5);
    panel->OpenDailyMissionPanel();
    EXPECT_EQ(panel->progressText->text, "5 / 5");
    EXPECT_TRUE(panel->missionComplete->activeSelf());
    EXPECT_TRUE(panel->claimRewardsButton->interactable()) << "complete, not yet paid";
  }
  EXPECT_EQ(Balances(id), "0/0");
  Claim();
  EXPECT_EQ(lastWait, "Please Wait...");
  EXPECT_EQ(Balances(id), "100/5");
  EXPECT_EQ(app->Service<PlayerData>().xp, 100);
  EXPECT_EQ(balanceChanges, 1);
  EXPECT_EQ(Prefs().GetInt("RewardsClaimed", -1), 1);
  EXPECT_FALSE(panel->claimRewardsButton->interactable());

  Claim();
  EXPECT_EQ(Balances(id), "100/5") << "a second claim pays nothing";
  EXPECT_EQ(balanceChanges, 1);

  // A restart on the same backend day: the mission comes back complete and paid.
  app.reset();
  Open();
  app->Service<PlayerData>().userID = id;
  test_support::SignUp(*app, web.url(), "Misha");
  DayCheck();
  {
    AppScope scope(*app);
    EXPECT_EQ(PlayerData::Instance().activeMissionID, 7);
    EXPECT_TRUE(PlayerData::Instance().mission.missions[7].isComplete);
    panel->OpenDailyMissionPanel();
    EXPECT_FALSE(panel->claimRewardsButton->interactable());
  }
  Claim();
  EXPECT_EQ(Balances(id), "100/5");
}

// The device forgot its claim (a reinstall, a second phone): the backend refuses to pay
// today's reward again, and the player is told so.
TEST_F(MissionPanelTest, ASecondClaimOnTheSameServerDayIsRefusedAndSaid) {
  const int id = LogIn();
  DayCheck();
  {
    AppScope scope(*app);
    PlayerData::Instance().MissionProgress(0);
  }
  Claim();
  ASSERT_EQ(Balances(id), "150/10");
  {
    AppScope scope(*app);
    // With the flag cleared and the amounts still at the goal, the device has no ground to refuse,
    // so the backend's own once-a-day rule is what gets tested.
    Prefs().SetInt("RewardsClaimed", 0);
    panel->SelectMission(0);  // reached, not marked complete: the claim goes to the backend
  }
  Claim();
  EXPECT_EQ(Balances(id), "150/10") << "paid once";
  EXPECT_EQ(app->Service<PlayerData>().xp, 150);
  const auto toasts = Toasts();
  EXPECT_NE(std::find(toasts.begin(), toasts.end(), kMissionClaimedTodayText), toasts.end())
      << "the player sees why nothing was paid";
  // A refusal for today's date sets the flag again, unlike a failed request, which leaves it at 0
  // so that the player can retry.
  EXPECT_EQ(Prefs().GetInt("RewardsClaimed", -1), 1) << "the claim stays taken";
  EXPECT_FALSE(panel->claimRewardsButton->interactable());
  EXPECT_TRUE(panel->missionComplete->activeSelf());
}

TEST_F(MissionPanelTest, AClaimThatFailsGivesTheClaimBack) {
  const int id = LogIn();
  DayCheck();
  {
    AppScope scope(*app);
    PlayerData::Instance().MissionProgress(0);
  }
  // The server is stopped after the day check, which needs its clock, and before the claim, so the
  // currency update is the request that fails.
  web.Kill(SIGTERM);
  Claim();
  EXPECT_EQ(Prefs().GetInt("RewardsClaimed", -1), 0) << "the reward is not lost with the request";
  EXPECT_TRUE(panel->claimRewardsButton->interactable());
  EXPECT_EQ(balanceChanges, 0);
  (void)id;
}

TEST_F(MissionPanelTest, NoClockNoDayCheck) {
  LogIn();
  web.Kill(SIGTERM);
  AppScope scope(*app);
  PlayerData::Instance().activeMissionID = 3;
  panel->GetTodayMission();
  // The log line marks the moment the failure has arrived. Without this wait the checks below
  // would pass before any reply was handled.
  ASSERT_TRUE(StepUntil(*app, [&] { return app->log().Contains("GetDateTime_TimeManager Error : "); }));
  // A date stored here without a check would make the next good one look like a same-day restart
  // instead of a first run.
  EXPECT_FALSE(Prefs().HasKey("PreviousDate"));
  EXPECT_EQ(PlayerData::Instance().activeMissionID, 3) << "the mission table keeps what it had";
}

}  // namespace
}  // namespace zv::game
