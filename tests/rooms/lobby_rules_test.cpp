// The lobby's tables and rules: teams and balance, spawn indexes, pings, the bot-join
// payload, room sizes and weathers, the search's cut, and the bot tables of Utilit.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/core/app.h"
#include "rooms/game_random.h"
#include "rooms/lobby_rules.h"
#include "rooms/start_plan.h"
#include "rooms/utilit.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

using namespace lobby;

// Fixed inputs go into the lobby's rule functions and the results are compared with written-out
// tables; most of these calls need no App. The Utilit draws do need one: their fixture holds an
// App and makes it current, and the range and weapon tests seed its GameRandom first so that each
// run draws the same values. Bot teams, balance and spawn indexes share one idea of sides, so a
// change to how a player without a team is treated shows in several tests.
AIParticipant BotOf(Team t) {
  AIParticipant b;
  b.team = t;
  return b;
}

// Starting from one red player the counts run 1:0, 1:1, 1:2 (red:blue). The tie at 1:1 goes to
// blue, and the third bot brings the room to 2:2.
TEST(LobbyRules, BotTeamsInADuoRoomWithOneRedPlayer) {
  // Each bot goes red only when red has fewer members than blue.
  std::vector<AIParticipant> bots;
  std::vector<Team> got;
  for (int i = 0; i < 3; ++i) {
    // The count is taken again for each bot and includes those already pushed, so the push below
    // has to come before the next round.
    AIParticipant b = BotOf(BotTeam(CountTeams({Team::Red}, bots)));
    got.push_back(b.team);
    bots.push_back(b);
  }
  EXPECT_EQ(got, (std::vector<Team>{Team::Blue, Team::Blue, Team::Red}));
  EXPECT_TRUE(Balanced(CountTeams({Team::Red}, bots), 4));
}

