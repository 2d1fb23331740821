// Currency, characters, score upload, leaderboard.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <algorithm>
#include <barrier>
#include <set>
#include <thread>

#include "web/core/catalogue.h"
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
  std::string CharacterId(size_t position) {
    auto chars = json::parse(player->Get("CharacterDetails.php", {{"UserID", uid}}).body);
    return std::to_string(chars.at(position)["CharacterID"].get<std::int64_t>());
  }
  // The new record's id, or the refusal.
  std::string Unlock(const std::string& zorvane) {
    return player
        ->Get("UnlockCharacter.php", {{"UserID", uid}, {"Zorvane", zorvane}, {"Perks", "6-1,13-1"},
                                      {"SelectedPerk", "6"}, {"Diamonds", "0"}})
        .body;
  }
  std::string Update(const std::string& characterId, const std::string& zorvane,
                     const std::string& perks = "6-1,13-1") {
    return player
        ->Get("UpdateCharacters.php", {{"CharacterID", characterId}, {"Zorvane", zorvane}, {"Perks", perks},
                                       {"SelectedPerk", "6,-1,-1,-1"}})
        .body;
  }
  // Moves the stored reward times back instead of waiting a video's length or a day.
  void VideoWatchedSecondsAgo(std::int64_t seconds) {
    db().Write([&](zv::web::SqlSession& s) {
      s.Query("UPDATE users SET video_reward_at = video_reward_at - $2 WHERE id = $1", {id, seconds});
    });
  }
  void ClaimedYesterday() {
    db().Write([&](zv::web::SqlSession& s) {
      s.Query("UPDATE users SET mission_claim_day = mission_claim_day - 1 WHERE id = $1", {id});
    });
  }
  // A match lost without a goal, as a one-player record's figures.
  static constexpr const char* kLostMatch =
      R"("wins":0,"goals":0,"mvp":0,"firstGoal":0,"fastestGoal":0,"hattrick":0,"winningGoal":0,"overtimeGoal":0,"doubleXP":0)";
  // The shortest rewarded video the game plays.
  static constexpr std::int64_t kVideoSeconds = 5;
  std::int64_t Ledger() {
    std::int64_t n = 0;
    db().Read([&](zv::web::SqlSession& s) {
      n = s.QueryOne("SELECT COUNT(*) FROM ledger WHERE user_id = $1", {id})->Int(0);
    });
    return n;
  }

  // Stays empty when the test is skipped. The parallel tests copy its cookie into clients of their
  // own to act as the same player.
  std::unique_ptr<WebClient> player;
  std::int64_t id = 0;
  // The same id as text, for request parameters; the number serves the SQL calls.
  std::string uid;
};

TEST_P(ProgressionTest, CurrencyAddAndSubReplyNewBalances) {
  Fund(uid, 12000, 35);
  EXPECT_EQ(Currency("2000", "5", "Sub").body, R"([{"XP":10000,"Diamonds":30}])");
  EXPECT_EQ(Currency("0", "31", "Sub").body, "Error Inserting Data");
  EXPECT_EQ(Currency("10001", "0", "Sub").body, "Error Inserting Data");
  EXPECT_EQ(Currency("2147483647", "0", "Add").body, "Error Inserting Data") << "no reward pays that";
  EXPECT_EQ(Profile()["XP"], 10000);
  EXPECT_EQ(Profile()["Diamonds"], 30);
  EXPECT_EQ(Ledger(), 2) << "one ledger row per accepted change";
}

