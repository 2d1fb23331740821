#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/voice_mixer.h"

namespace zv {
namespace {

AudioClipPtr Constant(float value, float seconds, int rate = 1000) {
  AudioClip c;
  c.name = "c";
  c.sampleRate = rate;
  c.samples.assign(static_cast<size_t>(seconds * rate), value);
  return std::make_shared<const AudioClip>(std::move(c));
}

AudioClipPtr SineClip(float freq, float seconds, int rate) {
  AudioClip c;
  c.name = "sine";
  c.sampleRate = rate;
  for (int i = 0; i < static_cast<int>(seconds * rate); ++i) c.samples.push_back(0.5f * std::sin(6.2831853f * freq * i / rate));
  return std::make_shared<const AudioClip>(std::move(c));
}

// Largest change between two neighbouring output samples of the left channel.
float LargestStep(const std::vector<float>& stereo) {
  float prev = 0.f, worst = 0.f;
  for (size_t i = 0; i < stereo.size(); i += 2) {
    worst = std::max(worst, std::abs(stereo[i] - prev));
    prev = stereo[i];
  }
  return worst;
}

TEST(VoiceMixer, SumsVoicesWithGainAndPan) {
  VoiceMixer mixer(1000);
  mixer.Update({{1, Constant(0.2f, 1.f), 0.f, 1.f, -1.f, 1.f, false}, {2, Constant(0.1f, 1.f), 0.f, 0.5f, 1.f, 1.f, false}});
  std::vector<float> out(200);
  mixer.Mix(out.data(), 100);
  // once the gains have glided in: hard left all of voice 1, hard right voice 2 (tanh soft clip)
  EXPECT_NEAR(out[198], std::tanh(0.2f * std::sqrt(2.f)), 1e-4f);
  EXPECT_NEAR(out[199], std::tanh(0.05f * std::sqrt(2.f)), 1e-4f);
  EXPECT_EQ(mixer.activeVoices(), 2);
}

TEST(VoiceMixer, EndsAtClipEndUnlessLooping) {
  VoiceMixer mixer(1000);
  mixer.Update({{1, Constant(0.5f, 0.01f), 0.f, 1.f, 0.f, 1.f, false}, {2, Constant(0.5f, 0.01f), 0.f, 1.f, 0.f, 1.f, true}});
  std::vector<float> out(60);
  mixer.Mix(out.data(), 30);
  EXPECT_EQ(mixer.activeVoices(), 1) << "the looping voice goes on";
  EXPECT_GT(out[58], 0.f);
}

TEST(VoiceMixer, KeepsItsPlaceUntilTheFrameDriftsOrTheVoiceGoes) {
  VoiceMixer mixer(1000);
  auto clip = Constant(0.5f, 2.f);
  mixer.Update({{7, clip, 0.f, 1.f, 0.f, 1.f, false}});
  std::vector<float> out(200);
  mixer.Mix(out.data(), 100);  // 0.1 s played
  mixer.Update({{7, clip, 0.12f, 1.f, 0.f, 1.f, false}});
  mixer.Update({});
  EXPECT_EQ(mixer.activeVoices(), 1) << "a voice missing from the frame fades out first";
  mixer.Mix(out.data(), 100);
  EXPECT_EQ(mixer.activeVoices(), 0) << "and is gone once silent";
  EXPECT_NEAR(out[198], 0.f, 1e-4f);
}

// A full-level tone started, stopped and moved must never jump in the output: each
// neighbouring pair of samples differs by no more than the tone's own steepest change.
TEST(VoiceMixer, StartsStopsAndLevelChangesGlideWithoutAStep) {
  constexpr int kRate = 48000;
  auto tone = SineClip(110.f, 2.f, kRate);
  float ownStep = 0.f;
  for (size_t i = 1; i < tone->samples.size(); ++i) ownStep = std::max(ownStep, std::abs(tone->samples[i] - tone->samples[i - 1]));
  struct Case {
    const char* what;
    std::vector<AudioVoice> before, after;
    float startTime;
  } cases[] = {
      {"start at the loud part of the wave", {}, {{1, tone, 0.25f / 110.f, 1.f, 0.f, 1.f, true}}, 0.f},
      {"stop at the loud part of the wave", {{1, tone, 0.25f / 110.f, 1.f, 0.f, 1.f, true}}, {}, 0.f},
      {"gain 1 to 0.1", {{1, tone, 0.25f / 110.f, 1.f, 0.f, 1.f, true}}, {{1, tone, 0.25f / 110.f, 0.1f, 0.f, 1.f, true}}, 0.f},
      {"pan left to right", {{1, tone, 0.25f / 110.f, 1.f, -1.f, 1.f, true}}, {{1, tone, 0.25f / 110.f, 1.f, 1.f, 1.f, true}}, 0.f},
      {"jump to another place", {{1, tone, 0.f, 1.f, 0.f, 1.f, true}}, {{2, tone, 0.25f / 110.f + 0.5f, 1.f, 0.f, 1.f, true}}, 0.f},
  };
  for (const Case& c : cases) {
    VoiceMixer mixer(kRate);
    std::vector<float> out(2 * 4800), all;
    mixer.Update(c.before);
    mixer.Mix(out.data(), 4800);
    all = out;
    mixer.Update(c.after);
    mixer.Mix(out.data(), 4800);
    all.insert(all.end(), out.begin(), out.end());
    // a hard-left voice is 1.41 times louder on the left; a click would be a step near 0.5
    EXPECT_LE(LargestStep(all), 2.f * ownStep) << c.what;
  }
}

TEST(VoiceMixer, LoopsWrapAtTheClipEnd) {
  VoiceMixer mixer(1000);
  AudioClip ramp;
  ramp.sampleRate = 1000;
  for (int i = 0; i < 10; ++i) ramp.samples.push_back(0.01f * i);
  auto clip = std::make_shared<const AudioClip>(ramp);
  mixer.Update({{1, clip, 0.f, 1.f, 0.f, 1.f, true}});
  std::vector<float> out(2 * 200);
  mixer.Mix(out.data(), 200);
  // after the glide: sample 195 of the output is sample 5 of the clip
  EXPECT_NEAR(out[2 * 195], std::tanh(0.05f), 2e-3f);
}

}  // namespace
}  // namespace zv
