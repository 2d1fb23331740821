#pragma once
// The main screen's ways to earn outside matches: rewarded videos (experience or
// diamonds, through Advertise) and sharing the player's refer code. On a desktop the
// share text goes to the clipboard and into a new mail.
#include <string>

#include "platform/core/component.h"
#include "platform/ui/sprite.h"

namespace zv::game {

// The text that invites a friend with `referCode`; Android's first part has no blank
// after its full stops.
std::string ShareText(bool android, const std::string& referCode, const std::string& storeUrl);
// "mailto:?subject=&body=..." with the text percent-encoded.
std::string ShareMailUrl(const std::string& text);

class MenuRewards : public Component {
 public:
  bool shareImage = false;
  ui::Sprite shareImageTexture;
  std::string shareUrlAndroid;
  std::string shareUrlIos;

  void WatchVideoXP();
  void WatchVideoDiamonds();
  void Share();
  // What the last Share handed on (the clipboard keeps it too).
  const std::string& lastShared() const { return lastShared_; }

 private:
  std::string lastShared_;
};

}  // namespace zv::game
