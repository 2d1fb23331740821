// The end of a match as each client decides it: order, winners, MVPs, final scores and the
// local player's reward breakdown, on the figures a real match produces.
#include <gtest/gtest.h>

#include "progression/match_results.h"

namespace zv::game {
namespace {

// Feeds hand-built match endings to the result and reward rules and checks the figures that come
// out. DecideResults ranks the participants, picks winners, MVPs and podium, and fills in final
// scores; FinalScore gives the formula for one participant, CountRewards breaks down the local
// player's reward, and CountedValue gives the number shown while a total counts up. Results name
// participants by their index in MatchEnd, so the order in which a test lists them is part of its
// expectations.
MatchParticipant P(const std::string& name, Team team, int goals, int totalScore, bool bot = false) {
  MatchParticipant p;
  p.name = name;
  p.team = team;
  p.goals = goals;
  p.totalScore = totalScore;
  p.bot = bot;
  return p;
}

// A 2-1 red win: Rita scored both red goals (the second the winner), Bo the blue one.
MatchEnd RedWin(Team localTeam, const std::string& localName) {
  MatchEnd end;
  end.participants = {P("Rita", Team::Red, 2, 2500), P("Ravi", Team::Red, 0, 0), P("Bo", Team::Blue, 1, 1000),
                      P("Bot Ann", Team::Blue, 0, 0, true)};
  end.redScore = 2;
  end.blueScore = 1;
  end.localTeam = localTeam;
  end.localName = localName;
  // Both teams name a scorer of their winning goal before the result is known; DecideResults
  // credits at most the winning side's.
  end.redWinningScorer = "Rita";
  end.blueWinningScorer = "Bo";
  return end;
}

TEST(MatchResults, TheWinnerIsTheSameOnEveryClientButOnlyItsTeamCreditsTheWinningGoal) {
  struct Case {
    const char* name;
    Team localTeam;
    const char* localName;
    bool localWon;
    int ritaWinningGoals;
  };
  // The credit for the winning goal depends on the client's team, so Rita's final score is 10000
  // on the red client and 9000 on the blue one, while the order, winners and MVP agree.
  const Case cases[] = {{"seen from a red client", Team::Red, "Ravi", true, 1},
                        {"seen from a blue client", Team::Blue, "Bo", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MatchEnd end = RedWin(c.localTeam, c.localName);
    // DecideResults also writes winningGoal into the participants of the MatchEnd it is given,
    // which is why end is not const and is read again below.
    MatchResults r = DecideResults(end);
    EXPECT_EQ(r.winner, Team::Red);
    EXPECT_EQ(r.localWon, c.localWon);
    EXPECT_EQ(r.order, (std::vector<int>{0, 2, 3, 1}));  // goals, then names: Bo, Bot Ann, Ravi
    EXPECT_EQ(r.winners, (std::vector<int>{0, 1}));
    EXPECT_EQ(end.participants[0].winningGoal, c.ritaWinningGoals);
    EXPECT_EQ(end.participants[2].winningGoal, 0) << "the loser's winning-goal scorer gains nothing";
    EXPECT_TRUE(r.mvp[0]);
    EXPECT_FALSE(r.mvp[1] || r.mvp[2] || r.mvp[3]);
    EXPECT_FALSE(r.localMvp);
    // Rita: 3000 + 1000 x (2 + w) + MVP 2000 + winner 2000.
    EXPECT_EQ(r.finalScore[0], 3000 + 1000 * (2 + c.ritaWinningGoals) + 2000 + 2000);
    EXPECT_EQ(r.finalScore[1], 3000 + 2000);
    EXPECT_EQ(r.podium, (std::vector<int>{1, 0})) << "fewest goals first: Ravi at 0, Rita at 1";
  }
}

TEST(MatchResults, WinnersLevelWithTheTopScoreAreAllMvps) {
  MatchEnd end;
  // The MVP goes by total score and not by goals: A with two goals and B with one both stand at
  // 2000, the best among the winners, so both get it, and C at 500 does not.
  end.participants = {P("A", Team::Blue, 2, 2000), P("B", Team::Blue, 1, 2000), P("C", Team::Blue, 0, 500),
                      P("D", Team::Red, 0, 0)};
  end.blueScore = 3;
  end.localTeam = Team::Blue;
  end.localName = "B";
  MatchResults r = DecideResults(end);
  EXPECT_EQ(r.mvp, (std::vector<bool>{true, true, false, false}));
  EXPECT_TRUE(r.localMvp);
}

TEST(MatchResults, ADrawLeftByTheOtherTeamHasNoWinnersNoMvpAndStartsFrom8000) {
  MatchEnd end;
  end.participants = {P("A", Team::Blue, 1, 1000), P("B", Team::Red, 1, 1000)};
  end.redScore = end.blueScore = 1;
  end.isQuit = true;
  end.localTeam = Team::Blue;
  end.localName = "A";
  // A scorer is named although the match is drawn, to show that without a winning team nobody is
  // credited.
  end.blueWinningScorer = "A";
  MatchResults r = DecideResults(end);
  EXPECT_EQ(r.winner, Team::None);
  EXPECT_TRUE(r.winners.empty());
  EXPECT_TRUE(r.podium.empty()) << "everyone is hidden on the podium";
  EXPECT_EQ(r.mvp, (std::vector<bool>{false, false}));
  EXPECT_EQ(end.participants[0].winningGoal, 0);
  EXPECT_EQ(r.finalScore, (std::vector<int>{8000 + 1000, 8000 + 1000}));
}

TEST(MatchResults, FinalScoreFormula) {
  // Takes the participant by value, lets the lambda change it and returns the copy, so that each
  // case can be built inside the table.
  auto with = [](MatchParticipant p, auto f) {
    f(p);
    return p;
  };
  struct Case {
    const char* name;
    MatchParticipant p;
    bool isQuit, mvp, winner;
    int score;
  };
  const Case cases[] = {
      {"a loser with two goals, one the first", with(P("L", Team::Red, 2, 0), [](auto& p) { p.firstGoal = 1; }),
       false, false, false, 5500},
      {"a winning MVP with a hat-trick and the winning goal and DoubleXP 2",
       with(P("W", Team::Blue, 3, 0),
            [](auto& p) {
              p.hatTrick = 1;
              p.winningGoal = 1;
              // DoubleXP is the second entry, so it has to be found by its id and not by position.
              // The score before it is 3000 + 3 x 1000 + 1500 + 1000 + 2000 + 2000 = 12500, and
              // level 2 adds 75 percent: 21875.
              p.perks = {{3, 1}, {kDoubleXPPerk, 2}};
            }),
       false, true, true, 21875},
      {"the same as a bot gets no DoubleXP bonus",
       with(P("W", Team::Blue, 3, 0, true),
            [](auto& p) {
              p.hatTrick = 1;
              p.winningGoal = 1;
              p.perks = {{kDoubleXPPerk, 2}};
            }),
       false, true, true, 12500},
      {"DoubleXP 1 and 3", with(P("X", Team::Blue, 0, 0), [](auto& p) { p.perks = {{kDoubleXPPerk, 1}}; }), false,
       false, false, 4500},
      {"an empty team ends the match: 8000, fastest and overtime goal",
       with(P("Q", Team::Red, 1, 0),
            [](auto& p) {
              p.fastestGoal = 1;
              p.overTimeGoal = 1;
            }),
       true, false, true, 8000 + 1000 + 500 + 1500 + 2000},
  };
  // The base is 3000, or 8000 when the match ended by quitting. The loser's 5500 is 3000 + 2 x
  // 1000 + 500 for the first goal; DoubleXP 1 adds half, turning 3000 into 4500.
  for (const Case& c : cases) EXPECT_EQ(FinalScore(c.p, c.isQuit, c.mvp, c.winner), c.score) << c.name;
}

TEST(MatchRewards, RowsTotalsCapsAndPerkBonuses) {
  auto local = [](int goals, int hatTricks) {
    MatchParticipant p = P("Me", Team::Blue, goals, 0);
    p.hatTrick = hatTricks;
    return p;
  };
  struct Case {
    const char* name;
    // The flags after the participant are MVP, completed, won and quitter bonus, followed by the
    // optional DoubleXP and DoubleDiamonds levels. Five goals in a completed win make 5000 + 3000
    // + 2000 = 10000.
    RewardInput in;
    int total, xpGain, diamonds, uploadXP, uploadDiamonds, diamondsShown;
  };
  const Case cases[] = {
      {"no goals, completed and lost", {local(0, 0), false, true, false, false, {}, {}}, 3000, 3000, 0, 3000, 0, 0},
      {"a total over the experience limit", {local(17, 0), false, true, false, false, {}, {}}, 20000, 15000, 17,
       20000, 17, 17},
      {"one hat-trick gives 3 diamonds", {local(3, 1), false, false, false, false, {}, {}}, 4500, 4500, 6, 4500, 6, 6},
      {"two hat-tricks still 3", {local(6, 2), false, false, false, false, {}, {}}, 9000, 9000, 9, 9000, 9, 9},
      {"an MVP adds 5 diamonds", {local(0, 0), true, false, false, false, {}, {}}, 2000, 2000, 5, 2000, 5, 5},
      {"DoubleXP 3 on 10000", {local(5, 0), false, true, true, false, 3, {}}, 10000, 10000, 5, 20000, 5, 5},
      {"DoubleDiamonds 1 on 7", {local(7, 0), false, false, false, false, {}, 1}, 7000, 7000, 7, 7000, 7, 10},
      {"a quitter bonus", {local(0, 0), false, true, false, true, {}, {}}, 8000, 8000, 0, 8000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rewards w = CountRewards(c.in);
    EXPECT_EQ(w.total, c.total);
    // The limit holds for the gain and not for the total: 17 goals and a completed match make
    // 20000, of which xpGain keeps 15000.
    EXPECT_EQ(w.xpGain, c.xpGain);
    EXPECT_EQ(w.diamonds, c.diamonds);
    EXPECT_EQ(w.uploadXP, c.uploadXP);
    EXPECT_EQ(w.uploadDiamonds, c.uploadDiamonds);
    // The shown diamonds are the sum of the base and the perk bonus. DoubleDiamonds 1 adds half,
    // rounded down: 7 gives 3.5, so 3 more and 10 in all.
    EXPECT_EQ(w.diamonds + w.diamondsBonus, c.diamondsShown);
  }
  const Rewards w = CountRewards({local(3, 1), true, true, false, false, {}, {}});
  // Row positions are fixed, with goals at 0, hat-tricks at 3, MVP at 6, completion at 7 and
  // victory at 8. Counts are padded to two digits, and a row that earned nothing still has its
  // label.
  EXPECT_EQ(w.rows[0].label, "03 X 1000");
  EXPECT_EQ(w.rows[3].label, "01 X 1500");
  EXPECT_EQ(w.rows[6].label, "01 X 2000");
  EXPECT_EQ(w.rows[7].label, "01 X 3000");
  EXPECT_EQ(w.rows[8].label, "00 X 2000");
  EXPECT_FALSE(w.rows[1].diamonds.has_value()) << "the first-goal row has no diamonds cell";
}

TEST(MatchRewards, ACountMovesLinearlyThenLandsOnItsTarget) {
  struct Case {
    int from, to;
    double timer;
    int shown;
  };
  const Case cases[] = {{0, 3000, 0.0, 0}, {0, 3000, 0.5, 1500}, {0, 3000, 0.999, 2997},
                        {0, 3000, 1.0, 3000}, {0, 3000, 1.01, 3000}, {100, 107, 0.5, 103}};
  // The value is from + (to - from) x timer with the fraction dropped: 100 to 107 at 0.5 is 103.5
  // and shows 103. From 1.0 onwards the target itself is returned, so a late frame such as 1.01
  // cannot overshoot it.
  for (const Case& c : cases) EXPECT_EQ(CountedValue(c.from, c.to, c.timer), c.shown) << c.timer;
}

TEST(MatchRewards, AFigureStopsOnTheCapItReachesAndCountsOnAboveIt) {
  struct Case {
    int shown, next, cap, figure;
  };
  const Case cases[] = {
      {990, 998, 999, 998},     {990, 999, 999, 999},      {990, 1010, 999, 999},  // reached from below
      {999, 1200, 999, 999},                                                         // on it: stays
      {1500, 1510, 999, 1510},  {1000, 1001, 999, 1001},                             // above it: counts on
      {5, 7, 999, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CappedFigure(c.shown, c.next, c.cap), c.figure) << c.shown << " -> " << c.next;
  }
}

}  // namespace
}  // namespace zv::game