TEST_P(ProgressionTest, CurrencyRefusesBadValues) {
  // The first four rows each leave out one parameter. The next five break the number format: a
  // sign, a fraction, an exponent, a leading space, and a value beyond 32 bits. The last two show
  // that the operation name is case-sensitive and limited to known words.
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
  Fund(uid, 0, 150);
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
  Fund(uid, 158500 + 16000, 0);
  Currency("174500", "0", "Sub");  // levels 2 to 12, and Dash from level 1 to 3
  EXPECT_EQ(update("0-12", "6-3,13-1", "6,13,,-1"), "Character updated successfully");
  auto after = json::parse(player->Get("CharacterDetails.php", {{"UserID", uid}}).body);
  EXPECT_EQ(after[0]["Zorvane"], "0-12");
  EXPECT_EQ(after[0]["Perks"], "6-3,13-1");
  EXPECT_EQ(after[0]["SelectedPerk"], "6,13,,-1");
  EXPECT_EQ(player->Get("UpdateCharacters.php", {{"CharacterID", "999999"}, {"Zorvane", "0-2"}, {"Perks", "6-1"},
                                                 {"SelectedPerk", "6"}})
                .status,
            403);
}

// The client pays a level with a currency update and then sends the character with its new
// level; the server takes each level's price from what was paid and not spent yet.
TEST_P(ProgressionTest, CharacterLevelRisesOnlyByPaidLevels) {
  const std::string kitty = CharacterId(0);
  Fund(uid, 200000, 0);
  struct Case {
    std::string pay, zorvane, reply;
  };
  const std::vector<Case> cases = {
      {"", "0-30", "Character level not paid for"},  // a fresh character is not made level 30 for nothing
      {"", "0-2", "Character level not paid for"},
      {"10500", "0-2", "Character updated successfully"},  // the client's two requests: pay, then send
      {"", "0-2", "Character updated successfully"},       // the same level again (a perk change) is free
      {"", "0-3", "Character level not paid for"},         // that payment is spent
      {"10500", "0-3", "Character level not paid for"},    // level 3 costs 11000
      {"500", "0-3", "Character updated successfully"},    // what was paid adds up
      {"11500", "0-5", "Character level not paid for"},    // paid 4, not 5
      {"12000", "0-5", "Character updated successfully"},  // two level-ups paid, then one upload
      {"", "0-6", "Character level not paid for"},
  };
  for (const auto& c : cases) {
    if (!c.pay.empty()) ASSERT_EQ(Currency(c.pay, "0", "Sub").body.front(), '[') << c.pay;
    EXPECT_EQ(Update(kitty, c.zorvane), c.reply) << "pay " << c.pay << ", then " << c.zorvane;
  }
  auto chars = json::parse(player->Get("CharacterDetails.php", {{"UserID", uid}}).body);
  EXPECT_EQ(chars[0]["Zorvane"], "0-5");
  EXPECT_EQ(Profile()["XP"], 200000 - 10500 - 10500 - 500 - 11500 - 12000);

  // A refused update changes nothing else either.
  EXPECT_EQ(Update(kitty, "0-6", "6-3,13-1"), "Character level not paid for");
  chars = json::parse(player->Get("CharacterDetails.php", {{"UserID", uid}}).body);
  EXPECT_EQ(chars[0]["Perks"], "6-1,13-1");

  // The payment does not name a character: it pays whichever is sent next.
  const std::string teddy = Unlock("3-1");
  ASSERT_EQ(Currency("10500", "0", "Sub").body.front(), '[');
  EXPECT_EQ(Update(teddy, "3-2", "3-1,7-1"), "Character updated successfully");
  EXPECT_EQ(Update(kitty, "0-6"), "Character level not paid for");
}

