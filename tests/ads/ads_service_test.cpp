// The ads stand-in as a person meets it: a full-screen video above everything, counting
// down, skippable, and the notifications a watched, skipped or missing video sends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ads/ads_service.h"
#include "platform/core/app.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

// Fixture with one menu scene and an ad service set up for available ads of 3 s. Each callback
// appends to `heard`, so a test can check both which notification came and that no other came with
// it.
class AdsTest : public ::testing::Test {
 protected:
  AdsTest() : app(test_support::QuietApp()), scope(app) {
    app.RegisterScene("Menu", [](Scene&) {});
    app.LoadSceneNow("Menu");
    ads.Initialize();
    ads.Configure({true, 3.0});
    ads.OnRewardedCompleted([this] { heard.push_back("completed"); });
    ads.OnRewardedSkipped([this] { heard.push_back("skipped"); });
    ads.OnInterstitialCompleted([this] { heard.push_back("interstitial"); });
    ads.OnFailed([this](const std::string& why) { heard.push_back("failed: " + why); });
  }
  // Steps are a fixed 0.1 s, so the time played is rounded up to a whole step: Run(1.05) takes 11
  // steps and plays 1.1 s.
  void Run(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) app.Step(0.1);
  }
  // Takes the first canvas of the persistent scene, so these tests rely on the ad's canvas being
  // the first one there; nullptr if there is none.
  GameObject* Overlay() {
    auto canvases = app.persistentScene().FindObjectsOfType<ui::Canvas>(true);
    return canvases.empty() ? nullptr : &canvases.front()->gameObject();
  }
  std::string Countdown() {
    for (ui::Text* t : app.persistentScene().FindObjectsOfType<ui::Text>(true)) {
      if (t->gameObject().name() == "Countdown") return t->text;
    }
    return "<none>";
  }

  App app;
  AppScope scope;
  AdsService& ads = app.Service<AdsService>();
  std::vector<std::string> heard;
};

TEST_F(AdsTest, ARewardedVideoCountsDownAboveEverythingAndPaysOnlyWhenWatched) {
  ASSERT_TRUE(ads.Show(AdKind::Rewarded));
  GameObject* overlay = Overlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->activeInHierarchy());
  EXPECT_EQ(overlay->GetComponent<ui::Canvas>()->sortingOrder, AdsService::kOverlayOrder);
  Run(1.05);
  // 1.1 s of the 3 s have gone, and the 1.9 s left are shown as 2.
  EXPECT_EQ(Countdown(), "Reward in 2");
  // The video survives a scene change under it.
  app.LoadSceneNow("Menu");
  // Brings the total past 3 s, so the video has been watched in full by the time it is closed.
  Run(2.5);
  EXPECT_TRUE(ads.showing()) << "a rewarded video waits to be closed";
  EXPECT_EQ(Countdown(), "Reward earned");
  EXPECT_TRUE(heard.empty());
  ads.Close();
  EXPECT_EQ(heard, (std::vector<std::string>{"completed"}));
  EXPECT_FALSE(overlay->activeInHierarchy());
}

TEST_F(AdsTest, ClosingARewardedVideoEarlyIsASkipAndAnInterstitialEndsByItself) {
  ASSERT_TRUE(ads.Show(AdKind::Rewarded));
  Run(1.0);
  ads.Close();
  EXPECT_EQ(heard, (std::vector<std::string>{"skipped"}));
  ASSERT_TRUE(ads.Show(AdKind::Interstitial));
  // Just over the 3 s length and with no Close(), so the ending can only come from the countdown.
  Run(3.2);
  EXPECT_FALSE(ads.showing());
  EXPECT_EQ(heard, (std::vector<std::string>{"skipped", "interstitial"}));
}

TEST_F(AdsTest, NoAdToBeHadFailsClearlyAndShowsNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* why;
  };
  // Each arrange sets the whole configuration again, because the service is shared and the first
  // case leaves it without ads.
  const Case cases[] = {
      {"no fill", [this] { ads.Configure({false, 3.0}); }, "failed: no ad is available"},
      {"one already showing", [this] { ads.Configure({true, 3.0}); ads.Show(AdKind::Interstitial); }, "failed: an ad is already showing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    heard.clear();
    c.arrange();
    EXPECT_FALSE(ads.Show(AdKind::Rewarded));
    EXPECT_EQ(heard.back(), c.why);
    // Lets the interstitial started by the second case run out, so that no ad is left showing
    // after a case.
    Run(3.5);
    ads.Close();
  }
  // A second app with a service of its own, on which neither Initialize nor Configure has been
  // called.
  App fresh(test_support::QuietApp("fresh"));
  AppScope s(fresh);
  EXPECT_FALSE(fresh.Service<AdsService>().Show(AdKind::Rewarded)) << "not initialised";
}

}  // namespace
}  // namespace zv
