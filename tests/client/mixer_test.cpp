/*
 * Checks the audio mixer by feeding it clips whose samples all hold one value, so the output can
 * be worked out by hand. Each test hands the wanted voices to Update, then has Mix fill an
 * interleaved left and right buffer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/client/audio_mixer.h"

namespace zv::client {
namespace {

AudioClipPtr Constant(float value, float seconds, int rate = 1000) {
  AudioClip c;
  c.name = "c";
  c.sampleRate = rate;
  // At 1000 samples a second, 0.01 s gives 10 samples.
  c.samples.assign(static_cast<size_t>(seconds * rate), value);
  return std::make_shared<const AudioClip>(std::move(c));
}

TEST(AudioMixer, SumsVoicesWithGainAndPan) {
  AudioMixer mixer(1000);
  mixer.Update({{1, Constant(0.2f, 1.f), 0.f, 1.f, -1.f, 1.f, false}, {2, Constant(0.1f, 1.f), 0.f, 0.5f, 1.f, 1.f, false}});
  std::vector<float> out(20);
  mixer.Mix(out.data(), 10);
  // hard left: all of voice 1 on the left; hard right: voice 2 on the right (tanh soft clip)
  EXPECT_NEAR(out[0], std::tanh(0.2f * std::sqrt(2.f)), 1e-4f);
  EXPECT_NEAR(out[1], std::tanh(0.05f * std::sqrt(2.f)), 1e-4f);
  EXPECT_EQ(mixer.activeVoices(), 2);
}

TEST(AudioMixer, EndsAtClipEndUnlessLooping) {
  AudioMixer mixer(1000);
  mixer.Update({{1, Constant(0.5f, 0.01f), 0.f, 1.f, 0.f, 1.f, false}, {2, Constant(0.5f, 0.01f), 0.f, 1.f, 0.f, 1.f, true}});
  // 30 frames of two floats, three times the length of the 10-sample clips, so the voice that
  // doesn't loop runs out midway.
  std::vector<float> out(60);
  mixer.Mix(out.data(), 30);
  EXPECT_EQ(mixer.activeVoices(), 1) << "the looping voice goes on";
  EXPECT_GT(out[58], 0.f);
}

TEST(AudioMixer, KeepsItsPlaceUntilTheFrameDriftsOrTheVoiceGoes) {
  AudioMixer mixer(1000);
  auto clip = Constant(0.5f, 2.f);
  mixer.Update({{7, clip, 0.f, 1.f, 0.f, 1.f, false}});
  std::vector<float> out(200);
  mixer.Mix(out.data(), 100);  // 0.1 s played
  mixer.Update({{7, clip, 0.12f, 1.f, 0.f, 1.f, false}});
  mixer.Update({});
  EXPECT_EQ(mixer.activeVoices(), 0) << "a voice missing from the frame stops";
  // out still holds the first mix, so a zero below shows that Mix overwrites the buffer even with
  // no voices.
  mixer.Mix(out.data(), 100);
  EXPECT_FLOAT_EQ(out[10], 0.f);
}

}  // namespace
}  // namespace zv::client
