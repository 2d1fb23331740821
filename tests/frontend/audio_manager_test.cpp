#include <gtest/gtest.h>

#include <algorithm>

#include "content/audio/game_clips.h"
#include "frontend/audio_manager.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/store/preferences_store.h"
#include "support/mix_render.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

using test_support::MixRender;

class AudioManagerTest : public ::testing::Test {
 protected:
  AudioManagerTest() : app(test_support::QuietAppInFreshFolder()), scope(app) {
    app.RegisterScene("A", [](Scene&) {});
    app.LoadSceneNow("A");
  }
  App app;
  AppScope scope;
};

TEST_F(AudioManagerTest, PlaysNamedSoundsAcrossSceneLoads) {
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

// Every name another part plays or stops, and every clip another part asks for (the
// goalpost's shield, the characters', the weapons' and the devices' own sources).
TEST_F(AudioManagerTest, EverySoundAndClipTheGameNamesIsThereAndAudible) {
  AudioManager& audio = AudioManager::Instance();
  const char* sounds[] = {"MainMenu", "Morning", "Evening", "Night", "CricketChirping", "Crowd", "MenuOpen",
                          "MenuClose", "PopUpOpen", "PopUpClose", "Goal", "GoalCheerYahoo", "Win", "Lose", "Cheer",
                          "LevelUp", "NextPrevious", "Click", "Beep", "GoBeep", "Whistle"};
  for (const char* name : sounds) {
    auto it = std::find_if(audio.sounds.begin(), audio.sounds.end(), [&](const auto& s) { return s.name == name; });
    ASSERT_NE(it, audio.sounds.end()) << name;
    ASSERT_TRUE(it->clip) << name;
    EXPECT_GT(it->clip->length(), 0.04f) << name;
    ASSERT_TRUE(it->source) << name << " has its source from the start";
    EXPECT_EQ(it->source->clip, it->clip) << name;
  }
  const char* clips[] = {"Block", "FrostExplosion", "Jump", "Land", "Dodge", "Kick", "Dash", "Teleport", "SwapPlayer",
                         "Speed", "PowerCharge", "Blind", "PortalTrigger", "Shockwave", "BallShockwave", "ReverseMagnet",
                         "FreezeLoop", "TimeBeep"};
  for (const char* name : clips) {
    AudioClipPtr c = audio.GetClip(name);
    ASSERT_TRUE(c) << name;
    EXPECT_GT(c->samples.size(), 0u) << name;
  }
  for (const char* loops : {"MainMenu", "Morning", "Evening", "Night", "CricketChirping", "Crowd"}) {
    auto it = std::find_if(audio.sounds.begin(), audio.sounds.end(), [&](const auto& s) { return s.name == loops; });
    EXPECT_TRUE(it->loop) << loops << " repeats until stopped";
  }
}

TEST_F(AudioManagerTest, UnknownNamesAreIgnoredAndTheFirstOfTwoEntriesWins) {
  AudioManager& audio = AudioManager::Instance();
  audio.Play("NoSuchSound");
  audio.Stop("NoSuchSound");
  EXPECT_FALSE(audio.IsPlaying("NoSuchSound"));
  EXPECT_EQ(audio.GetClip("NoSuchClip"), nullptr);
  EXPECT_EQ(audio.GetClip("Goal"), nullptr) << "sounds are not clips";

  // a second "Beep" entry with a source of its own
  AudioManager::Sound second = audio.sounds.front();
  second.name = "Beep";
  auto* other = app.persistentScene().CreateObject("second")->AddComponent<AudioSource>();
  other->clip = second.clip;
  second.source.Reset(other);
  audio.sounds.push_back(second);
  audio.Play("Beep");
  EXPECT_TRUE(audio.IsPlaying("Beep"));
  EXPECT_FALSE(other->isPlaying()) << "only the first entry of a name is played";
}

// Music stopped in the middle of a note sinks away: the output never jumps by more
// than the music's own steepest change, and it is silent once the fade is over.
TEST_F(AudioManagerTest, StoppedMusicFadesWithoutAStep) {
  AudioManager& audio = AudioManager::Instance();
  MixRender render(app);
  audio.Play("MainMenu");
  render.Run(3.0);
  const size_t stop = render.mark();
  const float playing = render.Rms(stop - MixRender::Samples(1.0), stop);
  const float ownStep = render.LargestStep(MixRender::Samples(2.0), stop);
  audio.Stop("MainMenu");
  EXPECT_FALSE(audio.IsPlaying("MainMenu"));
  render.Run(2.5);
  EXPECT_GT(playing, 0.02f) << "the music was heard";
  EXPECT_LE(render.LargestStep(stop - 1, stop + MixRender::Samples(0.5)), ownStep);
  EXPECT_GT(render.Rms(stop, stop + MixRender::Samples(0.2)), 0.3f * playing) << "it sinks, it is not cut";
  EXPECT_LT(render.Rms(stop + MixRender::Samples(1.0), stop + MixRender::Samples(1.3)), 0.6f * playing);
  EXPECT_EQ(render.Peak(stop + MixRender::Samples(2.0), render.mark()), 0.f) << "and then it is gone";
  EXPECT_EQ(render.mixer().activeVoices(), 0);
}

// Sound off silences everything the app plays (the named sounds, a scene's own
// positioned loop, a one-shot), without a click; what is asked for meanwhile is not
// heard later; sound on brings the held music and loops back.
TEST_F(AudioManagerTest, SoundOffMutesEverySourceAndOnResumes) {
  AudioManager& audio = AudioManager::Instance();
  auto* crowd = app.scene().CreateObject("stand")->AddComponent<AudioSource>();
  crowd->clip = app.Service<zv::AudioClips>().Find("Crowd");
  crowd->loop = true;
  crowd->spatialBlend = 1.f;
  crowd->Play();
  audio.Play("Morning");
  MixRender render(app);
  render.Run(2.0);
  crowd->PlayOneShot(app.Service<zv::AudioClips>().Find("Kick"));
  render.Run(0.05);
  const size_t off = render.mark();
  const float before = render.Rms(off - MixRender::Samples(0.5), off);
  ASSERT_GT(before, 0.02f);
  const float ownStep = render.LargestStep(off - MixRender::Samples(1.0), off);

  audio.ApplySound(false);
  EXPECT_FALSE(audio.isSoundOn());
  audio.Play("Goal");
  crowd->PlayOneShot(app.Service<zv::AudioClips>().Find("Kick"));
  render.Run(2.0);
  EXPECT_LE(render.LargestStep(off - 1, off + MixRender::Samples(0.1)), ownStep) << "muting does not click";
  EXPECT_EQ(render.Peak(off + MixRender::Samples(0.1), render.mark()), 0.f) << "every source is silent";
  EXPECT_EQ(render.mixer().activeVoices(), 0);

  audio.ApplySound(true);
  const size_t on = render.mark();
  render.Run(1.0);
  EXPECT_GT(render.Rms(on + MixRender::Samples(0.5), render.mark()), 0.3f * before) << "music and crowd come back";
  EXPECT_TRUE(audio.IsPlaying("Morning"));
  EXPECT_TRUE(crowd->isPlaying());
  EXPECT_FALSE(audio.IsPlaying("Goal")) << "a goal horn asked for while muted does not go off later";
}

// The stored "Sound" setting holds from the moment the manager exists: 0 off, 1 on,
// any other value leaves the sound as it is.
TEST(AudioManagerSetting, StoredSoundSettingAppliesAtCreation) {
  struct Case {
    int stored;
    bool pausedBefore, pausedAfter;
  } cases[] = {{0, false, true}, {1, true, false}, {7, false, false}, {7, true, true}};
  for (const Case& c : cases) {
    App app(test_support::QuietAppInFreshFolder());
    AppScope scope(app);
    app.Service<PreferencesStore>().SetInt(kSoundPreference, c.stored);
    app.Service<Audio>().SetPaused(c.pausedBefore);
    AudioManager::Instance();
    EXPECT_EQ(app.Service<Audio>().paused(), c.pausedAfter) << "stored " << c.stored;
  }
}

}  // namespace
}  // namespace zv::game
