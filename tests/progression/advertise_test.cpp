// Rewarded videos: a watched one pays through the currency update with the menu's
// waiting screen up until its reply; a skipped one pays nothing and shows no wait.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "account/web_config.h"
#include "platform/ads/ads_service.h"
#include "platform/core/app.h"
#include "progression/advertise.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

class AdvertiseTest : public ::testing::Test {
 protected:
  AdvertiseTest() : app(test_support::QuietAppInFreshFolder()), scope(app) {
    app.RegisterScene("Menu", [](Scene&) {});
    app.LoadSceneNow("Menu");
    // Nothing listens there: the currency update gets a quick transport error.
    app.Service<WebConfig>().baseUrl = "http://127.0.0.1:9";
    Advertise::Instance().busy = [this](bool on) { busy.push_back(on); };
  }
  void Play(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) app.Step(0.1);
  }
  bool StepUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      app.Step(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  }
  App app;
  AppScope scope;
  std::vector<bool> busy;
};

TEST_F(AdvertiseTest, AWatchedVideoShowsTheWaitUntilItsCurrencyUpdateAnswers) {
  Advertise& ads = Advertise::Instance();
  AdsService& service = app.Service<AdsService>();
  ads.SetRewardType(RewardType::Diamonds);
  ads.ShowRewardedAd();
  ASSERT_TRUE(service.showing());
  Play(AdsSettings{}.videoSeconds + 0.5);
  EXPECT_TRUE(busy.empty()) << "nothing is paid while the video plays";
  service.Close();
  EXPECT_EQ(busy, std::vector<bool>{true}) << "the wait is up as the request goes out";
  ASSERT_TRUE(StepUntil([&] { return busy.size() == 2; }));
  EXPECT_EQ(busy, (std::vector<bool>{true, false})) << "and down once the reply (here a failure) is in";
}

TEST_F(AdvertiseTest, ASkippedVideoShowsNoWait) {
  Advertise& ads = Advertise::Instance();
  AdsService& service = app.Service<AdsService>();
  ads.ShowRewardedAd();
  Play(1.0);
  service.Close();
  Play(1.0);
  EXPECT_TRUE(busy.empty());
}

}  // namespace
}  // namespace zv::game
