#pragma once
// What the end of a match decides on each client from its own copy of the match: the
// participants' order, the winners, the MVPs and every final score; and, for the local
// player, the reward rows, totals and the statistics uploaded. Pure functions over plain
// records, so the scene that gathers them and the panel that shows them stay thin.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/team.h"

namespace zv::game {

struct PerkLevel {
  int index = 0;
  int level = 1;
  friend bool operator==(const PerkLevel&, const PerkLevel&) = default;
};

// One participant identity present at the end (human or bot).
struct MatchParticipant {
  std::string name;
  Team team = Team::None;
  bool bot = false;
  int totalScore = 0;  // the in-match score
  int goals = 0, firstGoal = 0, fastestGoal = 0, hatTrick = 0, winningGoal = 0, overTimeGoal = 0;
  std::vector<PerkLevel> perks;  // humans: the "Perks" property; bots: their weapons
};

struct MatchEnd {
  std::vector<MatchParticipant> participants;
  int redScore = 0, blueScore = 0;
  Team localTeam = Team::None;
  std::string localName;
  bool isQuit = false;  // a team was left empty
  // The winning-goal scorers the match controller kept, by name (empty: none).
  std::string redWinningScorer, blueWinningScorer;
};

struct MatchResults {
  Team winner = Team::None;  // None: a draw
  bool localWon = false;
  // Participant indices by goals (most first), equal goals by name ascending.
  std::vector<int> order;
  std::vector<int> winners;  // in the same order
  std::vector<bool> mvp;     // by participant index
  bool localMvp = false;
  std::vector<int> finalScore;  // by participant index
  // Winners to stand on the podium, first at standing position 0.
  std::vector<int> podium;
};

// The perk that raises rewards by a percentage of its level, and that percentage.
inline constexpr int kDoubleXPPerk = 22;
inline constexpr int kDoubleDiamondsPerk = 23;
int PerkBonusPercent(int level);
std::optional<int> PerkLevelOf(const std::vector<PerkLevel>& perks, int perkIndex);

// Decides the match. On a win of the local player's team the winning-goal scorer of that
// team is credited one winning goal, on this client only, before the scores are made.
MatchResults DecideResults(MatchEnd& end);
int FinalScore(const MatchParticipant& p, bool isQuit, bool mvp, bool winner);

// The local player's reward breakdown.
struct RewardRow {
  std::string label;
  int points = 0;
  std::optional<int> diamonds;  // rows that give none have no cell
};
struct RewardInput {
  MatchParticipant local;  // after the results raised its winning goals
  bool mvp = false, matchComplete = false, matchWin = false, isQuit = false;
  std::optional<int> doubleXPLevel, doubleDiamondsLevel;  // the selected character's perks
};
struct Rewards {
  std::array<RewardRow, 10> rows;
  int total = 0;           // T: sum of the points
  int xpGain = 0;          // T limited for the experience figure
  int diamonds = 0;        // D: sum of the diamond cells
  int xpBonus = 0;         // DoubleXP on T
  int diamondsBonus = 0;   // DoubleDiamonds on D
  int uploadXP = 0;        // T plus the XP bonus, unlimited
  int uploadDiamonds = 0;  // D before the diamonds bonus
};
inline constexpr int kMaxXpGainShown = 15000;
inline constexpr int kXpFigureCap = 1000000;
inline constexpr int kDiamondFigureCap = 999;
Rewards CountRewards(const RewardInput& in);

// The figure a count shows `timer` seconds into a one-second count from `from` to `to`.
int CountedValue(int from, int to, double timer);
// The figure to show next when a count moves from `shown` to `next` under a display
// cap: one that reaches the cap stays on it; one that was above it already counts on.
int CappedFigure(int shown, int next, int cap);

}  // namespace zv::game
