#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/voice_mixer.h"
#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

// The samples are a constant 0.5, not a wave: these tests look at timing, gain and pan, so only
// the clip's length counts.
AudioClipPtr Tone(const char* name, float seconds) {
  AudioClip c;
  c.name = name;
  c.samples.assign(static_cast<size_t>(seconds * c.sampleRate), 0.5f);
  return std::make_shared<const AudioClip>(std::move(c));
}

class AudioTest : public ::testing::Test {
 protected:
  AudioTest() : app(test_support::QuietApp()), scope(app) {
    src = app.scene().CreateObject("speaker")->AddComponent<AudioSource>();
    src->clip = Tone("beep", 1.f);
    // A frame of zero length: the new source goes through a step without any playback time
    // passing.
    app.Step(0.f);
  }
  App app;
  AppScope scope;
  AudioSource* src;
};

TEST_F(AudioTest, PlaysForTheClipLengthThenStops) {
  src->Play();
  app.Advance(0.9, 0.05);
  EXPECT_TRUE(src->isPlaying());
  // The tolerance is one 0.05 s step plus a little for rounding.
  EXPECT_NEAR(src->time(), 0.9f, 0.06f);
  // 1.1 s in total, past the end of the 1 s clip.
  app.Advance(0.2, 0.05);
  EXPECT_FALSE(src->isPlaying());
}

// A mixer tells voices apart by id: sources that share an object (the named sounds all
// do) must never share one, or the mix keeps one and drops the rest.
TEST_F(AudioTest, SourcesOnOneObjectPlayAsSeparateVoicesInTheMix) {
  auto* music = src->gameObject().AddComponent<AudioSource>();
  music->clip = Tone("music", 1.f);
  auto* crowd = src->gameObject().AddComponent<AudioSource>();
  crowd->clip = Tone("crowd", 1.f);
  music->Play();
  crowd->Play();
  src->Play();
  src->PlayOneShot(Tone("shot", 1.f));
  std::vector<AudioVoice> voices = app.Service<Audio>().CollectVoices();
  ASSERT_EQ(voices.size(), 4u);
  for (size_t i = 0; i < voices.size(); ++i) {
    for (size_t j = 0; j < i; ++j) EXPECT_NE(voices[i].id, voices[j].id) << voices[i].clip->name << " " << voices[j].clip->name;
  }
  VoiceMixer mixer(44100);
  mixer.Update(voices);
  EXPECT_EQ(mixer.activeVoices(), 4);
}

TEST_F(AudioTest, PitchShortensPlaybackAndLoopWraps) {
  src->pitch = 2.f;
  src->Play();
  app.Advance(0.6, 0.05);
  EXPECT_FALSE(src->isPlaying()) << "at double pitch a 1 s clip lasts 0.5 s";
  src->loop = true;
  src->Play();
  // 0.75 s at double pitch covers 1.5 s of clip, which wraps to 0.5 s. A step now moves 0.1 s of
  // clip, hence the wider tolerance below.
  app.Advance(0.75, 0.05);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_NEAR(src->time(), 0.5f, 0.11f);
}

TEST_F(AudioTest, GlobalPauseHoldsEverySourceAndSilencesTheMix) {
  Audio& audio = app.Service<Audio>();
  src->Play();
  app.Advance(0.3, 0.05);
  float before = src->time();
  ASSERT_EQ(audio.CollectVoices().size(), 1u);
  audio.SetPaused(true);
  // Twice the clip's length, so a source that kept running through the pause would have ended.
  app.Advance(2.0, 0.05);
  EXPECT_FLOAT_EQ(src->time(), before) << "a paused app keeps its place";
  EXPECT_TRUE(audio.CollectVoices().empty());
  audio.SetPaused(false);
  app.Advance(0.1, 0.05);
  EXPECT_TRUE(src->isPlaying());
  EXPECT_GT(src->time(), before);
}

TEST_F(AudioTest, StopAndSwitchOffEndPlayback) {
  src->Play();
  src->Stop();
  EXPECT_FALSE(src->isPlaying());
  src->Play();
  src->SetEnabled(false);
  EXPECT_FALSE(src->isPlaying());
  EXPECT_TRUE(app.Service<Audio>().CollectVoices().empty());
}

TEST_F(AudioTest, OneShotsLayerAndEndOnTheirOwn) {
  src->Play();
  src->PlayOneShot(Tone("click", 0.1f), 0.5f);
  auto voices = app.Service<Audio>().CollectVoices();
  // The source's own playback comes first and the one-shot second, each with its own id so that
  // the mixer can tell them apart.
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_NE(voices[0].id, voices[1].id);
  EXPECT_FLOAT_EQ(voices[1].gain, 0.5f);
  // Outlasts the 0.1 s click but not the 1 s beep, so one voice remains.
  app.Advance(0.2, 0.05);
  EXPECT_EQ(app.Service<Audio>().CollectVoices().size(), 1u);
}

TEST_F(AudioTest, RestartGivesANewVoiceId) {
  src->Play();
  // The id is copied before the second Play(), because that call replaces the voice it belongs to.
  uint64_t first = app.Service<Audio>().CollectVoices().at(0).id;
  src->Play();
  EXPECT_NE(app.Service<Audio>().CollectVoices().at(0).id, first) << "the mixer must jump back to the start";
}