// Many parallel uploads of level-ups paid once: exactly one level is granted.
TEST_P(ProgressionTest, ParallelLevelUpsPaidOnceRaiseOneLevel) {
  // Each with its own starting perks: only the level is to be paid.
  struct Sent {
    std::string id, zorvane, perks;
  };
  std::vector<Sent> characters = {{CharacterId(0), "0-2", zv::web::StarterPerks(0)}};
  for (int c : {1, 2, 3, 8, 10}) {
    characters.push_back({Unlock(std::to_string(c) + "-1"), std::to_string(c) + "-2", zv::web::StarterPerks(c)});
  }
  Fund(uid, 10500, 0);
  ASSERT_EQ(Currency("10500", "0", "Sub").body, R"([{"XP":0,"Diamonds":0}])");
  // Each character is sent twice, as a level-up's own save and the roster upload would.
  std::vector<std::string> replies(characters.size() * 2);
  std::barrier start(static_cast<std::ptrdiff_t>(replies.size()));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < replies.size(); ++i) {
    threads.emplace_back([&, i] {
      WebClient c(server_.url());
      c.cookie = player->cookie;
      start.arrive_and_wait();
      const auto& [cid, zorvane, perks] = characters[i % characters.size()];
      replies[i] = c.Get("UpdateCharacters.php", {{"CharacterID", cid}, {"Zorvane", zorvane}, {"Perks", perks},
                                                  {"SelectedPerk", "6,-1,-1,-1"}})
                       .body;
    });
  }
  for (auto& t : threads) t.join();
  std::set<size_t> paid;
  int refused = 0;
  for (size_t i = 0; i < replies.size(); ++i) {
    if (replies[i] == "Character updated successfully") paid.insert(i % characters.size());
    refused += replies[i] == "Character level not paid for";
  }
  ASSERT_EQ(paid.size(), 1u) << "one character got the one level paid";
  const size_t winner = *paid.begin();
  EXPECT_EQ(refused, static_cast<int>(replies.size()) - 2) << "all others refused";
  for (size_t i = 0; i < replies.size(); ++i) {
    if (i % characters.size() == winner) EXPECT_EQ(replies[i], "Character updated successfully") << "sent again: free";
  }
  int levelled = 0;
  for (const auto& c : json::parse(player->Get("CharacterDetails.php", {{"UserID", uid}}).body)) {
    const std::string z = c["Zorvane"];
    levelled += z.substr(z.find('-')) == "-2";
  }
  EXPECT_EQ(levelled, 1);
}

// A referral counts once the friend has played a match a room server recorded, and never
// when it was registered with the referrer's own address.
TEST_P(ProgressionTest, GoblinUnlocksWithThreeReferralsWhoPlayed) {
  const std::string code = Profile()["ReferCode"];
  const std::string own = Profile()["Email"];
  auto join = [&](const std::string& name, const std::string& email) {
    ASSERT_EQ(NewClient()
                  ->Get("Register.php", {{"Username", name}, {"Password", "secret1"}, {"Email", email},
                                         {"ReferCode", code}})
                  .body,
              "Registered Successfully");
  };
  auto plays = [&](const std::string& name) { RecordOwnMatch(name, kLostMatch, "m-" + name); };
  auto referrals = [&] { return player->Get("MyReferrals.php", {{"ReferCode", code}}).body; };
  EXPECT_EQ(Unlock("9-1"), "Not enough referrals to unlock this character");
  // The cheat: three accounts under one's own address, each of which even plays.
  for (const char* alt : {"Alt1", "Alt2", "Alt3"}) {
    join(alt, own);
    plays(alt);
  }
  EXPECT_EQ(Unlock("9-1"), "Not enough referrals to unlock this character") << "self-referral";
  EXPECT_EQ(referrals(), "No Referrals Yet");
  join("Ann", "ann@example.org");
  join("Ben", "ben@example.org");
  join("Cid", "cid@example.org");
  EXPECT_EQ(Unlock("9-1"), "Not enough referrals to unlock this character") << "nobody has played yet";
  plays("Ann");
  plays("Ben");
  NewClient()->SignUp("Stranger");  // without the code: not a referral
  plays("Stranger");
  EXPECT_EQ(Unlock("9-1"), "Not enough referrals to unlock this character");
  EXPECT_EQ(referrals(), R"([{"Username":"Ann"},{"Username":"Ben"}])");
  plays("Cid");
  const std::string goblin = Unlock("9-1");
  EXPECT_TRUE(!goblin.empty() && std::all_of(goblin.begin(), goblin.end(), ::isdigit)) << goblin;
  const std::string ogre = Unlock("8-1");
  EXPECT_TRUE(!ogre.empty() && std::all_of(ogre.begin(), ogre.end(), ::isdigit)) << "Ogre needs no referrals: " << ogre;
  auto chars = json::parse(player->Get("CharacterDetails.php", {{"UserID", uid}}).body);
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[1]["Zorvane"], "9-1");
}

