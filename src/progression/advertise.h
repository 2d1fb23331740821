#pragma once
// Interstitial and rewarded videos. Desktop builds have no ads service: an interstitial
// is counted and skipped at once.
#include "platform/core/app.h"

namespace zv::game {

class Advertise : public AppService {
 public:
  explicit Advertise(App&) {}
  static Advertise& Instance() { return App::Current()->Service<Advertise>(); }
  void ShowInterstitial() { ++interstitialsShown_; }
  int interstitialsShown() const { return interstitialsShown_; }

 private:
  int interstitialsShown_ = 0;
};

}  // namespace zv::game
