// The device settings: defaults, the selector cycles, storage across a restart, and what
// the device and the sound really take from them.
#include <gtest/gtest.h>

#include "frontend/level_manager.h"
#include "frontend/scenes/menu_settings.h"
#include "platform/audio/audio.h"
#include "platform/core/app.h"
#include "platform/device/device.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/text.h"
#include "support/quiet_app.h"
#include "web/server_process.h"

namespace zv::game {
namespace {

// Builds an app over a given data folder with one scene, holding the settings panel and its three
// labels, so a second instance over the same folder stands for a restart. Tests call the panel's
// change methods, then compare the labels with what the device and audio services report. The
// level manager test at the end builds its own app with two scenes and follows a load from one to
// the other.
struct Settings {
  // The data folder has to be in the options before the app is constructed, hence the lambda in
  // the initialiser. The scene is loaded in the constructor body, after the members are
  // initialised; loaded any earlier, the pointer stored in panel would be overwritten by its
  // nullptr initialiser.
  explicit Settings(const std::string& dir) : app([&] {
    AppOptions o = test_support::QuietApp();
    o.dataDir = dir;
    return o;
  }()), scope(app) {
    app.RegisterScene("Menu", [this](Scene& s) {
      panel = s.CreateObject("Settings")->AddComponent<MenuSettings>();
      for (auto* label : {&panel->soundStatusText, &panel->qualityStatusText, &panel->fpsStatusText}) {
        label->Reset(s.CreateObject("Label")->AddComponent<ui::Text>());
      }
    });
    app.LoadSceneNow("Menu");
    app.Step(1.0 / 60.0);
  }
  // Joins sound, quality and frame rate in that order, such as "On/Low/High".
  std::string Shown() const {
    return panel->soundStatusText->text + "/" + panel->qualityStatusText->text + "/" + panel->fpsStatusText->text;
  }
  App app;
  AppScope scope;
  MenuSettings* panel = nullptr;
};

TEST(Settings, DefaultsAndCycles) {
  test::TempDir tmp;
  Settings s(tmp.path());
  EXPECT_EQ(s.Shown(), "On/Low/High");
  Device& d = s.app.Service<Device>();
  EXPECT_EQ(d.targetFrameRate(), 60);
  EXPECT_EQ(d.qualityLevel(), 0);
  EXPECT_EQ(d.sleepTimeout(), Device::kNeverSleep);
  // Quality starts at Low, level 0, so one step back wraps round to High and one step forward
  // wraps to Low again.
  s.panel->ChangeQualityStatus(false);
  EXPECT_EQ(s.panel->qualityStatusText->text, "High") << "previous from Low";
  s.panel->ChangeQualityStatus(true);
  EXPECT_EQ(s.panel->qualityStatusText->text, "Low");
  // The rates cycle through 30, 45 and 60. From the default 60 the first step forward wraps to 30,
  // and the fourth wraps there again.
  const int nextFps[] = {30, 45, 60, 30};
  for (int f : nextFps) {
    s.panel->ChangeFPS(true);
    EXPECT_EQ(d.targetFrameRate(), f);
  }
  // Starts from the 30 left by the loop above, so the first step back wraps to 60.
  const int prevFps[] = {60, 45, 30};
  for (int f : prevFps) {
    s.panel->ChangeFPS(false);
    EXPECT_EQ(d.targetFrameRate(), f);
  }
  s.panel->ChangeSoundStatus();
  EXPECT_TRUE(s.app.Service<Audio>().paused());
  EXPECT_EQ(s.panel->soundStatusText->text, "Off");
}

TEST(Settings, SurviveARestartAndAreAppliedAtStart) {
  test::TempDir tmp;
  {
    // The inner block destroys the first app before the second opens the same folder. One change
    // each takes sound from On to Off, quality from Low to Medium, and frame rate from High to
    // Medium, which is 60 to 45.
    Settings s(tmp.path());
    s.panel->ChangeSoundStatus();
    s.panel->ChangeQualityStatus(true);
    s.panel->ChangeFPS(false);
  }
  Settings again(tmp.path());
  EXPECT_EQ(again.Shown(), "Off/Medium/Medium");
  EXPECT_TRUE(again.app.Service<Audio>().paused()) << "sound off mutes from the start";
  EXPECT_EQ(again.app.Service<Device>().qualityLevel(), 1);
  EXPECT_EQ(again.app.Service<Device>().targetFrameRate(), 45);
  // Something else moves the frame-rate target: within a second it is set back.
  again.app.Service<Device>().SetTargetFrameRate(60);
  again.app.Advance(1.1);
  EXPECT_EQ(again.app.Service<Device>().targetFrameRate(), 45);
}

TEST(Settings, AStoredSoundOtherThanZeroOrOneChangesNothing) {
  test::TempDir tmp;
  {
    // Writes the odd value through a bare app with no settings panel, and saves it before that app
    // is destroyed.
    AppOptions o = test_support::QuietApp();
    o.dataDir = tmp.path();
    App app(o);
    app.Service<PreferencesStore>().SetInt("Sound", 7);
    app.Service<PreferencesStore>().Save();
  }
  Settings s(tmp.path());
  // The label keeps its initial empty text, because 7 selects neither On nor Off.
  EXPECT_EQ(s.panel->soundStatusText->text, "");
  EXPECT_FALSE(s.app.Service<Audio>().paused());
}

TEST(LevelManager, EveryLoadShowsOneOfTheTipsThenLoads) {
  test::TempDir tmp;
  AppOptions o = test_support::QuietApp();
  o.dataDir = tmp.path();
  App app(o);
  AppScope scope(app);
  LevelManager* lm = nullptr;
  app.RegisterScene("A", [&](Scene& s) {
    lm = s.CreateObject("LevelManager")->AddComponent<LevelManager>();
    lm->loadingScreen.Reset(s.CreateObject("LoadingScreen"));
    lm->tipText.Reset(s.CreateObject("Tip")->AddComponent<ui::Text>());
  });
  app.RegisterScene("B", [](Scene&) {});
  // Repeated because the tip may differ between loads. Loading A again builds a new manager and
  // points lm at it.
  for (int round = 0; round < 5; ++round) {
    app.LoadSceneNow("A");
    app.Step(1.0 / 60.0);
    EXPECT_FALSE(lm->loadingScreen->activeSelf()) << "hidden when the scene starts";
    lm->LoadLevel("B", false);
    EXPECT_TRUE(lm->loadingScreen->activeSelf());
    const std::string tip = lm->tipText->text;
    EXPECT_NE(std::find(kLoadingTips.begin(), kLoadingTips.end(), tip), kLoadingTips.end()) << tip;
    app.Step(1.0 / 60.0);
    EXPECT_EQ(app.scene().name(), "A") << "the tip stays up a moment";
    // The extra tenth of a second carries the clock past the minimum display time.
    app.Advance(kMinLoadingScreenSeconds + 0.1);
    EXPECT_EQ(app.scene().name(), "B");
  }
}

}  // namespace
}  // namespace zv::game
