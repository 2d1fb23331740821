#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/clip_synth.h"

namespace zv::synth {
namespace {

TEST(ClipSynth, MakeSamplesTheLengthAndNormalisesThePeak) {
  AudioClip quiet = Make("quiet", 0.5f, [](float t) { return 0.01f * Sine(440.f * t); });
  EXPECT_EQ(quiet.name, "quiet");
  EXPECT_EQ(quiet.samples.size(), static_cast<size_t>(0.5f * kRate));
  float peak = 0.f;
  for (float s : quiet.samples) peak = std::max(peak, std::abs(s));
  EXPECT_NEAR(peak, 0.9f, 1e-3f) << "a quiet voice is brought up to the common level";
  AudioClip silent = Make("silent", 0.1f, [](float) { return 0.f; });
  EXPECT_TRUE(std::all_of(silent.samples.begin(), silent.samples.end(), [](float s) { return s == 0.f; }))
      << "silence is not blown up into noise";
}

TEST(ClipSynth, EnvelopeRisesHoldsAndEndsAtZero) {
  struct Case {
    float t, want;
  } cases[] = {{-0.1f, 0.f}, {0.f, 0.f}, {0.05f, 0.5f}, {0.1f, 1.f}, {0.5f, 0.5f}, {1.f, 0.f}, {1.1f, 0.f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(Adsr(c.t, 1.f, 0.1f, 0.1f, 0.5f, 0.2f), c.want, 1e-4f) << "t=" << c.t;
  }
}

TEST(ClipSynth, NotesAndArpeggios) {
  EXPECT_NEAR(Midi(69), 440.f, 1e-3f);
  EXPECT_NEAR(Midi(81), 880.f, 1e-2f);
  std::vector<Note> notes = Arpeggio({{60, 64, 67}, {57, 60}}, 0.25f, 0.2f);
  ASSERT_EQ(notes.size(), 10u) << "each chord is played twice";
  EXPECT_NEAR(notes[3].freq, Midi(60), 1e-3f);
  EXPECT_NEAR(notes[9].start, 9 * 0.25f, 1e-5f);
  EXPECT_EQ(PlayNotes(notes, 100.f, 0.5f), 0.f) << "nothing sounds after the last note";
}

}  // namespace
}  // namespace zv::synth
