#include "progression/screens/daily_mission_manager.h"

#include "account/web_services.h"
#include "platform/core/app.h"
#include "platform/core/random.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progression/currency_update.h"
#include "progression/daily_mission.h"
#include "progression/notification.h"
#include "progression/player_data.h"
#include "rooms/menu_screens.h"

namespace zv::game {

namespace {

void SetText(Ref<ui::Text>& label, const std::string& text) {
  if (ui::Text* t = label.get()) t->text = text;
}

void SetActive(Ref<GameObject>& obj, bool on) {
  if (GameObject* o = obj.get()) o->SetActive(on);
}

// Gives null for a negative id or one past the end, so ids from preferences or the profile need no
// check by the caller. With five missions, 0 to 4 are found and 5 is not. The pointer goes into
// the profile's own list, so writes through it change the profile.
MissionData* MissionAt(PlayerData& profile, int id) {
  auto& missions = profile.mission.missions;
  return id >= 0 && id < static_cast<int>(missions.size()) ? &missions[static_cast<size_t>(id)] : nullptr;
}

}  // namespace

DailyMissionManager* DailyMissionManager::Instance() { return SceneInstance<DailyMissionManager>(); }

void DailyMissionManager::GetTodayMission() {
  // A check that is still waiting is dropped first, so two replies cannot both run the day check.
  StopRoutine(clock_);
  clock_ = StartRoutine(GetDateTime());
}

Routine DailyMissionManager::GetDateTime() {
  const std::string url = WebServices::CurrentTimeUrl();
  HttpResult r = co_await WebServices::Get(url);
  std::optional<std::string> date = r.ok() ? ReadServerDate(r.text) : std::nullopt;
  if (!date) {
    // An unreadable date is treated like a network error: nothing changes.
    WebServices::LogRequestError(app().log(), "GetDateTime_TimeManager",
                                 r.ok() ? "the clock's reply is not a date and time" : r.error);
    co_return;
  }
  auto& prefs = app().Service<PreferencesStore>();
  PlayerData& profile = app().Service<PlayerData>();
  // The claim flag is read only after this call, so the button reflects whatever the check wrote
  // to the preferences.
  CheckDailyMission(profile, prefs, *date, app().Service<Random>());
  prefs.Save();
  SetClaimable(prefs.GetInt("RewardsClaimed", 0) == 0);
  // An open panel still shows what it read before the check, so opening it again redraws it in
  // place.
  if (GameObject* panel = dailyMissionPanel.get(); panel && panel->activeSelf()) OpenDailyMissionPanel();
}

void DailyMissionManager::OpenDailyMissionPanel() {
  SetActive(dailyMissionPanel, true);
  PlayerData& profile = app().Service<PlayerData>();
  ShowMission(app().Service<PreferencesStore>().GetInt("DailyMissionID", 0));
  const MissionData* today = MissionAt(profile, profile.activeMissionID);
  SetActive(missionComplete, today && today->isComplete);
  // A reached goal stays claimable until its reward is taken, so the button follows the flag.
  if (!claiming()) SetClaimable(app().Service<PreferencesStore>().GetInt("RewardsClaimed", 0) == 0);
}

void DailyMissionManager::CloseDailyMissionPanel() { SetActive(dailyMissionPanel, false); }

void DailyMissionManager::ShowMission(int id) {
  const MissionData* m = MissionAt(app().Service<PlayerData>(), id);
  // An unknown id leaves the texts and bar of the mission shown before.
  if (!m) return;
  SetText(titleText, m->title);
  SetText(descriptionText, m->description);
  SetText(xpAmountText, std::to_string(m->xpAmount));
  SetText(diamondAmountText, std::to_string(m->diamondAmount));
  if (ui::Slider* s = progressSlider.get()) {
    s->SetMinValue(0.f);
    s->SetMaxValue(static_cast<float>(m->missionGoal.requiredAmount));
    s->SetValue(static_cast<float>(m->missionGoal.currentAmount));
    // The label is read back from the slider, so text and bar agree: a slider at 1 with a maximum
    // of 3 gives "1 / 3".
    SetText(progressText, std::to_string(static_cast<int>(s->value())) + " / " +
                              std::to_string(static_cast<int>(s->maxValue())));
  }
}

void DailyMissionManager::SetClaimable(bool on) {
  if (ui::Button* b = claimRewardsButton.get()) b->SetInteractable(on);
}

void DailyMissionManager::ClaimRewards() {
  if (claiming()) return;  // one request at a time, or a double tap pays twice
  PlayerData& profile = app().Service<PlayerData>();
  MissionData* today = MissionAt(profile, profile.activeMissionID);
  if (!today) return;
  auto& prefs = app().Service<PreferencesStore>();
  switch (DecideClaim(*today, prefs.GetInt("RewardsClaimed", 0) != 0)) {
    case ClaimStep::AlreadyClaimed:
      SetActive(missionComplete, true);
      SetClaimable(false);
      return;
    case ClaimStep::NotReached: ShowNotification(app(), kMissionNotCompletedText); return;
    case ClaimStep::Claim: break;
  }
  // Marked (and saved) before the request, so a crash in between cannot pay twice; a
  // refused or failed request gives the claim back instead of losing the reward.
  prefs.SetInt("RewardsClaimed", 1);
  prefs.Save();
  SetClaimable(false);
  auto busy = [this](bool on) {
    if (MenuScreens* screens = MenuScreens::Instance()) screens->Wait(on, on ? "Please Wait..." : "");
  };
  claim_ = StartRoutine(UpdateMoney(
      today->xpAmount, today->diamondAmount, true,
      [this](const CurrencyReply& reply) {
        auto& p = app().Service<PreferencesStore>();
        if (reply.refusal == kMissionClaimedTodayText) {
          // Paid already today (another device, a reinstall): the claim stays taken.
          SetActive(missionComplete, true);
          return;
        }
        if (!reply.applied) {
          p.SetInt("RewardsClaimed", 0);
          p.Save();
          SetClaimable(true);
          return;
        }
        SetActive(missionComplete, true);
        if (onBalancesChanged) onBalancesChanged();
      },
      busy));
}

void DailyMissionManager::SelectMission(int i) {
  PlayerData& profile = app().Service<PlayerData>();
  MissionData* m = MissionAt(profile, i);
  // The index is checked before the loop below, so a bad one leaves the current mission active
  // instead of clearing them all.
  if (!m) return;
  for (MissionData& other : profile.mission.missions) other.isActive = false;
  profile.activeMissionID = i;
  m->isActive = true;
  m->isComplete = false;
  ShowMission(i);
}

}  // namespace zv::game
