#include "progression/match_results.h"

#include <algorithm>
#include <cstdio>

namespace zv::game {

namespace {
constexpr int kBase = 3000;
constexpr int kQuitBase = 8000;
constexpr int kPerGoal = 1000;
constexpr int kPerQuickAward = 500;  // first and fastest goal
constexpr int kPerBigAward = 1500;   // hat-trick and overtime goal
constexpr int kMvpBonus = 2000;
constexpr int kWinnerBonus = 2000;

// Pads the count to two digits, so 2 goals at 1000 give "02 X 1000".
std::string Label(int count, int points) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d X %d", count, points);
  return buf;
}
}  // namespace

int PerkBonusPercent(int level) {
  switch (level) {
    case 2: return 75;
    case 3: return 100;
    default: return 50;
  }
}

std::optional<int> PerkLevelOf(const std::vector<PerkLevel>& perks, int perkIndex) {
  for (const PerkLevel& p : perks) {
    if (p.index == perkIndex) return p.level;
  }
  return std::nullopt;
}

// The perk percentage applies to the whole sum, so it comes last. Two goals, the first goal, MVP
// and a win give 3000 + 2000 + 500 + 2000 + 2000 = 9500; a level 2 perk adds 75 * 9500 / 100 =
// 7125, making 16625. Bots are left out because their perks list holds weapons.
int FinalScore(const MatchParticipant& p, bool isQuit, bool mvp, bool winner) {
  int score = isQuit ? kQuitBase : kBase;
  score += kPerGoal * (p.goals + p.winningGoal) + kPerQuickAward * (p.firstGoal + p.fastestGoal) +
           kPerBigAward * (p.hatTrick + p.overTimeGoal);
  if (mvp) score += kMvpBonus;
  if (winner) score += kWinnerBonus;
  if (!p.bot) {
    if (auto level = PerkLevelOf(p.perks, kDoubleXPPerk)) score += PerkBonusPercent(*level) * score / 100;
  }
  return score;
}

MatchResults DecideResults(MatchEnd& end) {
  auto& ps = end.participants;
  MatchResults r;
  r.order.resize(ps.size());
  for (size_t i = 0; i < ps.size(); ++i) r.order[i] = static_cast<int>(i);
  auto byGoals = [&](int a, int b) {
    if (ps[a].goals != ps[b].goals) return ps[a].goals > ps[b].goals;
    return ps[a].name < ps[b].name;
  };
  std::stable_sort(r.order.begin(), r.order.end(), byGoals);

  // Equal scores skip this block, which leaves no winners, MVPs or podium.
  if (end.redScore != end.blueScore) {
    r.winner = end.redScore > end.blueScore ? Team::Red : Team::Blue;
    r.localWon = end.localTeam == r.winner;
    if (r.localWon) {
      const std::string& scorer = r.winner == Team::Red ? end.redWinningScorer : end.blueWinningScorer;
      // Names share one row, so the first bearer takes it.
      for (auto& p : ps) {
        if (!scorer.empty() && p.name == scorer) {
          p.winningGoal += 1;
          break;
        }
      }
    }
    for (int i : r.order) {
      if (ps[i].team == r.winner) r.winners.push_back(i);
    }
  }

  r.mvp.assign(ps.size(), false);
  if (!r.winners.empty()) {
    // The winners keep the goal order, so the front one leads them in goals; each winner with
    // exactly that totalScore is marked, so there can be several MVPs. The guard above keeps
    // front() off an empty list.
    const int top = ps[r.winners.front()].totalScore;
    for (int i : r.winners) {
      if (ps[i].totalScore != top) continue;
      r.mvp[i] = true;
      if (ps[i].name == end.localName) r.localMvp = true;
    }
  }

  r.finalScore.assign(ps.size(), 0);
  for (int i : r.order) {
    const bool winner = std::find(r.winners.begin(), r.winners.end(), i) != r.winners.end();
    r.finalScore[i] = FinalScore(ps[i], end.isQuit, r.mvp[i], winner);
  }

  // Fewest goals first, equal goals by name descending: the reverse of the order.
  std::vector<int> rising(r.order.rbegin(), r.order.rend());
  for (int i : rising) {
    if (std::find(r.winners.begin(), r.winners.end(), i) != r.winners.end()) r.podium.push_back(i);
  }
  return r;
}

Rewards CountRewards(const RewardInput& in) {
  const MatchParticipant& p = in.local;
  Rewards w;
  w.rows = {{
      {Label(p.goals, 1000), p.goals * 1000, p.goals},
      {Label(p.firstGoal, 500), p.firstGoal * 500, std::nullopt},
      {Label(p.fastestGoal, 500), p.fastestGoal * 500, std::nullopt},
      {Label(p.hatTrick, 1500), p.hatTrick * 1500, std::min(3 * p.hatTrick, 3)},
      {Label(p.winningGoal, 1000), p.winningGoal * 1000, p.winningGoal * 2},
      {Label(p.overTimeGoal, 1500), p.overTimeGoal * 1500, p.overTimeGoal * 3},
      {Label(in.mvp ? 1 : 0, 2000), in.mvp ? 2000 : 0, in.mvp ? 5 : 0},
      {Label(in.matchComplete ? 1 : 0, 3000), in.matchComplete ? 3000 : 0, std::nullopt},
      {Label(in.matchWin ? 1 : 0, 2000), in.matchWin ? 2000 : 0, std::nullopt},
      {Label(in.isQuit ? 1 : 0, 5000), in.isQuit ? 5000 : 0, std::nullopt},
  }};
  for (const RewardRow& row : w.rows) {
    w.total += row.points;
    w.diamonds += row.diamonds.value_or(0);
  }
  // Only the shown gain is limited: a total of 20000 with a level 3 perk shows 15000 but uploads
  // 20000 + 20000 = 40000.
  w.xpGain = std::min(w.total, kMaxXpGainShown);
  if (in.doubleXPLevel) w.xpBonus = PerkBonusPercent(*in.doubleXPLevel) * w.total / 100;
  if (in.doubleDiamondsLevel) w.diamondsBonus = PerkBonusPercent(*in.doubleDiamondsLevel) * w.diamonds / 100;
  w.uploadXP = w.total + w.xpBonus;
  w.uploadDiamonds = w.diamonds;
  return w;
}

// Limits the timer at both ends and drops the fraction: from 100 to 205 at 0.5 gives 152.
int CountedValue(int from, int to, double timer) {
  if (timer > 1.0) return to;
  const double t = std::max(0.0, timer);
  return static_cast<int>(from + (to - from) * t);
}

int CappedFigure(int shown, int next, int cap) { return shown <= cap && next >= cap ? cap : next; }

}  // namespace zv::game
