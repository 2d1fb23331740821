/*
 * Starts rewarded videos for experience or diamonds and hands out the refer code invitation. Share
 * builds the text for the platform, remembers it, and passes the same text to the clipboard and to
 * a mail link.
 */
#include "progression/screens/menu_rewards.h"

#include "account/web_services.h"
#include "platform/core/app.h"
#include "platform/device/device.h"
#include "progression/advertise.h"
#include "progression/player_data.h"

namespace zv::game {

std::string ShareText(bool android, const std::string& referCode, const std::string& storeUrl) {
  const char* opening = android ? "Hey, check out Tormivale.A new soccer game for mobile.Register using my refer code  "
                                : "Hey, check out Tormivale. A new soccer game for mobile. Register using my refer code  ";
  return opening + referCode + "  and get a chance to unlock a character for free." + storeUrl;
}

std::string ShareMailUrl(const std::string& text) {
  // Encoding keeps blanks, line breaks and characters such as "&" inside the body; a bare "&"
  // would start a new mail field.
  return "mailto:?subject=&body=" + WebServices::EncodeQueryComponent(text);
}

void MenuRewards::WatchVideoXP() {
  Advertise& ads = Advertise::Instance();
  // Set before the ad starts, so a reward given during or after it is of the right kind.
  ads.SetRewardType(RewardType::XP);
  ads.ShowRewardedAd();
}

void MenuRewards::WatchVideoDiamonds() {
  Advertise& ads = Advertise::Instance();
  ads.SetRewardType(RewardType::Diamonds);
  ads.ShowRewardedAd();
}

void MenuRewards::Share() {
  Device& device = app().Service<Device>();
  const bool android = device.IsAndroid();
  lastShared_ = ShareText(android, app().Service<PlayerData>().referCode, android ? shareUrlAndroid : shareUrlIos);
  // A desktop has no share sheet: the text is ready to paste, and a new mail carries it.
  device.SetClipboardText(lastShared_);
  device.OpenURL(ShareMailUrl(lastShared_));
}

}  // namespace zv::game
