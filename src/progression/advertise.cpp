/*
 * Connects the ad service's events to the player's rewards. While enabled, the component holds
 * four subscriptions; a completed rewarded ad shows a toast and starts UpdateMoney, whose reply
 * triggers the balance refresh. `rewardType` is read when the ad completes, not when it is shown,
 * so it must keep its value until then.
 */
#include "progression/advertise.h"

#include "platform/ads/ads_service.h"
#include "platform/core/app.h"
#include "platform/core/scene.h"
#include "progression/currency_update.h"

namespace zv::game {

Advertise& Advertise::Instance() {
  App& app = *App::Current();
  if (auto* found = app.persistentScene().FindObjectOfType<Advertise>(true)) return *found;
  GameObject* obj = app.persistentScene().CreateObject("Advertise");
  return *obj->AddComponent<Advertise>();
}

void Advertise::Awake() {
  // A second one (a scene that brings its own) gives way to the first.
  for (Advertise* other : app().persistentScene().FindObjectsOfType<Advertise>(true)) {
    // A duplicate returns here before it touches the ad service.
    if (other != this) {
      scene().Destroy(&gameObject());
      return;
    }
  }
  AdsService& ads = app().Service<AdsService>();
  if (!ads.initialized()) ads.Initialize();
}

void Advertise::OnEnable() {
  AdsService& ads = app().Service<AdsService>();
  // The callbacks capture `this`, so OnDisable must unsubscribe each stored id; zeroing the ids
  // leaves no old one behind.
  subscriptions_[0] = ads.OnRewardedCompleted([this] { Advertising_RewardedAdCompleted(); });
  subscriptions_[1] = ads.OnRewardedSkipped([this] { Advertising_RewardedAdSkipped(); });
  subscriptions_[2] = ads.OnInterstitialCompleted([this] { Advertising_InterstitialAdCompleted(); });
  subscriptions_[3] = ads.OnFailed([this](const std::string& why) { app().log().Warn("ad failed: " + why); });
}

void Advertise::OnDisable() {
  AdsService& ads = app().Service<AdsService>();
  for (int& id : subscriptions_) {
    ads.Unsubscribe(id);
    id = 0;
  }
}

void Advertise::ShowRewardedAd() { app().Service<AdsService>().Show(AdKind::Rewarded); }

void Advertise::ShowInterstitialAd() {
  ++interstitialsShown_;
  app().Service<AdsService>().Show(AdKind::Interstitial);
}

// Falls back to the log while no `notify` is set.
void Advertise::Toast(const std::string& text) {
  if (notify) {
    notify(text);
  } else {
    app().log().Info(text);
  }
}

void Advertise::Advertising_RewardedAdCompleted() {
  const bool diamonds = rewardType == RewardType::Diamonds;
  Toast(diamonds ? "10 Diamonds is being added to your account." : "5000 XP is being added to your account.");
  // Only one amount is non-zero: diamonds send (0, 10), experience sends (5000, 0). The toast
  // comes before the backend has answered, while the refresh waits for an applied reply.
  StartRoutine(UpdateMoney(diamonds ? 0 : kVideoXP, diamonds ? kVideoDiamonds : 0, true,
                           [this](const CurrencyReply& r) {
                             if (r.applied && onBalancesChanged) onBalancesChanged();
                           },
                           busy));
}

void Advertise::Advertising_RewardedAdSkipped() { Toast("No reward will be granted, video skipped."); }

void Advertise::Advertising_InterstitialAdCompleted() {}

}  // namespace zv::game
