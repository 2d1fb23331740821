// Currency, characters, score upload, leaderboard.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "web/web_fixture.h"

namespace zv::test {
namespace {

using nlohmann::json;

class ProgressionTest : public WebTest {
 protected:
  void SetUp() override {
    WebTest::SetUp();
    if (IsSkipped()) return;
    player = NewClient();
    id = player->SignUp("Kitty");
    uid = std::to_string(id);
  }
  Reply Currency(const std::string& xp, const std::string& diamonds, const std::string& op) {
    return player->Get("UpdateCurrency.php", {{"UserID", uid}, {"XP", xp}, {"Diamonds", diamonds}, {"Operation", op}});
  }
  json Profile() { return json::parse(player->Get("UserDetails.php", {{"UserID", uid}}).body)[0]; }
  std::int64_t Ledger() {
    std::int64_t n = 0;
    db().Read([&](zv::web::SqlSession& s) {
      n = s.QueryOne("SELECT COUNT(*) FROM ledger WHERE user_id = $1", {id})->Int(0);
    });
    return n;
  }

  std::unique_ptr<WebClient> player;
  std::int64_t id = 0;
  std::string uid;
};

TEST_P(ProgressionTest, CurrencyAddAndSubReplyNewBalances) {
  EXPECT_EQ(Currency("12000", "35", "Add").body, R"([{"XP":12000,"Diamonds":35}])");
  EXPECT_EQ(Currency("2000", "5", "Sub").body, R"([{"XP":10000,"Diamonds":30}])");
  EXPECT_EQ(Currency("0", "31", "Sub").body, "Error Inserting Data");
  EXPECT_EQ(Currency("10001", "0", "Sub").body, "Error Inserting Data");
  EXPECT_EQ(Currency("2147483647", "0", "Add").body, "Error Inserting Data") << "past what the client can read";
  EXPECT_EQ(Profile()["XP"], 10000);
  EXPECT_EQ(Profile()["Diamonds"], 30);
  EXPECT_EQ(Ledger(), 2) << "one ledger row per accepted change";
}

TEST_P(ProgressionTest, CurrencyRefusesBadValues) {
  const std::vector<Params> bad = {
      {{"XP", "1"}, {"Diamonds", "1"}, {"Operation", "Add"}},
      {{"UserID", uid}, {"Diamonds", "1"}, {"Operation", "Add"}},
      {{"UserID", uid}, {"XP", "1"}, {"Operation", "Add"}},
      {{"UserID", uid}, {"XP", "1"}, {"Diamonds", "1"}},
      {{"UserID", uid}, {"XP", "-5"}, {"Diamonds", "1"}, {"Operation", "Add"}},
      {{"UserID", uid}, {"XP", "1.5"}, {"Diamonds", "1"}, {"Operation", "Add"}},
      {{"UserID", uid}, {"XP", "1e3"}, {"Diamonds", "1"}, {"Operation", "Add"}},
      {{"UserID", uid}, {"XP", " 1"}, {"Diamonds", "1"}, {"Operation", "Add"}},
      {{"UserID", uid}, {"XP", "99999999999"}, {"Diamonds", "1"}, {"Operation", "Add"}},
      {{"UserID", uid}, {"XP", "1"}, {"Diamonds", "1"}, {"Operation", "add"}},
      {{"UserID", uid}, {"XP", "1"}, {"Diamonds", "1"}, {"Operation", "Mul"}},
  };
  for (const auto& params : bad) {
    EXPECT_EQ(player->Get("UpdateCurrency.php", params).body, "Please provide all data");
  }
  EXPECT_EQ(Profile()["XP"], 0);
  EXPECT_EQ(Ledger(), 0);
}

TEST_P(ProgressionTest, UnlockChargesTheServersPrice) {
  auto unlock = [&](const std::string& zorvane, const std::string& price) {
    return player->Get("UnlockCharacter.php", {{"UserID", uid},
                                               {"Zorvane", zorvane},
                                               {"Perks", "0-1,18-1"},
                                               {"SelectedPerk", "0"},
                                               {"Diamonds", price}});
  };
  EXPECT_EQ(unlock("4-1", "").body, "Please provide all data");
  EXPECT_EQ(unlock("12-1", "0").body, "Please provide all data");
  EXPECT_EQ(unlock("4-2", "125").body, "Please provide all data");
  Currency("0", "150", "Add");
  EXPECT_EQ(unlock("7-1", "200").body, "You dont have sufficient diamonds to unlock this character");
  EXPECT_EQ(unlock("7-1", "0").body, "Please provide all data") << "a lower price than the table is refused";
  EXPECT_EQ(Profile()["Diamonds"], 150);

  Reply jack = unlock("4-1", "125");
  ASSERT_TRUE(std::all_of(jack.body.begin(), jack.body.end(), ::isdigit)) << jack.body;
  EXPECT_EQ(Profile()["Diamonds"], 25);
  EXPECT_EQ(unlock("4-1", "125").body, jack.body) << "a second unlock names the same record, free";
  EXPECT_EQ(Profile()["Diamonds"], 25);
  Reply teddy = unlock("3-1", "0");
  EXPECT_NE(teddy.body, jack.body);

  auto chars = json::parse(player->Get("CharacterDetails.php", {{"UserID", uid}}).body);
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[1]["Zorvane"], "4-1");
  EXPECT_EQ(chars[1]["Perks"], "0-1,18-1");
  EXPECT_EQ(chars[1]["SelectedPerk"], "0,-1,-1,-1");
  EXPECT_EQ(chars[1]["CharacterID"].get<std::int64_t>(), std::stoll(jack.body));
  EXPECT_EQ(chars[2]["Zorvane"], "3-1");
  EXPECT_EQ(chars[2]["Perks"], "3-1,7-1");
}

TEST_P(ProgressionTest, CharacterUpdateValidatesEveryField) {
  auto chars = json::parse(player->Get("CharacterDetails.php", {{"UserID", uid}}).body);
  const std::string cid = std::to_string(chars[0]["CharacterID"].get<std::int64_t>());
  auto update = [&](const std::string& zorvane, const std::string& perks, const std::string& selected) {
    return player
        ->Get("UpdateCharacters.php", {{"CharacterID", cid}, {"Zorvane", zorvane}, {"Perks", perks}, {"SelectedPerk", selected}})
        .body;
  };
  struct Case {
    std::string zorvane, perks, selected;
  };
  const std::vector<Case> bad = {
      {"", "6-1", "6,-1,-1,-1"},        {"0-31", "6-1", "6"},          {"0-0", "6-1", "6"},
      {"1-5", "6-1", "6"},              {"0-5", "6-4", "6"},           {"0-5", "24-1", "6"},
      {"0-5", "6-1,6-2", "6"},          {"0-5", "6-1,", "6"},          {"0-5", "6-1", "6,-1,-1,-1,-1"},
      {"0-5", "6-1", "6,x"},            {"0-5", "6-1", "-2"},          {"0-5", "", "6"},
  };
  for (const auto& tc : bad) {
    EXPECT_EQ(update(tc.zorvane, tc.perks, tc.selected), "Please provide all data")
        << tc.zorvane << " " << tc.perks << " " << tc.selected;
  }
  EXPECT_EQ(update("0-12", "6-3,13-1,22-2", "6,22,,-1"), "Character updated successfully");
  auto after = json::parse(player->Get("CharacterDetails.php", {{"UserID", uid}}).body);
  EXPECT_EQ(after[0]["Zorvane"], "0-12");
  EXPECT_EQ(after[0]["Perks"], "6-3,13-1,22-2");
  EXPECT_EQ(after[0]["SelectedPerk"], "6,22,,-1");
  EXPECT_EQ(player->Get("UpdateCharacters.php", {{"CharacterID", "999999"}, {"Zorvane", "0-2"}, {"Perks", "6-1"},
                                                 {"SelectedPerk", "6"}})
                .status,
            403);
}

TEST_P(ProgressionTest, ScoreUploadAddsUpAndCountsTheMatch) {
  auto upload = [&](Params p) {
    p.insert(p.begin(), {"UserID", uid});
    return player->Get("UpdateScore.php", p).body;
  };
  const Params match = {{"Wins", "1"},       {"Goals", "3"},          {"MVP", "1"},      {"XP", "20000"},
                        {"Diamonds", "7"},   {"FirstGoal", "1"},      {"FastestGoal", "0"}, {"Hattrick", "1"},
                        {"WinningGoal", "1"}, {"OvertimeGoal", "0"}};
  EXPECT_EQ(upload(match), "Data Updated Successfully");
  EXPECT_EQ(upload({{"Wins", "0"}, {"Goals", "2"}, {"MVP", "0"}, {"XP", "3000"}, {"Diamonds", "2"},
                    {"FirstGoal", "0"}, {"FastestGoal", "1"}, {"Hattrick", "0"}, {"WinningGoal", "0"},
                    {"OvertimeGoal", "1"}}),
            "Data Updated Successfully");
  for (size_t drop = 0; drop < match.size(); ++drop) {
    Params partial = match;
    partial.erase(partial.begin() + drop);
    EXPECT_EQ(upload(partial), "Please provide all data") << "without " << match[drop].first;
  }
  Params twoWins = match;
  twoWins[0].second = "2";
  EXPECT_EQ(upload(twoWins), "Please provide all data");
  EXPECT_EQ(player->Get("UpdateScore.php", match).body, "Please provide all data");

  json p = Profile();
  EXPECT_EQ(p["MatchPlayed"], 2);
  EXPECT_EQ(p["Wins"], 1);
  EXPECT_EQ(p["Goals"], 5);
  EXPECT_EQ(p["MVP"], 1);
  EXPECT_EQ(p["XP"], 23000);
  EXPECT_EQ(p["Diamonds"], 9);
  EXPECT_EQ(p["FirstGoal"], 1);
  EXPECT_EQ(p["FastestGoal"], 1);
  EXPECT_EQ(p["Hattrick"], 1);
  EXPECT_EQ(p["WinningGoal"], 1);
  EXPECT_EQ(p["OvertimeGoal"], 1);
  EXPECT_EQ(Ledger(), 2);
}

class LeaderboardTest : public WebTest {};

TEST_P(LeaderboardTest, TopPlayersAndOwnPlace) {
  // name, wins, goals, mvp; registered in this order, so ids rise down the list.
  struct P {
    std::string name;
    int wins, goals, mvp;
  };
  const std::vector<P> players = {{"Ann", 2, 10, 1}, {"Ben", 5, 10, 0}, {"Cid", 2, 30, 3}, {"Dot", 0, 0, 3}};
  std::vector<std::unique_ptr<WebClient>> clients;
  std::vector<std::int64_t> ids;
  for (const auto& p : players) {
    clients.push_back(NewClient());
    ids.push_back(clients.back()->SignUp(p.name));
    const std::string u = std::to_string(ids.back());
    for (int w = 0; w < std::max({p.wins, p.goals, p.mvp}); ++w) {
      clients.back()->Get("UpdateScore.php", {{"UserID", u},
                                              {"Wins", w < p.wins ? "1" : "0"},
                                              {"Goals", w < p.goals ? "1" : "0"},
                                              {"MVP", w < p.mvp ? "1" : "0"},
                                              {"XP", "0"}, {"Diamonds", "0"}, {"FirstGoal", "0"},
                                              {"FastestGoal", "0"}, {"Hattrick", "0"}, {"WinningGoal", "0"},
                                              {"OvertimeGoal", "0"}});
    }
  }
  auto& c = *clients[0];
  EXPECT_EQ(c.Get("TopPlayers.php").body, "Please provide sorting detail");
  EXPECT_EQ(c.Get("TopPlayers.php", {{"OrderBy", "Losses"}}).body, "Invalid Input");
  EXPECT_EQ(c.Get("TopPlayers.php", {{"OrderBy", "wins"}}).body, "Invalid Input");

  struct Order {
    std::string by;
    std::vector<std::string> names;  // ties keep registration order
  };
  const std::vector<Order> orders = {{"Wins", {"Ben", "Ann", "Cid", "Dot"}},
                                     {"Goals", {"Cid", "Ann", "Ben", "Dot"}},
                                     {"MVP", {"Cid", "Dot", "Ann", "Ben"}}};
  for (const auto& o : orders) {
    auto rows = nlohmann::ordered_json::parse(c.Get("TopPlayers.php", {{"OrderBy", o.by}}).body);
    ASSERT_EQ(rows.size(), 4u);
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i]["Username"], o.names[i]) << o.by << " place " << i + 1;
      std::vector<std::string> keys;
      for (auto it = rows[i].begin(); it != rows[i].end(); ++it) keys.push_back(it.key());
      EXPECT_EQ(keys, (std::vector<std::string>{"UserID", "Username", "MatchPlayed", "Goals", "MVP", "Wins"}));
    }
    for (size_t k = 0; k < players.size(); ++k) {
      auto place = std::find(o.names.begin(), o.names.end(), players[k].name) - o.names.begin() + 1;
      EXPECT_EQ(clients[k]->Get("MyRank.php", {{"UserID", std::to_string(ids[k])}, {"OrderBy", o.by}}).body,
                std::to_string(place))
          << players[k].name << " by " << o.by;
    }
  }
  auto ben = nlohmann::json::parse(c.Get("TopPlayers.php", {{"OrderBy", "Wins"}}).body)[0];
  EXPECT_EQ(ben["UserID"], ids[1]);
  EXPECT_EQ(ben["MatchPlayed"], 10);
  EXPECT_EQ(ben["Goals"], 10);
  EXPECT_EQ(ben["Wins"], 5);
  EXPECT_EQ(c.Get("MyRank.php", {{"UserID", std::to_string(ids[0])}}).status, 400);

  // A short board leaves the others to MyRank.
  server_.Kill(SIGTERM);
  StartServer({"--leaderboard-size", "2"});
  auto again = NewClient();
  ASSERT_EQ(again->Login("Dot", "secret1"), ids[3]);
  EXPECT_EQ(nlohmann::json::parse(again->Get("TopPlayers.php", {{"OrderBy", "Goals"}}).body).size(), 2u);
  EXPECT_EQ(again->Get("MyRank.php", {{"UserID", std::to_string(ids[3])}, {"OrderBy", "Goals"}}).body, "4");

  // The board may be reused for the cache time, never longer.
  server_.Kill(SIGTERM);
  StartServer({"--leaderboard-cache-ms", "200"});
  again = NewClient();
  ASSERT_EQ(again->Login("Dot", "secret1"), ids[3]);
  again->Get("TopPlayers.php", {{"OrderBy", "Goals"}});
  again->Get("UpdateScore.php", {{"UserID", std::to_string(ids[3])}, {"Wins", "0"}, {"Goals", "99"}, {"MVP", "0"},
                                 {"XP", "0"}, {"Diamonds", "0"}, {"FirstGoal", "0"}, {"FastestGoal", "0"},
                                 {"Hattrick", "0"}, {"WinningGoal", "0"}, {"OvertimeGoal", "0"}});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto fresh = nlohmann::json::parse(again->Get("TopPlayers.php", {{"OrderBy", "Goals"}}).body);
  EXPECT_EQ(fresh[0]["Username"], "Dot");
  EXPECT_EQ(again->Get("MyRank.php", {{"UserID", std::to_string(ids[3])}, {"OrderBy", "Goals"}}).body, "1");
}

ZV_WEB_BACKENDS(ProgressionTest);
ZV_WEB_BACKENDS(LeaderboardTest);

}  // namespace
}  // namespace zv::test