// With 4 places each side needs 2, with 6 it needs 3. A player on Team::None fills neither side,
// so the third case counts 1 red against 2 blue and fails although four players are present.
TEST(LobbyRules, BalanceNeedsHalfOfThePlacesOnEachSide) {
  struct Case {
    std::vector<Team> players;
    int max;
    bool balanced;
  };
  const Case cases[] = {
      {{Team::Red, Team::Red, Team::Red, Team::Blue}, 4, false},  // the unbalanced warning
      {{Team::Red, Team::Blue, Team::Red, Team::Blue}, 4, true},
      {{Team::Red, Team::Blue, Team::None, Team::Blue}, 4, false},
      {{Team::Red, Team::Blue, Team::Red, Team::Blue, Team::Red, Team::Blue}, 6, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Balanced(CountTeams(c.players, {}), c.max), c.balanced) << c.max;
}

// Blue takes the even indexes and red the odd ones, each side counting on from its players into
// its bots. The players get 0, 1, 2; the bots then get red 3, blue 4, red 5, blue 6, red 7.
TEST(LobbyRules, SpawnIndexesContinueBothSequencesThroughTheBots) {
  const SpawnIndexes idx = AssignSpawnIndexes({Team::Blue, Team::Red, Team::Blue},
                                              {Team::Red, Team::Blue, Team::Red, Team::Blue, Team::Red});
  EXPECT_EQ(idx.players, (std::vector<std::optional<int>>{0, 1, 2}));
  EXPECT_EQ(idx.bots, (std::vector<int>{3, 4, 5, 6, 7}));
  // A player without a team gets no index and takes none from the others.
  const SpawnIndexes none = AssignSpawnIndexes({Team::None, Team::Red}, {Team::Blue});
  // The optional keeps the result aligned with the player list: the teamless player holds his
  // position with nullopt, and red still starts at 1.
  EXPECT_EQ(none.players, (std::vector<std::optional<int>>{std::nullopt, 1}));
  EXPECT_EQ(none.bots, (std::vector<int>{0}));
}

// 80 + 120 + 121 is 321, and a third of that is 107. An empty room yields 0 instead of a division
// by zero.
TEST(LobbyRules, RoomPingIsTheIntegerMean) {
  EXPECT_EQ(RoomPing({80, 120, 121}), 107);
  EXPECT_EQ(RoomPing({}), 0);
  EXPECT_EQ(RoomPing({99}), 99);
}

// The colour and the indicator entry change at different limits: colour at 100 and 150, entry at
// 100, 200 and 300. So 150 ms is already red but still entry 2. Zero is a case of its own, red and
// without an entry, and the text is capped from 1000 on.
TEST(LobbyRules, PingColoursTextsAndIndicatorEntries) {
  struct Case {
    int ms;
    Color row;
    const char* rowText;
    std::optional<int> entry;
  };
  const Color green = Color::Bytes(0, 255, 0), yellow = Color::Bytes(255, 235, 4), red = Color::Bytes(255, 0, 0);
  const Case cases[] = {
      {0, red, "0", std::nullopt},   {1, green, "1", 3},        {99, green, "99", 3},   {100, yellow, "100", 2},
      {149, yellow, "149", 2},       {150, red, "150", 2},      {199, red, "199", 2},   {200, red, "200", 1},
      {299, red, "299", 1},          {300, red, "300", 0},      {999, red, "999", 0},   {1000, red, "999+", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowPingColor(c.ms), c.row) << c.ms;
    EXPECT_EQ(RowPingText(c.ms), c.rowText) << c.ms;
    EXPECT_EQ(PingEntry(c.ms), c.entry) << c.ms;
  }
  EXPECT_EQ(PingIndicatorText(1000), "999+");
  EXPECT_EQ(PingIndicatorText(999), "999");
}

TEST(LobbyRules, AddAIPayloadRoundTripsAndRefusesOtherShapes) {
  AIParticipant bot;
  bot.nickName = "Mor@$$";
  bot.aiRank = 12;
  bot.characterLevel = 20;
  bot.characterIndex = 7;
  bot.weaponData = {{"", Weapons::Magnet, 2}, {"", Weapons::Punch, 1}, {"", Weapons::InvertControls, 3}};
  const wire::Array content = AddAIContent(bot, 4);
  ASSERT_EQ(content.size(), 8u);
  // A weapon travels as index, dash, level. This is the first of the three, Magnet at level 2.
  EXPECT_EQ(*content[5].get<std::string>(), "7-2");
  auto back = ParseAddAI(wire::Value(content));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, bot);
  // With a weapon fewer the parsed bot has exactly two again, so the absent third does not come
  // back as an entry.
  bot.weaponData.pop_back();
  EXPECT_EQ(ParseAddAI(wire::Value(AddAIContent(bot, 0)))->weaponData.size(), 2u);

  wire::Array bad = content;
  bad[6] = wire::Value("7");  // a weapon that does not split in two
  EXPECT_FALSE(ParseAddAI(wire::Value(bad)));
  bad = content;
  // Element types must match exactly; a float is refused even though 12 would convert without
  // loss.
  bad[1] = wire::Value(12.f);  // a float where the rank is an int
  EXPECT_FALSE(ParseAddAI(wire::Value(bad)));
  EXPECT_FALSE(ParseAddAI(wire::Value("not an array")));
  // In turn: an index that is no number, a missing level, a missing index, trailing text after the
  // level, and an index of 99.
  for (const char* w : {"a-1", "7-", "-2", "7-2x", "99-1"}) EXPECT_FALSE(ParseWeapon(w)) << w;
}

// The flag gives the direction, and both lists wrap at their ends: sizes run 4, 6, 8 and weathers
// Morning, Evening, Night. A weather outside the list is returned unchanged.
TEST(LobbyRules, CustomRoomSizesAndWeathersCycle) {
  EXPECT_EQ(NextMaxPlayers(4, false), 8);
  EXPECT_EQ(NextMaxPlayers(8, true), 4);
  EXPECT_EQ(NextMaxPlayers(4, true), 6);
  EXPECT_EQ(NextMaxPlayers(6, false), 4);
  EXPECT_EQ(NextWeather("Morning", true), "Evening");
  EXPECT_EQ(NextWeather("Evening", true), "Night");
  EXPECT_EQ(NextWeather("Night", true), "Morning");
  EXPECT_EQ(NextWeather("Morning", false), "Night");
  EXPECT_EQ(NextWeather("Rain", true), "Rain");
  const char* expected[] = {"Morning", "Morning", "Morning", "Morning", "Morning",
                            "Night",   "Night",   "Night",   "Evening", "Evening"};
  // Of the ten draws 0 to 4 give Morning, 5 to 7 Night and 8 to 9 Evening, a split of 5 : 3 : 2.
  for (int d = 0; d < 10; ++d) EXPECT_EQ(WeatherForDraw(d), expected[d]) << d;
}