// A perk's learning and upgrades are paid like levels: what "Sub" took and no level spent.
TEST_P(ProgressionTest, PerksArePaidForLikeLevels) {
  const std::string kitty = CharacterId(0);
  Fund(uid, 500000, 1000);
  struct Case {
    const char* name;
    std::string xp, diamonds;  // paid just before, "" for nothing
    std::string zorvane, perks, reply;
  };
  const std::vector<Case> cases = {
      {"upgrade with nothing paid", "", "", "0-1", "6-2,13-1", "Perk not paid for"},
      {"upgrade paid below its price", "5999", "", "0-1", "6-2,13-1", "Perk not paid for"},
      {"the rest of it", "1", "", "0-1", "6-2,13-1", "Character updated successfully"},
      {"two levels at once for one", "10000", "", "0-1", "6-3,13-3", "Perk not paid for"},
      {"one of them", "", "", "0-1", "6-3,13-1", "Character updated successfully"},
      {"a perk no character of the account teaches", "", "125", "0-1", "6-3,13-1,22-1", "Perk not paid for"},
      {"the level paid, the upgrade not", "10500", "", "0-2", "6-3,13-2", "Perk not paid for"},
      {"both paid", "6000", "", "0-2", "6-3,13-2", "Character updated successfully"},
      {"a lower level is free", "", "", "0-2", "6-1,13-2", "Character updated successfully"},
  };
  for (const Case& c : cases) {
    if (!c.xp.empty() || !c.diamonds.empty()) {
      ASSERT_EQ(Currency(c.xp.empty() ? "0" : c.xp, c.diamonds.empty() ? "0" : c.diamonds, "Sub").body.front(), '[')
          << c.name;
    }
    EXPECT_EQ(Update(kitty, c.zorvane, c.perks), c.reply) << c.name;
  }
  auto chars = json::parse(player->Get("CharacterDetails.php", {{"UserID", uid}}).body);
  EXPECT_EQ(chars[0]["Perks"], "6-1,13-2");

  // Learning: Bonnie at level 20 teaches Speed (15) to the others; the 125 diamonds paid
  // above for a perk that could not be learned still stand.
  const std::string bonnie = Unlock("1-1");
  ASSERT_EQ(Currency(std::to_string(zv::web::LevelUpCost(1, 20)), "0", "Sub").body.front(), '[');
  ASSERT_EQ(Update(bonnie, "1-20", "15-1,4-1"), "Character updated successfully");
  EXPECT_EQ(Update(kitty, "0-2", "6-1,13-2,15-1"), "Character updated successfully");
  EXPECT_EQ(Update(kitty, "0-2", "6-1,13-2,15-2"), "Perk not paid for") << "learned at level 1";
  EXPECT_EQ(Update(kitty, "0-2", "6-1,13-2,15-1,4-1"), "Perk not paid for") << "Teleport is taught from level 30";
  const std::string teddy = Unlock("3-1");
  ASSERT_EQ(Currency("0", "124", "Sub").body.front(), '[');
  EXPECT_EQ(Update(teddy, "3-1", "3-1,7-1,15-1"), "Perk not paid for") << "124 of 125";
  ASSERT_EQ(Currency("0", "1", "Sub").body.front(), '[');
  EXPECT_EQ(Update(teddy, "3-1", "3-1,7-1,15-1"), "Character updated successfully");

  // The cheat as it was: every perk at level 3 on an account that paid nothing.
  auto fresh = NewClient();
  const std::string other = std::to_string(fresh->SignUp("Broke"));
  const std::string cid = std::to_string(json::parse(fresh->Get("CharacterDetails.php", {{"UserID", other}}).body)[0]["CharacterID"].get<std::int64_t>());
  std::string all;
  for (int p = 0; p < 24; ++p) all += (p ? "," : "") + std::to_string(p) + "-3";
  EXPECT_EQ(fresh->Get("UpdateCharacters.php", {{"CharacterID", cid}, {"Zorvane", "0-1"}, {"Perks", all}, {"SelectedPerk", "6,-1,-1,-1"}}).body,
            "Perk not paid for");
  EXPECT_EQ(fresh->Get("UpdateCharacters.php", {{"CharacterID", cid}, {"Zorvane", "0-1"}, {"Perks", "6-3,13-3"}, {"SelectedPerk", "6,-1,-1,-1"}}).body,
            "Perk not paid for");
  EXPECT_EQ(json::parse(fresh->Get("CharacterDetails.php", {{"UserID", other}}).body)[0]["Perks"], "6-1,13-1");
}

