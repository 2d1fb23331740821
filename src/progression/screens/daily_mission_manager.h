#pragma once
// The daily mission panel: the day check at login (the backend's clock), today's mission
// with its progress, and the claim of its reward through the currency update.
#include <functional>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace zv::ui {
class Button;
class Slider;
class Text;
}  // namespace zv::ui

namespace zv::game {

inline constexpr const char* kMissionNotCompletedText = "Mission Not completed yet.";

class DailyMissionManager : public Component {
 public:
  static DailyMissionManager* Instance();

  Ref<GameObject> dailyMissionPanel;
  Ref<ui::Text> titleText;
  Ref<ui::Text> descriptionText;
  Ref<ui::Text> xpAmountText;
  Ref<ui::Text> diamondAmountText;
  Ref<ui::Text> progressText;
  Ref<ui::Slider> progressSlider;
  Ref<ui::Button> claimRewardsButton;
  Ref<GameObject> missionComplete;
  // Runs after a claim changed the balances (the main screen shows them).
  std::function<void()> onBalancesChanged;

  // Asks the backend's clock, then runs the day check (started by the login).
  void GetTodayMission();
  void OpenDailyMissionPanel();
  void CloseDailyMissionPanel();
  void ClaimRewards();
  // Mission i becomes today's in memory (nothing stored) and is shown.
  void SelectMission(int i);

  bool claiming() const { return IsRunning(claim_); }
  bool checkingDay() const { return IsRunning(clock_); }

 private:
  Routine GetDateTime();
  void ShowMission(int id);
  void SetClaimable(bool on);

  RoutineId clock_;
  RoutineId claim_;
};

}  // namespace zv::game
