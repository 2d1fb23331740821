#pragma once
// The game's glue to the device's video ads: one object for the whole run, kept across
// scene changes. A watched rewarded video pays 5000 experience or 10 diamonds through the
// currency update; a skipped one pays nothing; interstitials show on leaving.
#include <functional>
#include <string>

#include "common/reward_type.h"
#include "platform/core/component.h"

namespace zv::game {

class Advertise : public Component {
 public:
  static constexpr int kVideoXP = 5000;
  static constexpr int kVideoDiamonds = 10;

  // The one instance, made on first use among the objects that survive scene loads.
  static Advertise& Instance();

  RewardType rewardType = RewardType::XP;
  void SetRewardType(RewardType value) { rewardType = value; }
  void ShowRewardedAd();
  void ShowInterstitialAd();

  void Advertising_RewardedAdCompleted();
  void Advertising_RewardedAdSkipped();
  void Advertising_InterstitialAdCompleted();

  int interstitialsShown() const { return interstitialsShown_; }
  // Shows a toast; the menu points it at its notification, else it goes to the log.
  std::function<void(const std::string&)> notify;
  // Runs when a paid currency update has its reply (the menu refreshes its figures).
  std::function<void()> onBalancesChanged;
  // Shows (true) and hides (false) the menu's waiting screen around a reward's currency update.
  std::function<void(bool)> busy;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Toast(const std::string& text);
  int interstitialsShown_ = 0;
  int subscriptions_[4] = {0, 0, 0, 0};
};

}  // namespace zv::game