// Videos pay at most the server's number a day, on top of the interval.
TEST_P(ProgressionTest, VideosPayAtMostTheDailyNumber) {
  server_.Kill(SIGTERM);
  StartServer({"--videos-per-day", "3"});
  player = NewClient();
  ASSERT_EQ(player->Login("Kitty", "secret1"), id);
  for (int i = 0; i < 3; ++i) {
    VideoWatchedSecondsAgo(kVideoSeconds);
    EXPECT_EQ(Currency("0", "10", "Add").body.front(), '[') << "video " << i + 1;
  }
  VideoWatchedSecondsAgo(kVideoSeconds);
  EXPECT_EQ(Currency("5000", "0", "Add").body, "No more video rewards today");
  EXPECT_EQ(Profile()["Diamonds"], 30);
  // The next server day starts a new count.
  db().Write([&](zv::web::SqlSession& s) { s.Query("UPDATE users SET video_day = video_day - 1 WHERE id = $1", {id}); });
  EXPECT_EQ(Currency("5000", "0", "Add").body, R"([{"XP":5000,"Diamonds":30}])");
  EXPECT_EQ(Currency("5000", "0", "Add").body, "Video reward not available yet") << "the interval still holds";
}

TEST_P(ProgressionTest, TheDefaultIsTwentyVideosADay) {
  for (int i = 0; i < 20; ++i) {
    VideoWatchedSecondsAgo(kVideoSeconds);
    ASSERT_EQ(Currency("0", "10", "Add").body.front(), '[') << "video " << i + 1;
  }
  VideoWatchedSecondsAgo(kVideoSeconds);
  EXPECT_EQ(Currency("0", "10", "Add").body, "No more video rewards today") << "the 21st";
  EXPECT_EQ(Profile()["Diamonds"], 200);
}

// An addition is a reward: one video's pay no more often than a video plays, or one
// daily mission's reward once per server day.
TEST_P(ProgressionTest, AnAdditionPaysOneRewardAtATime) {
  for (const auto& [xp, diamonds] : std::vector<std::pair<std::string, std::string>>{
           {"12000", "35"}, {"5001", "0"}, {"5000", "10"}, {"0", "11"}, {"10000", "0"}, {"150", "11"}}) {
    EXPECT_EQ(Currency(xp, diamonds, "Add").body, "Error Inserting Data") << xp << "/" << diamonds;
  }
  EXPECT_EQ(Currency("5000", "0", "Add").body, R"([{"XP":5000,"Diamonds":0}])");
  EXPECT_EQ(Currency("0", "10", "Add").body, "Video reward not available yet");
  EXPECT_EQ(Currency("5000", "0", "Add").body, "Video reward not available yet");
  VideoWatchedSecondsAgo(kVideoSeconds);
  EXPECT_EQ(Currency("0", "10", "Add").body, R"([{"XP":5000,"Diamonds":10}])") << "the next video, once it played";

  EXPECT_EQ(Currency("150", "10", "Add").body, R"([{"XP":5150,"Diamonds":20}])") << "a mission beside the videos";
  EXPECT_EQ(Currency("150", "10", "Add").body, "Mission reward already claimed today");
  EXPECT_EQ(Currency("100", "5", "Add").body, "Mission reward already claimed today") << "another mission too";
  EXPECT_EQ(Currency("0", "0", "Add").body, R"([{"XP":5150,"Diamonds":20}])") << "nothing added is no claim";
  ClaimedYesterday();
  EXPECT_EQ(Currency("200", "15", "Add").body, R"([{"XP":5350,"Diamonds":35}])") << "the next server day";
  EXPECT_EQ(Profile()["XP"], 5350);

  // Still within the client's 32-bit range.
  Fund(uid, 2147483647 - 5350 - 4999, 0);
  VideoWatchedSecondsAgo(kVideoSeconds);
  EXPECT_EQ(Currency("5000", "0", "Add").body, "Error Inserting Data");
}

