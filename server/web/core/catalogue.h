#pragma once
// The server's own copy of the roster rules: what a character costs and which two
// perks it starts with. The client's price is checked against this, never trusted.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zv::web {

constexpr int kCharacterCount = 12;
constexpr int kMaxCharacterLevel = 30;
constexpr int kPerkCount = 24;
constexpr int kMaxPerkLevel = 3;
constexpr int kPerkSlots = 4;
constexpr int kStarterCharacter = 0;
constexpr int kUsernameChangeCost = 15;

struct CharacterRules {
  int unlockPrice;                 // diamonds
  std::array<int, 2> uniquePerks;  // perk taught at level 20, perk taught at level 30
};

// Index = character index.
constexpr std::array<CharacterRules, kCharacterCount> kCharacters = {{
    {0, {6, 13}},    // Kitty: Dash, BallPortal
    {0, {15, 4}},    // Bonnie: Speed, Teleport
    {0, {2, 12}},    // Mylo: FreezePlayer, PlayerPortal
    {0, {3, 7}},     // Teddy: FreezeBall, Magnet
    {125, {0, 18}},  // Jack: Punch, Blind
    {150, {1, 14}},  // Simba: Kick, Powercharge
    {175, {5, 10}},  // Daisy: SwapPlayer, SpringTrap
    {200, {20, 16}}, // Bubba: WallBlock, Shockwave
    {0, {19, 17}},   // Ogre: ReverseMagnet, BallShockwave
    {0, {22, 23}},   // Goblin: DoubleXP, DoubleDiamonds
    {0, {21, 9}},    // Hallow: InvertControls, Vacuum
    {0, {8, 11}},    // BrimeStone: RingShield, GoalpostShield
}};

// Experience that reaching each level costs, by the level reached (level 1 is the start).
constexpr std::array<int, kMaxCharacterLevel + 1> kLevelUpXP = {
    0,     10000, 10500, 11000, 11500, 12000, 13000, 14000, 15000, 16000, 17000,
    18500, 20000, 21500, 23000, 24500, 26500, 28500, 30500, 32500, 34500,
    37000, 39500, 42000, 44500, 47000, 50000, 53000, 56000, 59000, 62000};
// Experience for raising a character from level `from` to `to` (0 when it does not rise).
int LevelUpCost(int from, int to);

// Goblin: unlocked by players who registered with the owner's refer code.
constexpr int kReferralCharacter = 9;
constexpr int kReferralsToUnlock = 3;

// What one completed rewarded video pays: experience or diamonds, never both.
constexpr int kVideoXP = 5000;
constexpr int kVideoDiamonds = 10;
// The shortest rewarded video the game shows plays 5 s, so two rewards cannot come closer;
// one second of slack for the two requests' own delays.
constexpr int kVideoRewardIntervalSeconds = 4;
// Rewarded videos paid per player and server day, unless the server is told otherwise.
constexpr int kDefaultVideosPerDay = 20;

struct Reward {
  int xp, diamonds;
};
// The daily mission rewards by mission id; a claim must pay exactly one of them.
constexpr std::array<Reward, 20> kMissionRewards = {{
    {150, 10}, {150, 10}, {100, 5}, {0, 0},   {100, 5}, {200, 15}, {100, 5}, {100, 5}, {100, 5}, {100, 5},
    {100, 5},  {50, 3},   {50, 3},  {0, 0},   {50, 3},  {50, 3},   {50, 3},  {150, 10}, {200, 15}, {100, 5},
}};
bool IsMissionReward(std::int64_t xp, std::int64_t diamonds);

// One player's figures of a match as the room server vouched for them, and what they pay:
// the reward rows of the results panel, the DoubleXP bonus on the experience.
struct MatchFigures {
  std::int64_t wins = 0, goals = 0, mvp = 0, firstGoal = 0, fastestGoal = 0, hattrick = 0, winningGoal = 0,
               overtimeGoal = 0;
  bool complete = true, quit = false;
  int doubleXPLevel = 0;  // 0: not equipped
  friend bool operator==(const MatchFigures&, const MatchFigures&) = default;
};
constexpr Reward MatchReward(const MatchFigures& f) {
  std::int64_t xp = f.goals * 1000 + (f.firstGoal + f.fastestGoal) * 500 + (f.hattrick + f.overtimeGoal) * 1500 +
                    f.winningGoal * 1000 + f.mvp * 2000 + (f.complete ? 3000 : 0) + f.wins * 2000 + (f.quit ? 5000 : 0);
  const std::int64_t diamonds =
      f.goals + (f.hattrick > 0 ? 3 : 0) + f.winningGoal * 2 + f.overtimeGoal * 3 + f.mvp * 5;
  if (f.doubleXPLevel > 0) xp += (f.doubleXPLevel == 3 ? 100 : f.doubleXPLevel == 2 ? 75 : 50) * xp / 100;
  return {static_cast<int>(xp), static_cast<int>(diamonds)};
}

// "6-1,13-1": both unique perks at level 1.
std::string StarterPerks(int characterIndex);
// "6,-1,-1,-1": unique perk 0 in slot 0.
std::string StarterSelectedPerks(int characterIndex);

// "index-level" (for characters and perks). Returns nothing when it does not parse.
struct IndexLevel {
  int index = 0;
  int level = 0;
};
std::optional<IndexLevel> ParseIndexLevel(const std::string& text);
// Learning a teachable perk costs diamonds; raising a perk costs experience.
constexpr int kLearnPerkDiamonds = 125;
// A character's unique perk 0 becomes teachable at this level, perk 1 at the top level.
constexpr int kFirstTeachLevel = 20;
constexpr int kDoubleXPPerk = 22;
// Experience for raising a perk from level `from` to `to` (0 when it does not rise).
int PerkUpgradeCost(int from, int to);

// What turning the learned-perk list `stored` into `wanted` costs. A perk not in `stored`
// must be teachable (`teachable` holds one flag per perk index) and is learned at level 1
// before it rises. `allowed` is false for a perk that cannot be learned.
struct PerkChange {
  bool allowed = true;
  std::int64_t xp = 0;
  std::int64_t diamonds = 0;
};
PerkChange PerkChangeCost(const std::string& stored, const std::string& wanted,
                          const std::array<bool, kPerkCount>& teachable);
// The perks an account may teach: unique perk 0 of each character at level 20 and up, and
// unique perk 1 at level 30. `characters` holds (index, level) pairs.
std::array<bool, kPerkCount> TeachablePerks(const std::vector<IndexLevel>& characters);

// A learned-perk list: comma-separated "index-level" pairs, each perk at most once.
bool ValidPerkList(const std::string& text);
// Up to four comma-separated slot entries, each empty or -1..23.
bool ValidSelectedPerks(const std::string& text);

}  // namespace zv::web
