#pragma once
// The end-of-match results panel: one row per participant with winners, MVPs and final
// scores, the missions that count whole matches, then the local player's reward counter
// and the upload of the match statistics. The match gathers what it saw into a
// `ResultsScene`; this panel decides and shows from that alone.
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/render/color.h"
#include "platform/ui/color.h"
#include "platform/ui/sprite.h"
#include "progression/match_results.h"

namespace zv {
class ParticleSystem;
namespace ui {
class PageView;
class Text;
}  // namespace ui
}  // namespace zv

namespace zv::game {

class FinalScoreItem;

// A player who left during the match, as the in-match list last showed him.
struct LeaverRow {
  std::string name;
  Team team = Team::None;
  ui::Sprite portrait;
  std::string goalsText;
  int score = 0;
  std::vector<PerkLevel> perks;
};

struct ResultsScene {
  MatchEnd end;
  std::vector<int> skins;  // by participant
  std::vector<int> ranks;  // by participant: "PlayerRank", or the bot's rank
  std::vector<LeaverRow> leavers;  // the in-match list's order
  int localParticipant = -1;       // the local player's character, -1 when gone
  int maxPlayers = 0;
  bool matchComplete = false;
};

class ScoreManager : public Component {
 public:
  static ScoreManager* Instance();

  // The panel and its pieces, set by the scene.
  Ref<GameObject> finalScorePanel;
  std::string finalScoreTemplate = "FinalScoreItem";
  Ref<GameObject> redTeamList, blueTeamList;
  Ref<ui::Text> totalScoreRed, totalScoreBlue;
  Ref<GameObject> orangeTeamWinsText, blueTeamWinsText;
  Ref<ParticleSystem> firework;
  Ref<GameObject> waitingScreen;
  Ref<ui::PageView> finalScoreHorizontalScrollSnap;
  std::array<ui::Sprite, 12> charSprites{};
  ui::Sprite bgBlueSprite, mvpBlueIconSprite, addFriendButtonBlueSprite;
  std::array<ui::Sprite, 4> perkBgs{};  // by level
  std::array<ui::Sprite, 24> perkIcons{};
  // The reward breakdown: label, points, diamonds of each row, in counting order.
  std::array<std::array<Ref<ui::Text>, 3>, 10> rewardRows;
  Ref<ui::Text> totalScoreText, totalDiamondsText, xpText, diamondText;
  // The perk badges (child 1 of each holds the perk background), their two auras each
  // and the aura colour by perk level.
  Ref<GameObject> doubleXP, doubleDiamond;
  std::array<Ref<ParticleSystem>, 2> doubleXPAura, doubleDiamondAura;
  std::array<Color, 4> weaponLevelColors{Color::White(), Color::White(), Color::White(), Color::White()};

  std::map<std::string, Ref<FinalScoreItem>> finalScoreItems;
  std::vector<std::string> friends;
  bool mvp = false;

  // Decides and shows the results; the caller stands the returned podium and starts
  // the closing shot. Runs once per match end.
  MatchResults ShowFinalScore(ResultsScene scene);
  // The breakdown as the counter computed it, once counting has begun.
  const Rewards& rewards() const { return rewards_; }
  bool counterDone() const { return counterDone_; }
  int finalScoreShown() const { return finalScoreShown_; }
  // What the leave button, the camera rig and the weather music do around the counter.
  std::function<void(bool)> setLeaveEnabled;
  std::function<void()> freezeCamera;
  // The local player's profile figures the counter starts from and the upload's user.
  struct Profile {
    int userID = 0;
    int xp = 0;
    int diamonds = 0;
    std::vector<PerkLevel> selectedPerks;  // the character selected for play
    int selectedCharacter = 0;
  };
  Profile profile;

 protected:
  void Start() override;
  void DeclareReferences(ReferenceCheck& refs) const override;

 private:
  FinalScoreItem* RowFor(const std::string& name);
  void Style(FinalScoreItem& row, Team team);
  void ShowPerks(FinalScoreItem& row, const std::vector<PerkLevel>& perks);
  void CountMissions(bool won, const ResultsScene& scene);
  Routine GetAllFriends();
  Routine ScoreCounter(RewardInput input);
  // Tells the room server what this panel decided for every human, for its match record.
  void ReportResults(const MatchEnd& end, const MatchResults& r, const RewardInput& reward, int character);
  Routine Count(ui::Text* label, int from, int to, std::optional<int> cap = std::nullopt);
  Routine Ease(ui::Text* label, int to, int cap);
  void ShowPerkBadge(GameObject* badge, const std::array<Ref<ParticleSystem>, 2>& auras, int level);

  int finalScoreShown_ = 0;
  bool counterDone_ = false;
  Rewards rewards_;
};

}  // namespace zv::game