// Parallel claims of one mission or one video (a double tap, two devices): one pays.
TEST_P(ProgressionTest, ParallelClaimsPayOnce) {
  struct Case {
    const char *xp, *diamonds, *refusal;
  };
  // A mission and a video, run one after the other for the same player. Their limits are separate,
  // so each round has exactly one winner.
  for (const Case& c : {Case{"100", "5", "Mission reward already claimed today"},
                        Case{"0", "10", "Video reward not available yet"}}) {
    constexpr int kThreads = 8;
    std::barrier start(kThreads);
    std::vector<std::string> replies(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        WebClient client(server_.url());
        client.cookie = player->cookie;
        start.arrive_and_wait();
        replies[i] = client.Get("UpdateCurrency.php", {{"UserID", uid}, {"XP", c.xp}, {"Diamonds", c.diamonds},
                                                       {"Operation", "Add"}})
                         .body;
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::count_if(replies.begin(), replies.end(), [](const std::string& r) { return r.front() == '['; }),
              1)
        << c.xp << "/" << c.diamonds;
    // The other seven must get this very refusal, so an unrelated error does not pass for a lost
    // race.
    EXPECT_EQ(std::count(replies.begin(), replies.end(), c.refusal), kThreads - 1);
  }
  EXPECT_EQ(Profile()["XP"], 100);
  // 5 diamonds from the mission and 10 from the video.
  EXPECT_EQ(Profile()["Diamonds"], 15);
  EXPECT_EQ(Ledger(), 2);
}

