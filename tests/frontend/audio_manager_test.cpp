#include <gtest/gtest.h>

#include "content/audio/game_clips.h"
#include "frontend/audio_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/app.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

class AudioManagerTest : public ::testing::Test {
 protected:
  AudioManagerTest() : app(test_support::QuietApp()), scope(app) {
    RegisterSynthClips(app.Service<AudioClips>());
    app.RegisterScene("A", [](Scene&) {});
    app.LoadSceneNow("A");
  }
  App app;
  AppScope scope;
};

TEST_F(AudioManagerTest, PlaysNamedClipsAcrossSceneLoads) {
  AudioManager& audio = AudioManager::Instance();
  audio.Play("Goal");
  EXPECT_TRUE(audio.IsPlaying("Goal"));
  app.LoadSceneNow("A");  // the horn carries on into the next scene
  app.Step(0.1);
  EXPECT_TRUE(audio.IsPlaying("Goal"));
  audio.Stop("Goal");
  EXPECT_FALSE(audio.IsPlaying("Goal"));
  EXPECT_EQ(audio.played(), (std::vector<std::string>{"Goal"}));
}

TEST_F(AudioManagerTest, UnknownNamesAreRecordedOnlyAndAmbienceStops) {
  AudioManager& audio = AudioManager::Instance();
  audio.Play("NoSuchClip");
  EXPECT_FALSE(audio.IsPlaying("NoSuchClip"));
  audio.Play("Crowd");
  ASSERT_TRUE(audio.IsPlaying("Crowd"));
  audio.StopAmbience();
  EXPECT_FALSE(audio.IsPlaying("Crowd"));
  EXPECT_TRUE(audio.ambienceStopped());
}

}  // namespace
}  // namespace zv::game