TEST_F(AudioTest, SpatialBlendFadesWithDistanceAndPans) {
  Audio& audio = app.Service<Audio>();
  audio.SetListener({0, 0, 0}, kIdentity);
  src->spatialBlend = 1.f;
  src->minDistance = 1.f;
  src->transform().SetPosition({10, 0, 0});
  src->Play();
  AudioVoice v = audio.CollectVoices().at(0);
  // Gain falls as minimum distance over distance: 1 m / 10 m = 0.1.
  EXPECT_NEAR(v.gain, 0.1f, 1e-4f);
  EXPECT_NEAR(v.pan, 1.f, 1e-4f) << "+x is to the listener's right";
  // With no spatial blend the position stops counting, so the same source 10 m away is back at
  // full gain in the centre.
  src->spatialBlend = 0.f;
  v = audio.CollectVoices().at(0);
  EXPECT_NEAR(v.gain, 1.f, 1e-4f);
  EXPECT_NEAR(v.pan, 0.f, 1e-4f);
  audio.SetVolume(0.25f);
  EXPECT_NEAR(audio.CollectVoices().at(0).gain, 0.25f, 1e-4f);
}

TEST_F(AudioTest, PlayOnAwakeStartsOnceFieldsAreSet) {
  // The component is added before its fields are set, so playback must begin in the next step and
  // not inside AddComponent, when there is no clip yet.
  auto* late = app.scene().CreateObject("late")->AddComponent<AudioSource>();
  late->playOnAwake = true;
  late->clip = Tone("x", 1.f);
  app.Step(0.02);
  EXPECT_TRUE(late->isPlaying());
}

TEST_F(AudioTest, FadesRiseAndSinkAndAStoppedPlaybackLeavesAFadingTail) {
  Audio& audio = app.Service<Audio>();
  // Looping keeps the 1 s clip going through the 1.5 s checked here, so the fade alone changes the
  // gain.
  src->loop = true;
  src->Play(1.f);
  EXPECT_FLOAT_EQ(audio.CollectVoices().at(0).gain, 0.f) << "a fade-in starts silent";
  app.Advance(0.5, 0.05);
  EXPECT_NEAR(audio.CollectVoices().at(0).gain, 0.5f, 0.06f);
  app.Advance(1.0, 0.05);
  EXPECT_FLOAT_EQ(audio.CollectVoices().at(0).gain, 1.f);

  const uint64_t id = audio.CollectVoices().at(0).id;
  src->Stop(1.f);
  EXPECT_FALSE(src->isPlaying()) << "stopped as far as the game sees";
  ASSERT_EQ(audio.CollectVoices().size(), 1u);
  EXPECT_EQ(audio.CollectVoices().at(0).id, id) << "the same playback carries on, so the mixer does not jump";
  app.Advance(0.5, 0.05);
  EXPECT_NEAR(audio.CollectVoices().at(0).gain, 0.5f, 0.06f);
  // The tail keeps sinking on its own while the new playback starts beside it, so a restart does
  // not cut the fade short.
  src->Play();
  EXPECT_EQ(audio.CollectVoices().size(), 2u) << "a new start plays over the sinking tail";
  // With the 0.5 s above this makes 1.1 s, past the 1 s fade-out; the voice left is the new loop.
  app.Advance(0.6, 0.05);
  EXPECT_EQ(audio.CollectVoices().size(), 1u) << "the tail is gone once silent";
}

TEST_F(AudioTest, WhileSoundIsOffCuesDoNotStartButLoopsWait) {
  Audio& audio = app.Service<Audio>();
  audio.SetPaused(true);
  src->Play();
  src->PlayOneShot(Tone("click", 0.1f));
  EXPECT_FALSE(src->isPlaying()) << "a cue asked for while muted is dropped";
  EXPECT_TRUE(src->oneShots().empty());
  src->loop = true;
  // The same call as above, now with loop set: a looping source counts as started even though
  // sound is off.
  src->Play();
  audio.SetPaused(false);
  EXPECT_TRUE(src->isPlaying()) << "a loop waits for the sound to come back";
}

TEST_F(AudioTest, EarsFollowTheirObjectAndFaceTheCameraWay) {
  Audio& audio = app.Service<Audio>();
  GameObject* cam = app.scene().CreateObject("camera");
  cam->transform().SetPosition({0, 2, -10});
  auto* ears = cam->AddComponent<AudioListener>();
  GameObject* hero = app.scene().CreateObject("hero");
  hero->transform().SetPosition({0, 0, 0});
  src->transform().SetParent(&hero->transform(), false);
  src->spatialBlend = 1.f;
  src->minDistance = 1.f;
  src->Play();
  // The listener moves only when this is called, so every change to the ears below is followed by
  // another call before the gain is read.
  ASSERT_TRUE(audio.PlaceListenerFromScene());
  // The camera is about 10.2 m from the source, which gives a gain near 0.1.
  EXPECT_LT(audio.CollectVoices().at(0).gain, 0.2f) << "heard from the camera, 10 m back";
  ears->follow.Reset(hero);
  audio.PlaceListenerFromScene();
  EXPECT_FLOAT_EQ(audio.CollectVoices().at(0).gain, 1.f) << "heard from the character itself";
  ears->followWeight = 0.5f;
  audio.PlaceListenerFromScene();
  // Half weight puts the ears midway between the camera at (0, 2, -10) and the hero at the origin.
  EXPECT_NEAR(glm::length(audio.listenerPosition() - Vec3(0, 1, -5)), 0.f, 1e-4f);
  ears->SetEnabled(false);
  EXPECT_FALSE(audio.PlaceListenerFromScene()) << "no ears: the client falls back to the camera";
}

}  // namespace
}  // namespace zv