// A score upload pays only a match a room server recorded, with the record's figures,
// once; the record is taken only from the room servers' channel.
TEST_P(ProgressionTest, ScoreUploadPaysOnlyTheRecordedMatchOnce) {
  auto ben = NewClient();
  const std::string benId = std::to_string(ben->SignUp("Ben"));
  auto cid = NewClient();
  const std::string cidId = std::to_string(cid->SignUp("Cid"));
  // Kitty carries DoubleXP at level 2, equipped; Ben claims it at level 3 without it.
  db().Write([&](zv::web::SqlSession& s) {
    s.Query("UPDATE characters SET perks = '6-1,13-1,22-2', selected_perk = '6,22,-1,-1' WHERE user_id = $1", {id});
  });
  const std::string record = R"({"match":"room-7","redScore":2,"blueScore":1,"players":[)"
      R"({"user":"Kitty","character":0,"wins":1,"goals":3,"mvp":1,"firstGoal":1,"fastestGoal":0,"hattrick":1,)"
      R"("winningGoal":1,"overtimeGoal":0,"doubleXP":2},)"
      R"({"user":"Ben","character":0,"wins":0,"goals":1,"mvp":0,"firstGoal":0,"fastestGoal":1,"hattrick":0,)"
      R"("winningGoal":0,"overtimeGoal":0,"doubleXP":3}]})";
  auto upload = [&](WebClient& c, const std::string& user, Params p) {
    p.insert(p.begin(), {"UserID", user});
    return c.Get("UpdateScore.php", p).body;
  };
  // 3000 + 3 goals + first goal + hat-trick + winning goal + MVP + win = 13000, plus 75 %.
  const Params kitty = {{"Wins", "1"},        {"Goals", "3"},       {"MVP", "1"},      {"XP", "22750"},
                        {"Diamonds", "13"},   {"FirstGoal", "1"},   {"FastestGoal", "0"}, {"Hattrick", "1"},
                        {"WinningGoal", "1"}, {"OvertimeGoal", "0"}};
  // 3000 + a goal + a fastest goal; no bonus for a perk Ben does not carry.
  const Params benLost = {{"Wins", "0"},        {"Goals", "1"},       {"MVP", "0"},      {"XP", "4500"},
                          {"Diamonds", "1"},    {"FirstGoal", "0"},   {"FastestGoal", "1"}, {"Hattrick", "0"},
                          {"WinningGoal", "0"}, {"OvertimeGoal", "0"}};
  EXPECT_EQ(upload(*player, uid, kitty), "No recorded match to upload") << "before the room server's record";

  // The channel takes only what the room servers' key signed, fresh and once.
  const std::int64_t now = std::time(nullptr);
  EXPECT_EQ(PostRecord(record, now, "", "ff112233445566778899aabbccddeeff00112233445566778899aabbccddeeff").status, 401)
      << "another key";
  EXPECT_EQ(PostRecord(record, now - 3600).status, 401) << "an hour old";
  httplib::Client raw(server_.url());
  auto unsigned_ = raw.Post("/internal/MatchRecord", record, "application/json");
  ASSERT_TRUE(unsigned_);
  EXPECT_EQ(unsigned_->status, 401) << "no MAC at all";
  ASSERT_EQ(PostRecord(record, now, "nonce-1").body, "Recorded");
  EXPECT_EQ(PostRecord(record, now, "nonce-1").status, 401) << "a replayed nonce";
  EXPECT_EQ(PostRecord(record, now, "nonce-2").body, "Already recorded");

  struct Forged {
    const char* name;
    WebClient* client;
    std::string user;
    Params params;
    std::string key, value;  // the one value changed
    std::string reply;
  };
  const std::vector<Forged> forged = {
      {"more goals", player.get(), uid, kitty, "Goals", "4", "Goals differs from the match record"},
      {"more experience", player.get(), uid, kitty, "XP", "2147483647", "XP differs from the match record"},
      {"a bonus not carried", ben.get(), benId, benLost, "XP", "9000", "XP differs from the match record"},
      {"a win after a loss", ben.get(), benId, benLost, "Wins", "1", "Wins differs from the match record"},
      {"an MVP not had", ben.get(), benId, benLost, "MVP", "1", "MVP differs from the match record"},
      {"a match that did not happen", cid.get(), cidId, kitty, "", "", "No recorded match to upload"},
      {"another player's match", player.get(), benId, benLost, "", "", "Forbidden"},
  };
  for (const Forged& f : forged) {
    Params p = f.params;
    for (auto& [k, v] : p) {
      if (k == f.key) v = f.value;
    }
    EXPECT_EQ(upload(*f.client, f.user, p), f.reply) << f.name;
  }
  EXPECT_EQ(Profile()["XP"], 0) << "nothing forged was paid";

  EXPECT_EQ(upload(*player, uid, kitty), "Data Updated Successfully");
  EXPECT_EQ(upload(*player, uid, kitty), "Match already uploaded") << "a second upload of one match";
  EXPECT_EQ(upload(*ben, benId, benLost), "Data Updated Successfully");
  for (size_t drop = 0; drop < kitty.size(); ++drop) {
    Params partial = kitty;
    partial.erase(partial.begin() + drop);
    EXPECT_EQ(upload(*player, uid, partial), "Please provide all data") << "without " << kitty[drop].first;
  }

  json p = Profile();
  EXPECT_EQ(p["MatchPlayed"], 1);
  EXPECT_EQ(p["Wins"], 1);
  EXPECT_EQ(p["Goals"], 3);
  EXPECT_EQ(p["MVP"], 1);
  EXPECT_EQ(p["XP"], 22750);
  EXPECT_EQ(p["Diamonds"], 13);
  EXPECT_EQ(p["FirstGoal"], 1);
  EXPECT_EQ(p["Hattrick"], 1);
  EXPECT_EQ(p["WinningGoal"], 1);
  EXPECT_EQ(Ledger(), 1);
  json b = json::parse(ben->Get("UserDetails.php", {{"UserID", benId}}).body)[0];
  EXPECT_EQ(b["XP"], 4500);
  EXPECT_EQ(b["Wins"], 0);

  // A record may name the player by the account's number instead of its name.
  RecordOwnMatch(cidId, kLostMatch, "room-8");
  const Params cidLost = {{"Wins", "0"},        {"Goals", "0"},       {"MVP", "0"},      {"XP", "3000"},
                          {"Diamonds", "0"},    {"FirstGoal", "0"},   {"FastestGoal", "0"}, {"Hattrick", "0"},
                          {"WinningGoal", "0"}, {"OvertimeGoal", "0"}};
  EXPECT_EQ(upload(*cid, cidId, cidLost), "Data Updated Successfully");

  // A match left unpaid is not paid once a newer one is recorded: only the latest counts.
  RecordOwnMatch("Cid", kLostMatch, "room-9");
  db().Write([&](zv::web::SqlSession& s) {
    s.Query("UPDATE match_players SET created_at = created_at - 600 WHERE match_key = 'room-9'");
  });
  RecordOwnMatch("Cid", R"("wins":1,"goals":0,"mvp":0,"firstGoal":0,"fastestGoal":0,"hattrick":0,"winningGoal":0,)"
                        R"("overtimeGoal":0,"doubleXP":0)",
                 "room-10");
  EXPECT_EQ(upload(*cid, cidId, cidLost), "Wins differs from the match record") << "the older, lost match";
  Params cidWon = cidLost;
  cidWon[0].second = "1";
  cidWon[3].second = "5000";
  EXPECT_EQ(upload(*cid, cidId, cidWon), "Data Updated Successfully");
  EXPECT_EQ(upload(*cid, cidId, cidLost), "Match already uploaded");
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
      zv::web::MatchFigures f;
      f.wins = w < p.wins;
      f.goals = w < p.goals;
      f.mvp = w < p.mvp;
      ASSERT_EQ(PlayVouchedMatch(*clients.back(), u, p.name, f).body, "Data Updated Successfully");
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
  const std::string before = again->Get("TopPlayers.php", {{"OrderBy", "Goals"}}).body;
  // A forged upload of 99 goals (Dot's last match is paid already): refused, and the board
  // stays as it was.
  EXPECT_EQ(again->Get("UpdateScore.php", {{"UserID", std::to_string(ids[3])}, {"Wins", "0"}, {"Goals", "99"},
                                           {"MVP", "0"}, {"XP", "0"}, {"Diamonds", "0"}, {"FirstGoal", "0"},
                                           {"FastestGoal", "0"}, {"Hattrick", "0"}, {"WinningGoal", "0"},
                                           {"OvertimeGoal", "0"}})
                .body,
            "Match already uploaded");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(again->Get("TopPlayers.php", {{"OrderBy", "Goals"}}).body, before);
  zv::web::MatchFigures many;
  many.goals = 99;
  ASSERT_EQ(PlayVouchedMatch(*again, std::to_string(ids[3]), "Dot", many).body, "Data Updated Successfully");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  auto fresh = nlohmann::json::parse(again->Get("TopPlayers.php", {{"OrderBy", "Goals"}}).body);
  EXPECT_EQ(fresh[0]["Username"], "Dot");
  EXPECT_EQ(again->Get("MyRank.php", {{"UserID", std::to_string(ids[3])}, {"OrderBy", "Goals"}}).body, "1");
}

// TEST_P only defines the tests; they run once their suite is instantiated, so a new suite needs
// its own line here.
ZV_WEB_BACKENDS(ProgressionTest);
ZV_WEB_BACKENDS(LeaderboardTest);

}  // namespace
}  // namespace zv::test
