#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "content/audio/game_clips.h"
#include "platform/audio/audio_clip.h"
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
  for (const auto* c : {&horn, &whistle, &kick, &click, &cheer, &wind}) {
    float peak = 0.f;
    for (float s : c->samples) peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, 0.9f, 1e-3f) << c->name << " is normalised";
  }
  EXPECT_TRUE(SynthesizeClip("NoSuchSound").samples.empty());
}

}  // namespace
}  // namespace zv
