// The leaderboard: reading the backend's rows, and the screen against a real zorvanes-web
// (badges, the own row's place from the list or from "MyRank.php", levels, reordering).
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "progression/notification.h"
#include "progression/player_data.h"
#include "progression/screens/leaderboard_item.h"
#include "progression/screens/leaderboard_manager.h"
#include "progression/screens/mission_leaderboard_build.h"
#include "rooms/menu_screens.h"
#include "support/toasts.h"
#include "support/web_app.h"
#include "web/backend_seed.h"
#include "web/server_process.h"

namespace zv::game {
namespace {

using test_support::Http;
using test_support::StepUntil;
using test_support::Url;

// Checks how ranking replies become rows and how a refresh puts them on screen. Players are made
// by uploading match results to a live server, then FetchDetails asks for one sort order, rebuilds
// the list and settles the player's own row. That row takes its figures from the local profile and
// its place from the list, or from a second request when the list does not hold the player. The
// profile given to Me must therefore match what Player uploaded.
TEST(LeaderboardRows, ReadsTheBackendRowsInPlaceOrder) {
  struct Case {
    const char* name;
    const char* reply;
    bool array;
    std::vector<std::string> rows;  // "id name matches goals mvp wins"
  } cases[] = {
      {"two rows",
       R"([{"UserID":7,"Username":"Ann","MatchPlayed":9,"Goals":125,"MVP":2,"Wins":5},)"
       R"({"UserID":3,"Username":"Bo","MatchPlayed":4,"Goals":3,"MVP":0,"Wins":1}])",
       true,
       {"7 Ann 9 125 2 5", "3 Bo 4 3 0 1"}},
      {"numbers as text, keys in another order", R"([{"Wins":"2","Username":"Cy","UserID":"12","Goals":"8"}])", true,
       {"12 Cy 0 8 0 2"}},
      {"a row without a user id is skipped", R"([{"Username":"Nobody","Goals":1},{"UserID":4,"Username":"Di"}])", true,
       {"4 Di 0 0 0 0"}},
      {"a user id that is not a number", R"([{"UserID":"x1","Username":"Ed"}])", true, {}},
      {"a name in quotes", R"([{"UserID":5,"Username":"\"Fay\""}])", true, {"5 Fay 0 0 0 0"}},
      {"an empty list", "[]", true, {}},
      {"a status text", "Invalid Input", false, {}},
      {"an object, not a list", R"({"UserID":1})", false, {}},
  };
  for (const Case& c : cases) {
    auto rows = ReadLeaderboardRows(c.reply);
    // An empty list and a reply that is no list are different results: "[]" gives a value with no
    // rows, a status text gives no value. Inside a list, missing numbers read as 0, and a row
    // whose user id is missing or not numeric is dropped.
    ASSERT_EQ(rows.has_value(), c.array) << c.name;
    if (!rows) continue;
    std::vector<std::string> got;
    for (const LeaderboardRow& r : *rows) {
      got.push_back(std::to_string(r.userID) + " " + r.username + " " + std::to_string(r.matchPlayed) + " " +
                    std::to_string(r.goals) + " " + std::to_string(r.mvp) + " " + std::to_string(r.wins));
    }
    EXPECT_EQ(got, c.rows) << c.name;
  }
}

class LeaderboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web.Start(WithKey({"--db", "sqlite:" + tmp.path() + "/web.db", "--pwhash-cost", "min",
                                   "--leaderboard-size", "3", "--leaderboard-cache-ms", "0", "--log-level", "debug"}),
                          tmp.path() + "/web.log"));
    app = test_support::MenuApp(tmp.path() + "/profiles", web.url(), [this](Scene& s, GameObject& canvas) {
      GameObject* managers = s.CreateObject("Managers");
      screens = managers->AddComponent<MenuScreens>();
      screens->waitingScreen.Reset(s.CreateObject("WaitingScreen", &canvas));
      screens->waitingScreen->SetActive(false);
      screens->waitingScreenText.Reset(s.CreateObject("Text", &canvas)->AddComponent<ui::Text>());
      board = managers->AddComponent<LeaderboardManager>();
      BuildLeaderboardScreen(s, canvas, *board);
    });
  }
  std::vector<std::string> WithKey(std::vector<std::string> args) {
    for (const std::string& a : test::ServerKeyArgs(tmp.path())) args.push_back(a);
    return args;
  }
  // A player with the given totals from matches a room server recorded and the player
  // uploaded (a match counts at most one win and one MVP).
  int Player(const std::string& name, int wins, int goals, int mvp) {
    const int id = test_support::SignUp(*app, web.url(), name);
    for (int i = 0; i < std::max({wins, mvp, 1}); ++i) {
      web::MatchFigures f;
      f.wins = i < wins;
      f.mvp = i < mvp;
      f.goals = i == 0 ? goals : 0;
      const std::string key = name + "-" + std::to_string(i);
      EXPECT_EQ(test::PostMatchRecord(web.url(), test::OnePlayerRecord(name, f, key)).body, "Recorded");
      EXPECT_EQ(Http(*app, Url(web.url(), UrlType::UpdateScore, test::UploadOf(std::to_string(id), f))),
                "Data Updated Successfully");
    }
    return id;
  }
  void Me(int id, const std::string& name, int wins, int goals, int mvp) {
    PlayerData& p = app->Service<PlayerData>();
    p.userID = id;
    p.userName = name;
    p.matchWins = wins;
    p.goals = goals;
    p.mvps = mvp;
  }
  void Fetch(const std::string& sort) {
    AppScope scope(*app);
    board->FetchDetails(sort);
    EXPECT_TRUE(screens->waitingScreen->activeSelf());
    ASSERT_TRUE(StepUntil(*app, [&] { return !board->refreshing(); }));
    EXPECT_FALSE(screens->waitingScreen->activeSelf()) << "hidden after the scroll step";
    EXPECT_EQ(screens->waitingScreenText->text, "Loading...");
  }
  // The rows in list order: "place|badge name level", the badge 0 when the number shows.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    Transform& content = board->leaderboardList->content->gameObject().transform();
    for (Transform* child : content.children()) {
      auto* item = child->gameObject().GetComponent<LeaderboardItem>();
      if (!item || child->gameObject().pendingDestroy()) continue;
      out.push_back(Place(*item) + " " + item->nameText->text + " " + item->levelText->text);
    }
    return out;
  }
  static std::string Place(LeaderboardItem& item) {
    for (int i = 1; i <= 3; ++i) {
      Ref<GameObject>* badge = i == 1 ? &item.rank1 : i == 2 ? &item.rank2 : &item.rank3;
      if ((*badge)->activeSelf()) return "badge" + std::to_string(i);
    }
    return item.rankText->gameObject().activeSelf() ? item.rankText->text : "?";
  }
  int MyRankRequests() {
    const std::string log = test::ReadFile(tmp.path() + "/web.log");
    int n = 0;
    for (size_t at = log.find("MyRank.php"); at != std::string::npos; at = log.find("MyRank.php", at + 1)) ++n;
    return n;
  }

  test::TempDir tmp;
  test::ServerProcess web;
  std::unique_ptr<App> app;
  MenuScreens* screens = nullptr;
  LeaderboardManager* board = nullptr;
};

