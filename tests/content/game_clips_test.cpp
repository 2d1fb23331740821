#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/audio/game_clips.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/clip_synth.h"
#include "platform/audio/voice_mixer.h"
#include "platform/core/app.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

TEST(AudioClips, RegistryByName) {
  App app(test_support::QuietApp());
  AudioClips& clips = app.Service<AudioClips>();
  EXPECT_EQ(clips.Find("Goal"), nullptr);
  RegisterSynthClips(clips);
  for (const std::string& name : SynthClipNames()) {
    auto c = clips.Find(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_GT(c->length(), 0.04f) << name;
  }
}

// Crossings of zero per second: a rough pitch that tells a low horn from a whistle.
float ZeroCrossingRate(const AudioClip& c) {
  int n = 0;
  for (size_t i = 1; i < c.samples.size(); ++i) n += (c.samples[i - 1] < 0.f) != (c.samples[i] < 0.f);
  return n / c.length();
}

float Rms(const AudioClip& c, float from, float to) {
  size_t a = static_cast<size_t>(from * c.sampleRate), b = std::min(c.samples.size(), static_cast<size_t>(to * c.sampleRate));
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += c.samples[i] * c.samples[i];
  return b > a ? static_cast<float>(std::sqrt(sum / (b - a))) : 0.f;
}

TEST(ClipSynth, ClipsHaveTheCharacterOfWhatTheyAre) {
  AudioClip horn = SynthesizeClip("Goal"), whistle = SynthesizeClip("Whistle"), kick = SynthesizeClip("Kick"),
            click = SynthesizeClip("Click"), cheer = SynthesizeClip("Cheer"), wind = SynthesizeClip("Wind");
  EXPECT_GT(horn.length(), 1.5f) << "a goal horn is held";
  EXPECT_LT(click.length(), 0.1f) << "a click is short";
  EXPECT_GT(ZeroCrossingRate(whistle), 4000.f) << "a whistle is high";
  EXPECT_LT(ZeroCrossingRate(wind), 1500.f) << "wind is a low rumble";
  EXPECT_GT(Rms(kick, 0.f, 0.05f), 4.f * Rms(kick, 0.18f, 0.25f)) << "a kick is a thump that dies away";
  EXPECT_GT(Rms(cheer, 1.f, 2.f), 2.f * Rms(cheer, 2.9f, 3.f)) << "a cheer swells then fades";
  EXPECT_TRUE(SynthesizeClip("NoSuchSound").samples.empty());
}

// Loudness, not peak, sets every clip's level: each is within a dB of its class, so the
// balance between a click, a jump, the crowd and the music is the classes'.
TEST(ClipSynth, EveryClipIsAtItsClassLoudness) {
  float quietest = 0.f, loudest = -100.f;
  for (const SynthClipInfo& info : SynthClipTable()) {
    AudioClip c = SynthesizeClip(info.name);
    const float db = synth::LoudnessDb(c);
    EXPECT_NEAR(db, ClassLoudnessDb(info.clipClass), 1.f) << info.name;
    float peak = 0.f;
    for (float v : c.samples) peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, synth::kPeakCeiling + 1e-5f) << info.name;
    quietest = std::min(quietest, db - ClassLoudnessDb(info.clipClass));
    loudest = std::max(loudest, db - ClassLoudnessDb(info.clipClass));
  }
  RecordProperty("class_spread_db", std::to_string(loudest - quietest));
  EXPECT_GT(ClassLoudnessDb(ClipClass::Cue), ClassLoudnessDb(ClipClass::Music)) << "a goal is louder than the music";
  EXPECT_GT(ClassLoudnessDb(ClipClass::Music), ClassLoudnessDb(ClipClass::Ambience));
}

// A step at the join is a click each time round. Every loop's last sample meets its first
// no further apart than the clip's own neighbouring samples (their 99.9th percentile:
// stricter than the clip's single largest step), also when played through the mixer.
TEST(ClipSynth, EveryLoopJoinsWithoutAClick) {
  int loops = 0;
  for (const SynthClipInfo& info : SynthClipTable()) {
    if (!info.loops) continue;
    ++loops;
    AudioClip c = SynthesizeClip(info.name);
    std::vector<float> steps;
    for (size_t i = 1; i < c.samples.size(); ++i) steps.push_back(std::abs(c.samples[i] - c.samples[i - 1]));
    std::sort(steps.begin(), steps.end());
    const float own = steps[static_cast<size_t>(0.999 * static_cast<double>(steps.size()))];
    const float join = std::abs(c.samples.front() - c.samples.back());
    EXPECT_LE(join, own) << info.name << ": join " << join << ", own " << own;
    RecordProperty(info.name + "_join_over_own", std::to_string(join / own));

    // through the mixer at the device rate, across the loop point
    auto clip = std::make_shared<const AudioClip>(c);
    VoiceMixer mixer(AudioClip::kSampleRate);
    const float start = c.length() - 0.05f;
    mixer.Update({{1, clip, start, 0.5f, 0.f, 1.f, true}});
    std::vector<float> out(2 * 8820);
    mixer.Mix(out.data(), 8820);  // 0.2 s: 50 ms before the join, 150 ms after
    float worst = 0.f;
    for (size_t i = 2 * 1000; i + 2 < out.size(); i += 2) worst = std::max(worst, std::abs(out[i + 2] - out[i]));
    EXPECT_LE(worst, 0.5f * steps.back() + 1e-4f) << info.name << " through the mixer";
  }
  EXPECT_GE(loops, 9) << "music, ambience and the held hums";
}

}  // namespace
}  // namespace zv