TEST(LobbyRules, DuoSearchDropsClosedOtherSizedAndKeylessRooms) {
  auto room = [](const char* name, int max, bool open, std::optional<bool> locked) {
    wire::RoomInfo r;
    r.name = name;
    r.maxPlayers = wire::Byte{static_cast<uint8_t>(max)};
    r.isOpen = open;
    if (locked) r.properties["Locked"] = wire::Value(*locked);
    return r;
  };
  const std::vector<wire::RoomInfo> list = {room("closed", 4, false, false), room("six", 6, true, false),
                                            room("keyless", 4, true, std::nullopt), room("locked", 4, true, true),
                                            room("open", 4, true, false)};
  const auto kept = SearchCandidates(list, MatchMakingType::Duo);
  ASSERT_EQ(kept.size(), 3u);
  std::vector<bool> qualifies;
  for (const auto& r : kept) qualifies.push_back(QualifiesForQuickJoin(r));
  EXPECT_EQ(qualifies, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(SearchCandidates(list, MatchMakingType::Custom).size(), 4u);
}

class UtilitTables : public ::testing::Test {
 protected:
  App app{test_support::QuietApp()};
  // Declared after app because it refers to it: members are built in order and destroyed in
  // reverse, so the scope ends while the App still exists.
  AppScope scope{app};
};

TEST_F(UtilitTables, PriorityTablesStayInTheirRanges) {
  app.Service<GameRandom>().Seed(5);
  struct Range {
    int lo, hi;
  };
  // The ASSERTs inside leave this lambda, not the whole test, so the remaining priorities still
  // run after a failure.
  auto check = [](auto f, int p, Range r) {
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
      const int v = f(p);
      ASSERT_GE(v, r.lo) << "p " << p;
      ASSERT_LE(v, r.hi) << "p " << p;
      seen.insert(v);
    }
    // Bounds alone would pass for a constant, so the number of distinct values must equal the
    // width of the range. 400 draws are ample for the widest one, 16 values.
    EXPECT_EQ(seen.size(), static_cast<size_t>(r.hi - r.lo + 1)) << "p " << p << ": every value is drawn";
  };
  for (int p : {0, 4}) check(Utilit::GetRandomPlayerRank, p, {0, 10});
  for (int p : {5, 7}) check(Utilit::GetRandomPlayerRank, p, {11, 20});
  for (int p : {8, 9}) check(Utilit::GetRandomPlayerRank, p, {21, 25});
  for (int p : {0, 4}) check(Utilit::GetRandomCharacterLevel, p, {0, 15});
  for (int p : {5, 7}) check(Utilit::GetRandomCharacterLevel, p, {16, 25});
  for (int p : {8, 9}) check(Utilit::GetRandomCharacterLevel, p, {26, 30});
  // Up to 7 the character group follows the remainder of the priority by 3, but 8 and 9 both
  // belong to the first group, so the pattern cannot be computed that way throughout.
  for (int p : {0, 3, 6, 8, 9}) check(Utilit::GetRandomCharacter, p, {0, 3});
  for (int p : {1, 4, 7}) check(Utilit::GetRandomCharacter, p, {4, 9});
  for (int p : {2, 5}) check(Utilit::GetRandomCharacter, p, {10, 11});
  // Priorities just outside 0 to 9 yield 0 from all three tables.
  for (int p : {-1, 10}) {
    EXPECT_EQ(Utilit::GetRandomPlayerRank(p), 0);
    EXPECT_EQ(Utilit::GetRandomCharacterLevel(p), 0);
    EXPECT_EQ(Utilit::GetRandomCharacter(p), 0);
  }
}

TEST_F(UtilitTables, RandomWeaponsAreTwoOrThreeDistinctLaunchableOnes) {
  app.Service<GameRandom>().Seed(9);
  std::set<size_t> counts;
  for (int i = 0; i < 300; ++i) {
    const auto ws = Utilit::GetRandomWeapons();
    counts.insert(ws.size());
    std::set<Weapons> indexes;
    for (const WeaponData& w : ws) {
      EXPECT_LE(static_cast<int>(w.index), static_cast<int>(Weapons::InvertControls));
      EXPECT_GE(w.level, 1);
      EXPECT_LE(w.level, 3);
      EXPECT_TRUE(w.name.empty());
      indexes.insert(w.index);
    }
    // A repeated index would collapse in the set and make it smaller than the list.
    EXPECT_EQ(indexes.size(), ws.size()) << "no index twice";
  }
  // Both sizes have to turn up within the 300 rounds, and no other.
  EXPECT_EQ(counts, (std::set<size_t>{2, 3}));
}