TEST_F(LeaderboardTest, OwnPlaceFromTheListOrFromMyRank) {
  Player("Ace", 5, 125, 0);
  const int meId = Player("Me", 3, 10, 4);
  Player("Cid", 2, 300, 1);
  Player("Dee", 1, 200, 2);
  test_support::SignUp(*app, web.url(), "Me");  // the session is the own player's again
  Me(meId, "Me", 3, 10, 4);

  // By wins the order is Ace 5, Me 3, Cid 2, and Dee with 1 falls off the three-row list. The last
  // figure of each row is the level, which comes from goals: 10 give level 0 and 300 give level 8.
  Fetch("Wins");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"badge1 Ace 5", "badge2 Me 0", "badge3 Cid 8"})) << "125 goals: level 5";
  EXPECT_EQ(Place(*board->myLeaderboardItem), "badge2") << "in place 2: the silver badge on the own row";
  EXPECT_EQ(MyRankRequests(), 0) << "found in the list: no MyRank request";
  EXPECT_EQ(board->myLeaderboardItem->winsText->text, "3");
  EXPECT_EQ(board->myLeaderboardItem->mvpText->text, "4");
  EXPECT_EQ(board->myLeaderboardItem->matchesText->text, "") << "the own row has no matches text";
  EXPECT_EQ(board->winButtonBG->color, ui::Color::White());
  EXPECT_EQ(board->goalsButtonText->color, ui::Color::Bytes(152, 185, 220, 255));

  // By goals Me is fourth, outside the three rows: the place comes from MyRank, as a number.
  Fetch("Goals");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"badge1 Cid 8", "badge2 Dee 6", "badge3 Ace 5"}))
      << "Me's row is gone, the others reordered";
  // The board's own collection must shrink with the list; an entry kept for the player who dropped
  // out would make this 4.
  EXPECT_EQ(board->leaderboardItems.size(), 3u);
  EXPECT_EQ(Place(*board->myLeaderboardItem), "4");
  EXPECT_EQ(MyRankRequests(), 1);
  EXPECT_EQ(board->goalsButtonBG->color, ui::Color::White());
  EXPECT_EQ(board->goalsButtonText->color, ui::Color::Bytes(20, 33, 75, 255));
  // The tab that is not selected keeps its background object but turns fully transparent.
  EXPECT_EQ(board->winButtonBG->color.a, 0.f);

  // By MVP Me leads; the place from the list again.
  Fetch("MVP");
  EXPECT_EQ(Rows().front(), "badge1 Me 0");
  EXPECT_EQ(Place(*board->myLeaderboardItem), "badge1");
}

TEST_F(LeaderboardTest, AnOwnPlaceOfOneToThreeFromMyRankIsANumber) {
  web.Kill(SIGTERM);
  ASSERT_TRUE(web.Start(WithKey({"--db", "sqlite:" + tmp.path() + "/web.db", "--pwhash-cost", "min",
                                 "--leaderboard-size", "0", "--leaderboard-cache-ms", "0"}),
                        tmp.path() + "/web2.log"));
  test_support::AimAt(*app, web.url());
  const int meId = Player("Solo", 1, 1, 1);
  Me(meId, "Solo", 1, 1, 1);
  Fetch("Wins");
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Place(*board->myLeaderboardItem), "1") << "a number, not the gold badge";
}

TEST_F(LeaderboardTest, ErrorsKeepTheRowsAndFillTheOwnRow) {
  const int meId = Player("Me", 1, 130, 0);
  Me(meId, "Me", 1, 130, 0);
  Fetch("Wins");
  ASSERT_EQ(Rows().size(), 1u);
  {
    AppScope scope(*app);
    // Called directly and not through Fetch, so that the error text can be caught while the
    // refresh is still running.
    board->FetchDetails("Speed");  // not an order the backend knows
    ASSERT_TRUE(StepUntil(*app, [&] { return screens->waitingScreenText->text == "Invalid Input. Try Again"; }));
    ASSERT_TRUE(StepUntil(*app, [&] { return !board->refreshing(); }));
  }
  EXPECT_EQ(Rows().size(), 1u) << "the previous rows stay";
  EXPECT_EQ(board->winButtonBG->color, ui::Color::White()) << "an unknown order leaves the tabs";
  web.Kill(SIGTERM);
  // Changed after the server has stopped, so the 150 and level 5 shown below can only come from
  // the local profile.
  app->Service<PlayerData>().goals = 150;
  Fetch("Goals");
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_EQ(board->myLeaderboardItem->levelText->text, "5");
  EXPECT_EQ(board->myLeaderboardItem->goalsText->text, "150");
  EXPECT_TRUE(app->log().Contains("LeaderboardManager_GetLeaderboardData Error : "));
  // The failed list does not end the refresh: the own place is still asked for, and that second
  // failure is logged too.
  EXPECT_TRUE(app->log().Contains("LeaderboardManager_GetMyRank Error : "));
}

}  // namespace
}  // namespace zv::game
