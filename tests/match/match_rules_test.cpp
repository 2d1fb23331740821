/*
 * Calls the match rule functions directly, mostly with small tables of inputs and expected
 * results, covering clock, spawn order, goal credit, ball position, awards, perks and smoothing.
 * No match is started and the tests share no state, so they can run alone or in any order. The
 * tables fix the edge cases: wrapping, exact contact, malformed text and goals that nobody earns.
 */
#include <gtest/gtest.h>

#include "match/field/match_rules.h"

namespace zv::game {
namespace {

TEST(MatchRules, ClockLabels) {
  struct Case {
    float t;
    const char* label;
  };
  // Fractions are cut, not rounded, so 299.5 reads 04 : 59. Minutes wrap at the hour: 3725 s is 62
  // min 5 s and reads 02 : 05.
  const Case cases[] = {{300.f, "05 : 00"}, {299.5f, "04 : 59"}, {61.f, "01 : 01"},
                        {59.99f, "00 : 59"}, {0.4f, "00 : 00"},  {3725.f, "02 : 05"}};
  for (const Case& c : cases) EXPECT_EQ(ClockLabel(c.t), c.label) << c.t;
  EXPECT_EQ(TwoDigits(7), "07");
  EXPECT_EQ(TwoDigits(123), "123");
}

TEST(MatchRules, ClockCountsDownThenUpInOvertime) {
  // 100 s have passed since the start, leaving 300 - 100 = 200. In overtime the elapsed 10 s are
  // added to the base of 0.
  EXPECT_FLOAT_EQ(ClockTime(110.0, 10.0, 300.f, false), 200.f);
  EXPECT_FLOAT_EQ(ClockTime(110.0, 100.0, 0.f, true), 10.f);
}

TEST(MatchRules, SpawnRotation) {
  // Each row: team and the sequence of indices seen after successive goals.
  struct Case {
    Team team;
    std::vector<int> sequence;
  };
  // Red keeps to odd indices and blue to even ones. A step adds two and wraps within the team's
  // own set, 9 to 1 and 8 to 0, so the teams never share a spot.
  const Case players[] = {{Team::Red, {7, 9, 1, 3, 5, 7}}, {Team::Blue, {6, 8, 0, 2, 4, 6}}};
  for (const Case& c : players) {
    for (size_t i = 0; i + 1 < c.sequence.size(); ++i) {
      EXPECT_EQ(NextPlayerSpawnIndex(c.sequence[i], c.team), c.sequence[i + 1]);
      EXPECT_EQ(NextBotSpawnIndex(c.sequence[i], c.team), c.sequence[i + 1]);
    }
  }
  EXPECT_EQ(NextPlayerSpawnIndex(3, Team::None), 5);
}

TEST(MatchRules, GoalCredit) {
  struct Case {
    Team defending;
    ScorerCandidate owner;
    bool attackerTouched;
    Credit expected;
  };
  const Case cases[] = {
      {Team::Blue, {true, Team::Red}, false, Credit::CurrentOwner},         // red scores on blue
      {Team::Blue, {true, Team::Blue}, true, Credit::LastAttackerToucher},  // own goal after a red touch
      {Team::Blue, {true, Team::Blue}, false, Credit::Nobody},              // own goal, no red toucher
      {Team::Red, {true, Team::Blue}, false, Credit::CurrentOwner},
      {Team::Red, {true, Team::Red}, true, Credit::LastAttackerToucher},
      {Team::Red, {false, Team::None}, true, Credit::Nobody},  // nobody ever touched it
  };
  // The earlier toucher matters only when the owner defends the goal that was hit; with no owner
  // at all, nobody is credited even if that flag is set.
  for (const Case& c : cases) EXPECT_EQ(CreditGoal(c.defending, c.owner, c.attackerTouched), c.expected);
  EXPECT_EQ(UncreditedScorerName(Team::Blue), "Red");
  EXPECT_EQ(UncreditedScorerName(Team::Red), "Blue");
}

TEST(MatchRules, WholeBallTest) {
  // Centre and half sizes: x runs from -10 to 10, y from 0 to 8, z from 94 to 100. A ball of
  // radius 1 at z 94.5 reaches back to 93.5 and so is not inside.
  const Bounds goal{{0, 4, 97}, {10, 4, 3}};
  struct Case {
    Vec3 ball;
    bool inside;
  };
  const float r = 1.f;
  const Case cases[] = {
      {{0, 2, 97}, true},
      {{0, 2, 94.5f}, false},  // front half still outside the mouth
      {{9.5f, 2, 97}, false},  // sticks out sideways
      {{0, 1, 97}, true},      // touching the floor plane exactly
      {{0, 0.5f, 97}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBallInside(goal, {c.ball, {r, r, r}}), c.inside) << c.ball.z;
}

TEST(MatchRules, AwardTextsAndHatTricks) {
  EXPECT_EQ(AwardText(0), "First Goal\n+500");
  EXPECT_EQ(AwardText(2), "Hattrick\n+1500");
  EXPECT_EQ(AwardText(4), "Overtime Goal\n+1500");
  EXPECT_EQ(AwardText(7), "");
  // Indexed by goal count: 3 and 6 are hat tricks, while 0 is not, although it divides by three.
  const bool expected[] = {false, false, false, true, false, false, true};
  for (int g = 0; g < 7; ++g) EXPECT_EQ(IsHatTrick(g), expected[g]) << g;
}

TEST(MatchRules, PerksStrings) {
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(ParsePerks("3-2,14-1"), (P{{3, 2}, {14, 1}}));
  EXPECT_EQ(ParsePerks(""), P{});
  // Entries without two numbers around a dash are dropped one by one, and the valid ones keep
  // their order.
  EXPECT_EQ(ParsePerks("3-2,x-1,7,,9-3"), (P{{3, 2}, {9, 3}}));
}

TEST(MatchRules, SmoothingAtSixtyFramesClosesAboutEightPercent) {
  EXPECT_NEAR(SmoothingFactor(1.f / 60.f), 0.0833f, 0.001f);
}

}  // namespace
}  // namespace zv::game