TEST_F(UtilitTables, BotNamesAreTheTableAndDrawAgainOnAClash) {
  EXPECT_EQ(Utilit::aiNames.size(), 78u);
  EXPECT_STREQ(Utilit::aiNames.front(), "Rudolph");
  EXPECT_STREQ(Utilit::aiNames.back(), "ChaRert");
  EXPECT_EQ(std::set<std::string>(Utilit::aiNames.begin(), Utilit::aiNames.end()).size(), 78u);
  std::vector<int> draws = {0, 0, 0, 5};
  size_t next = 0;
  // Draw 0 is the taken name Rudolph three times over, then 5 gives Tristan. The count of 4 below
  // shows that drawing stops at the first free name.
  EXPECT_EQ(UniqueBotName({"Rudolph"}, [&] { return draws[next++]; }), "Tristan");
  EXPECT_EQ(next, 4u);
}

}  // namespace
}  // namespace zv::game

namespace zv::game {
namespace {

TEST(StartPlanWire, RoundTripsAndRefusesWhatNoMasterWrites) {
  StartPlan plan;
  plan.at = 123.5;
  plan.go = true;
  plan.playerSpawns = {{1, 1}, {2, 3}};
  plan.botSpawns = {0, 2, 9};  // 9: a leaver's place after the goals' rotation
  const std::optional<StartPlan> back = ParseStartPlan(StartPlanValue(plan));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, plan);
  EXPECT_EQ(back->SpawnOf(2), 3);
  EXPECT_FALSE(back->SpawnOf(9));

  using wire::Array;
  using wire::Value;
  auto shaped = [](Value at, Array players, Array bots) {
    return Value(Array{std::move(at), Value(false), Value(std::move(players)), Value(std::move(bots))});
  };
  const struct {
    const char* name;
    Value v;
  } bad[] = {
      {"not an array", Value(int32_t(1))},
      {"NaN time", shaped(Value(std::nan("")), {}, {})},
      {"infinite time", shaped(Value(HUGE_VAL), {}, {})},
      {"an actor without its spawn", shaped(Value(1.0), {Value(int32_t(1))}, {})},
      {"spawn past the last point", shaped(Value(1.0), {Value(int32_t(1)), Value(int32_t(10))}, {})},
      {"negative bot spawn", shaped(Value(1.0), {}, {Value(int32_t(-1))})},
      {"spawn of another type", shaped(Value(1.0), {}, {Value(1.5)})},
      {"more members than any room", shaped(Value(1.0), {}, Array(17, Value(int32_t(0))))},
  };
  for (const auto& c : bad) EXPECT_FALSE(ParseStartPlan(c.v)) << c.name;
}

TEST(StartPlanWire, TheCountdownStepFollowsTheServerTime) {
  StartPlan plan;
  plan.at = 100.0;
  const struct {
    double now;
    std::optional<int> step;
  } cases[] = {{94.9, std::nullopt}, {95.0, 0}, {95.5, 0}, {96.01, 1}, {99.5, 4}, {100.0, 5}, {140.0, 5}};
  for (const auto& c : cases) EXPECT_EQ(CountdownStep(plan, c.now), c.step) << c.now;
}

TEST(BotTeamsRecord, RoundTripsAndStopsAtWhatIsNotATeam) {
  const std::vector<Team> teams = {Team::Blue, Team::Red, Team::Blue};
  EXPECT_EQ(lobby::ParseBotTeams(lobby::BotTeamsContent(teams)), teams);
  wire::Array odd = lobby::BotTeamsContent(teams);
  odd.insert(odd.begin() + 1, wire::Value(int32_t(7)));
  EXPECT_EQ(lobby::ParseBotTeams(odd), (std::vector<Team>{Team::Blue}));
  EXPECT_TRUE(lobby::ParseBotTeams({wire::Value("red")}).empty());
}

}  // namespace
}  // namespace zv::game
