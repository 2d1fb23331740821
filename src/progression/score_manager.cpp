#include "progression/score_manager.h"

#include <algorithm>
#include <cstdio>

#include "account/web_services.h"
#include "frontend/audio_manager.h"
#include "platform/core/app.h"
#include "platform/core/reference_check.h"
#include "platform/core/scene.h"
#include "platform/http/http_client.h"
#include "platform/render/particle_system.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/page_view.h"
#include "platform/ui/text.h"
#include "progression/final_score_item.h"
#include "progression/notification.h"
#include "progression/player_data.h"
#include "rooms/room_link.h"
#include "rooms/room_vocabulary.h"

namespace zv::game {

namespace {
const ui::Color kBlueTeam = ui::Color::Bytes(40, 207, 255, 255);
const ui::Color kRedTeam = ui::Color::Bytes(250, 159, 32, 255);
// Missions that count whole matches.
constexpr int kMissionWin = 5;
constexpr int kMissionPlay = 7;
constexpr int kMissionCharacterFive = 9;
constexpr int kMissionNewCharacter = 16;
constexpr int kMissionSquadWin = 18;
constexpr int kSquadSize = 8;
constexpr int kFifthCharacter = 5;
constexpr double kStepPause = 0.01;
constexpr int kResultsPage = 1;
constexpr float kBadgeAlpha = 0.3f;
constexpr const char* kPreviousCharacterKey = "PreviousCharacterIndex";
constexpr const char* kNoRecordedMatchText = "No recorded match to upload";
constexpr const char* kMatchAlreadyUploadedText = "Match already uploaded";
constexpr int kRecordRetries = 3;
constexpr double kRecordRetrySeconds = 2.0;

// Pads to two digits but does not cut: 7 gives "07" and 100 stays "100".
std::string TwoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

void SetText(ui::Text* t, const std::string& s) {
  if (t) t->text = s;
}
// Reads a figure back from its label, which lets the counters use the label as their state. A
// missing label or a text that is not a number counts as 0.
int ShownInt(const ui::Text* t) {
  if (!t) return 0;
  auto v = WebServices::ParseInt(t->text);
  return v ? static_cast<int>(*v) : 0;
}
}  // namespace

ScoreManager* ScoreManager::Instance() { return SceneInstance<ScoreManager>(); }

void ScoreManager::Start() {
  // The friend list is asked for as the scene starts, long before the results fill the
  // rest of the profile.
  profile.userID = PlayerData::Instance().userID;
  StartRoutine(GetAllFriends());
}

// firework, waitingScreen and the two doubling badges are not required here; their uses below test
// the reference first, so the panel runs without them.
void ScoreManager::DeclareReferences(ReferenceCheck& refs) const {
  refs.Require(finalScorePanel, "finalScorePanel");
  refs.Require(redTeamList, "redTeamList");
  refs.Require(blueTeamList, "blueTeamList");
  refs.Require(totalScoreRed, "totalScoreRed");
  refs.Require(totalScoreBlue, "totalScoreBlue");
  refs.Require(orangeTeamWinsText, "orangeTeamWinsText");
  refs.Require(blueTeamWinsText, "blueTeamWinsText");
  refs.Require(finalScoreHorizontalScrollSnap, "finalScoreHorizontalScrollSnap");
  refs.Require(totalScoreText, "totalScoreText");
  refs.Require(totalDiamondsText, "totalDiamondsText");
  refs.Require(xpText, "xpText");
  refs.Require(diamondText, "diamondText");
  for (const auto& row : rewardRows) refs.RequireEach(row, "rewardRows");
}

Routine ScoreManager::GetAllFriends() {
  co_await Wait(1.0);
  const std::string url = WebServices::WithQuery(WebServices::FetchUrl(UrlType::AllFriends),
                                                 {{"UserID", std::int64_t(profile.userID)}});
  HttpResult r = co_await app().Service<HttpClient>().Get(url);
  if (!r.error.empty()) {
    WebServices::LogRequestError(app().log(), "ScoreManager_GetAllFriends", r.error);
  } else if (WebServices::MatchStatus(r.text, {"Please provide UserID", "No Friends Yet"}) < 0) {
    // The list is cleared only once the reply has parsed, so a failed request or one of the two
    // status texts leaves the earlier names in place.
    if (auto rows = WebServices::ReadRows(r.text)) {
      friends.clear();
      for (const JsonRow& row : *rows) {
        // The name is taken by position, as the second value of the row, so this depends on the
        // column order of the reply. Shorter rows are skipped.
        if (row.values.size() > 1) friends.push_back(row.values[1].second);
      }
    }
  }
  co_await Wait(1.0);
}

// Finds the row of this name or creates it, and creates it anew if the stored reference is no
// longer alive. Two players with the same name share one row. The result is null when the template
// yields no FinalScoreItem, so callers must test it.
FinalScoreItem* ScoreManager::RowFor(const std::string& name) {
  auto it = finalScoreItems.find(name);
  if (it != finalScoreItems.end() && it->second) return it->second.get();
  // A new row starts under the red list; Style moves it when its team is blue.
  GameObject* obj = scene().Instantiate(finalScoreTemplate, vec3::zero, kIdentity, redTeamList.get());
  auto* row = obj ? obj->GetComponent<FinalScoreItem>() : nullptr;
  if (!row) return nullptr;
  obj->SetName(name);
  finalScoreItems[name].Reset(row);
  return row;
}

// Any team other than Blue is treated as red.
void ScoreManager::Style(FinalScoreItem& row, Team team) {
  const bool blue = team == Team::Blue;
  const ui::Color c = blue ? kBlueTeam : kRedTeam;
  // The badge is drawn as a tinted plate so the level on it, in the same colour, reads.
  if (auto* bg = row.playerRankBG.get()) bg->color = c.WithAlpha(kBadgeAlpha);
  for (ui::Text* t : {row.playerRankText.get(), row.playerNameText.get(), row.goalsText.get(), row.scoreText.get()}) {
    if (t) t->color = c;
  }
  GameObject* list = (blue ? blueTeamList : redTeamList).get();
  if (list && row.transform().parent() != &list->transform()) row.transform().SetParent(&list->transform(), false);
  // A red row is finished here, since it keeps the sprites of the template; only blue has
  // replacements.
  if (!blue) return;
  if (auto* bg = row.background.get()) bg->sprite = bgBlueSprite;
  if (GameObject* badge = row.mvpIcon.get()) {
    if (auto* img = badge->GetComponent<ui::Image>()) img->sprite = mvpBlueIconSprite;
  }
  if (ui::Button* b = row.addFriendButton.get()) {
    if (auto* img = b->GetComponent<ui::Image>()) img->sprite = addFriendButtonBlueSprite;
  }
}

// Fits the perks to the tiles the row has. With four tiles and two perks, the first two tiles are
// switched on and the others off; perks beyond the last tile are not shown.
void ScoreManager::ShowPerks(FinalScoreItem& row, const std::vector<PerkLevel>& perks) {
  for (size_t j = 0; j < row.perks.size(); ++j) {
    ui::Image* tile = row.perks[j].get();
    if (!tile) continue;
    const bool shown = j < perks.size();
    tile->gameObject().SetActive(shown);
    if (!shown) continue;
    // The clamps here and on the icon match the sizes of perkBgs (4) and perkIcons (24), so a
    // level of 5 is drawn with the background of level 3.
    tile->sprite = perkBgs[static_cast<size_t>(std::clamp(perks[j].level, 0, 3))];
    // The icon is the first child of the tile. A tile without children shows only its level
    // background.
    if (tile->transform().childCount() > 0) {
      if (auto* icon = tile->transform().GetChild(0)->gameObject().GetComponent<ui::Image>()) {
        icon->sprite = perkIcons[static_cast<size_t>(std::clamp(perks[j].index, 0, 23))];
      }
    }
  }
}

MatchResults ScoreManager::ShowFinalScore(ResultsScene sc) {
  ++finalScoreShown_;
  if (auto* panel = finalScorePanel.get()) panel->SetActive(true);
  if (setLeaveEnabled) setLeaveEnabled(false);
  AudioManager& audio = AudioManager::Instance();
  audio.Play("Cheer");
  if (ParticleSystem* fx = firework.get()) fx->Play();

  MatchEnd& end = sc.end;
  const auto& ps = end.participants;
  auto isFriend = [&](const std::string& name) { return std::find(friends.begin(), friends.end(), name) != friends.end(); };
  // Rows of everyone present, humans and bots alike; the decision below needs the
  // winning-goal credit first, so scores are written after it.
  MatchResults r = DecideResults(end);
  for (int i : r.order) {
    const MatchParticipant& p = ps[static_cast<size_t>(i)];
    FinalScoreItem* row = RowFor(p.name);
    if (!row) continue;
    if (auto* img = row->characterImage.get()) {
      img->sprite = charSprites[static_cast<size_t>(std::clamp(sc.skins[static_cast<size_t>(i)], 0, 11))];
    }
    ShowPerks(*row, p.perks);
    SetText(row->playerRankText.get(), std::to_string(sc.ranks[static_cast<size_t>(i)]));
    SetText(row->playerNameText.get(), p.name);
    SetText(row->goalsText.get(), std::to_string(p.goals));
    SetText(row->scoreText.get(), std::to_string(p.totalScore));
    Style(*row, p.team);
    row->isBot = p.bot;
    const bool noFriendButton = isFriend(p.name) || (!p.bot && p.name == end.localName);
    if (ui::Button* b = row->addFriendButton.get()) {
      b->SetInteractable(!noFriendButton);
      b->gameObject().SetActive(!noFriendButton);
    }
  }
  for (auto it = sc.leavers.rbegin(); it != sc.leavers.rend(); ++it) {
    if (finalScoreItems.count(it->name) && finalScoreItems[it->name]) continue;
    FinalScoreItem* row = RowFor(it->name);
    if (!row) continue;
    if (auto* img = row->characterImage.get()) img->sprite = it->portrait;
    SetText(row->playerNameText.get(), it->name);
    if (ui::Text* name = row->playerNameText.get()) name->SetStrikethrough(true);
    SetText(row->goalsText.get(), it->goalsText);
    SetText(row->scoreText.get(), std::to_string(it->score));
    std::vector<PerkLevel> four(it->perks.begin(), it->perks.begin() + std::min<size_t>(it->perks.size(), 4));
    ShowPerks(*row, four);
    Style(*row, it->team == Team::Blue ? Team::Blue : Team::Red);
    if (ui::Button* b = row->addFriendButton.get()) {
      b->SetInteractable(!isFriend(it->name));
      b->gameObject().SetActive(!isFriend(it->name));
    }
  }

  SetText(totalScoreRed.get(), TwoDigits(end.redScore));
  SetText(totalScoreBlue.get(), TwoDigits(end.blueScore));
  if (r.winner != Team::None) {
    if (GameObject* b = blueTeamWinsText.get()) b->SetActive(r.winner == Team::Blue);
    if (GameObject* o = orangeTeamWinsText.get()) o->SetActive(r.winner == Team::Red);
  }
  for (size_t i = 0; i < ps.size(); ++i) {
    if (FinalScoreItem* row = RowFor(ps[i].name)) {
      if (GameObject* badge = row->mvpIcon.get()) badge->SetActive(r.mvp[i]);
    }
  }
  mvp = mvp || r.localMvp;
  audio.Play(r.localWon ? "Win" : "Lose");
  CountMissions(r.localWon, sc);

  for (int i : r.order) {
    if (FinalScoreItem* row = RowFor(ps[static_cast<size_t>(i)].name)) {
      SetText(row->scoreText.get(), std::to_string(r.finalScore[static_cast<size_t>(i)]));
    }
  }
  // Rows of those present move to the top of their list in the participants' order;
  // the leavers' rows stay below.
  for (auto it = r.order.rbegin(); it != r.order.rend(); ++it) {
    if (FinalScoreItem* row = RowFor(ps[static_cast<size_t>(*it)].name)) row->transform().SetAsFirstSibling();
  }

  RewardInput reward;
  if (sc.localParticipant >= 0) reward.local = ps[static_cast<size_t>(sc.localParticipant)];
  reward.mvp = mvp;
  reward.matchComplete = sc.matchComplete;
  reward.matchWin = r.localWon;
  reward.isQuit = end.isQuit;
  reward.doubleXPLevel = PerkLevelOf(profile.selectedPerks, kDoubleXPPerk);
  reward.doubleDiamondsLevel = PerkLevelOf(profile.selectedPerks, kDoubleDiamondsPerk);
  const int character = sc.localParticipant >= 0 ? sc.skins[static_cast<size_t>(sc.localParticipant)] : -1;
  ReportResults(end, r, reward, character);
  StartRoutine(ScoreCounter(reward));
  return r;
}

void ScoreManager::ReportResults(const MatchEnd& end, const MatchResults& r, const RewardInput& reward,
                                 int character) {
  if (!RoomLink::InRoom()) return;
  wire::Array players;
  for (size_t i = 0; i < end.participants.size(); ++i) {
    const MatchParticipant& p = end.participants[i];
    if (p.bot) continue;
    const bool winner = std::find(r.winners.begin(), r.winners.end(), static_cast<int>(i)) != r.winners.end();
    players.push_back(wire::Map{{"name", p.name},
                                {"wins", int32_t(winner ? 1 : 0)},
                                {"goals", int32_t(p.goals)},
                                {"mvp", int32_t(r.mvp[i] ? 1 : 0)},
                                {"firstGoal", int32_t(p.firstGoal)},
                                {"fastestGoal", int32_t(p.fastestGoal)},
                                {"hattrick", int32_t(p.hatTrick)},
                                {"winningGoal", int32_t(p.winningGoal)},
                                {"overtimeGoal", int32_t(p.overTimeGoal)}});
  }
  wire::Map report{{"team", int32_t(end.localTeam)},
                   {"doubleXP", int32_t(reward.doubleXPLevel.value_or(0))},
                   {"character", int32_t(character)},
                   {"quit", end.isQuit},
                   {"complete", reward.matchComplete},
                   {"players", std::move(players)}};
  RoomLink::RaiseEvent(vocab::event::matchReport, {wire::Value(std::move(report))}, false);
}

// The two win missions work as streaks: a win moves them on and any other result resets them. The
// squad one goes by maxPlayers, not by who is still present, so leavers do not change whether it
// counts.
void ScoreManager::CountMissions(bool won, const ResultsScene& sc) {
  PlayerData& pd = PlayerData::Instance();
  if (won) {
    pd.MissionProgress(kMissionWin);
  } else {
    pd.ResetMission(kMissionWin);
  }
  pd.MissionProgress(kMissionPlay);
  if (profile.selectedCharacter == kFifthCharacter) pd.MissionProgress(kMissionCharacterFive);
  PreferencesStore& prefs = app().Service<PreferencesStore>();
  // The comparison is with the last character only, so playing 2, 3 and 2 again counts each
  // change. With nothing stored the previous one is taken as 0, and a first match with character 0
  // does not count.
  if (profile.selectedCharacter != prefs.GetInt(kPreviousCharacterKey, 0)) {
    prefs.SetInt(kPreviousCharacterKey, profile.selectedCharacter);
    pd.MissionProgress(kMissionNewCharacter);
  }
  if (sc.maxPlayers == kSquadSize) {
    if (won) {
      pd.MissionProgress(kMissionSquadWin);
    } else {
      pd.ResetMission(kMissionSquadWin);
    }
  }
}

Routine ScoreManager::Count(ui::Text* label, int from, int to, std::optional<int> cap) {
  auto show = [&](int next) {
    SetText(label, std::to_string(cap ? CappedFigure(ShownInt(label), next, *cap) : next));
  };
  for (double timer = 0.0; timer <= 1.0; timer += app().time().deltaTime()) {
    show(CountedValue(from, to, timer));
    co_await NextFrame();
  }
  show(to);
}

// Moves from the shown figure towards `to`, so the count eases out.
Routine ScoreManager::Ease(ui::Text* label, int to, int cap) {
  for (double timer = 0.0; timer <= 1.0; timer += app().time().deltaTime()) {
    const int shown = ShownInt(label);
    SetText(label, std::to_string(CappedFigure(shown, CountedValue(shown, to, timer), cap)));
    co_await NextFrame();
  }
  SetText(label, std::to_string(CappedFigure(ShownInt(label), to, cap)));
}

void ScoreManager::ShowPerkBadge(GameObject* badge, const std::array<Ref<ParticleSystem>, 2>& auras, int level) {
  const size_t l = static_cast<size_t>(std::clamp(level, 0, 3));
  if (badge) {
    badge->SetActive(true);
    Transform* bg = badge->transform().childCount() > 1 ? badge->transform().GetChild(1) : nullptr;
    if (auto* img = bg ? bg->gameObject().GetComponent<ui::Image>() : nullptr) img->sprite = perkBgs[l];
  }
  for (const auto& aura : auras) {
    if (ParticleSystem* fx = aura.get()) {
      fx->main.startColor = weaponLevelColors[l];
      fx->Play();
    }
  }
}

Routine ScoreManager::ScoreCounter(RewardInput input) {
  rewards_ = CountRewards(input);
  co_await Wait(1.0);
  if (freezeCamera) freezeCamera();
  SetText(xpText.get(), std::to_string(profile.xp));
  SetText(diamondText.get(), std::to_string(profile.diamonds));
  for (auto& row : rewardRows) SetText(row[1].get(), "0");

  for (size_t i = 0; i < rewardRows.size(); ++i) {
    const RewardRow& row = rewards_.rows[i];
    SetText(rewardRows[i][0].get(), row.label);
    if (row.points == 0) {
      SetText(rewardRows[i][1].get(), "0");
    } else {
      co_await Count(rewardRows[i][1].get(), 0, row.points);
    }
    if (row.diamonds) SetText(rewardRows[i][2].get(), std::to_string(*row.diamonds));
    co_await Wait(kStepPause);
  }
  co_await Count(totalScoreText.get(), 0, rewards_.total);
  co_await Wait(kStepPause);
  const int xp0 = ShownInt(xpText.get());
  co_await Ease(xpText.get(), xp0 + rewards_.xpGain, kXpFigureCap);
  co_await Wait(kStepPause);
  SetText(totalDiamondsText.get(), std::to_string(rewards_.diamonds));
  const int d0 = ShownInt(diamondText.get());
  co_await Count(diamondText.get(), d0, d0 + rewards_.diamonds, kDiamondFigureCap);
  co_await Wait(kStepPause);
  if (input.doubleXPLevel) {
    ShowPerkBadge(doubleXP.get(), doubleXPAura, *input.doubleXPLevel);
    co_await Count(totalScoreText.get(), rewards_.total, rewards_.total + rewards_.xpBonus);
    co_await Wait(kStepPause);
    // On by the bonus alone: the match amount is already in the figure.
    const int shown = ShownInt(xpText.get());
    co_await Ease(xpText.get(), shown + rewards_.xpBonus, kXpFigureCap);
    co_await Wait(kStepPause);
  }
  if (input.doubleDiamondsLevel) {
    ShowPerkBadge(doubleDiamond.get(), doubleDiamondAura, *input.doubleDiamondsLevel);
    SetText(totalDiamondsText.get(), std::to_string(rewards_.diamonds + rewards_.diamondsBonus));
    co_await Wait(kStepPause);
    const int shown = ShownInt(diamondText.get());
    co_await Count(diamondText.get(), shown, shown + rewards_.diamondsBonus, kDiamondFigureCap);
    co_await Wait(kStepPause);
  }
  co_await Wait(2.0);
  if (ui::PageView* pager = finalScoreHorizontalScrollSnap.get()) pager->GoToScreen(kResultsPage);

  const MatchParticipant& me = input.local;
  const std::string url = WebServices::WithQuery(
      WebServices::FetchUrl(UrlType::UpdateScore),
      {{"UserID", std::int64_t(profile.userID)}, {"Wins", std::int64_t(input.matchWin ? 1 : 0)},
       {"Goals", std::int64_t(me.goals)}, {"MVP", std::int64_t(input.mvp ? 1 : 0)},
       {"XP", std::int64_t(rewards_.uploadXP)}, {"Diamonds", std::int64_t(rewards_.uploadDiamonds)},
       {"FirstGoal", std::int64_t(me.firstGoal)}, {"FastestGoal", std::int64_t(me.fastestGoal)},
       {"Hattrick", std::int64_t(me.hatTrick)}, {"WinningGoal", std::int64_t(me.winningGoal)},
       {"OvertimeGoal", std::int64_t(me.overTimeGoal)}});
  HttpResult reply = co_await app().Service<HttpClient>().Get(url);
  // The room server's record may still be on its way (the backend then answers for the
  // previous match, or for none): a few more tries before giving up.
  auto recordPending = [&] {
    const std::string_view text = WebServices::Trim(reply.text);
    return reply.error.empty() && (text == kNoRecordedMatchText || text == kMatchAlreadyUploadedText);
  };
  for (int retry = 0; retry < kRecordRetries && recordPending(); ++retry) {
    co_await Wait(kRecordRetrySeconds);
    reply = co_await app().Service<HttpClient>().Get(url);
  }
  if (!reply.error.empty()) {
    WebServices::LogRequestError(app().log(), "ScoreManager_UpdateScore", reply.error);
  } else if (const std::string_view text = WebServices::Trim(reply.text);
             text != "Data Updated Successfully" && text != "Please provide all data") {
    // A refusal of the backend's: the player sees why the match paid nothing.
    app().log().Warn("ScoreManager_UpdateScore: " + std::string(text));
    ShowNotification(app(), std::string(text));
  }
  co_await Wait(1.0);
  counterDone_ = true;
  if (setLeaveEnabled) setLeaveEnabled(true);
}

namespace {
// Long enough to read the outcome of a friend request.
constexpr double kFriendOutcomeSeconds = 2.0;
constexpr const char* kFriendRequestFailedText = "Friend request failed. Try again.";
}  // namespace

// Presses made while a request is running are dropped.
void FinalScoreItem::AddFriend() {
  if (sending_) return;
  StartRoutine(SendRequest());
}

Routine FinalScoreItem::SendRequest() {
  sending_ = true;
  ScoreManager* sm = ScoreManager::Instance();
  GameObject* waiting = sm ? sm->waitingScreen.get() : nullptr;
  ui::Text* said = waiting ? waiting->GetComponentInChildren<ui::Text>(true) : nullptr;
  const std::string waitText = said ? said->text : std::string();
  if (waiting) waiting->SetActive(true);
  const std::string name = playerNameText ? playerNameText->text : std::string();
  std::string outcome;
  if (isBot) {
    outcome = name + " is a bot: bots take no friend requests.";
  } else {
    co_await Wait(1.0);
    const int userID = sm ? sm->profile.userID : 0;
    const std::string url = WebServices::WithQuery(WebServices::FetchUrl(UrlType::SendFriendRequest),
                                                   {{"UserID", std::int64_t(userID)}, {"FriendUsername", name}});
    HttpResult r = co_await app().Service<HttpClient>().Get(url);
    if (!r.error.empty()) {
      WebServices::LogRequestError(app().log(), "FinalScoreItem_AddFriend", r.error);
      outcome = kFriendRequestFailedText;
    } else {
      switch (WebServices::MatchStatus(r.text, {"Friend Request Sent Successfully", "Friend Request Already Sent"})) {
        case 0:
          if (ui::Button* b = addFriendButton.get()) b->SetInteractable(false);
          outcome = "Friend request sent to " + name + ".";
          break;
        case 1: outcome = "You have already asked " + name + "."; break;
        default: outcome = name + " can't take friend requests."; break;
      }
    }
  }
  if (said) said->text = outcome;
  co_await Wait(kFriendOutcomeSeconds);
  if (said) said->text = waitText;
  if (waiting) waiting->SetActive(false);
  sending_ = false;
}

}  // namespace zv::game
