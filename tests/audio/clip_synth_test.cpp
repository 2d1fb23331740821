/*
 * Checks the clip generator by numbers instead of by ear: length and loudness of finished clips,
 * the join of loops, the envelope curve and note timing. Clips are built from functions of time in
 * seconds, and loudness is read back in decibels, where full scale is 0 and lower values are
 * quieter. Tolerances are wide where filtering shifts the result slightly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/audio/clip_synth.h"

namespace zv::synth {
namespace {

TEST(ClipSynth, MakeSamplesTheLengthAndSetsTheLoudness) {
  // Sine takes its phase in whole turns, so 440 * t is a 440 Hz tone with no factor of 2 pi.
  AudioClip quiet = Make("quiet", 0.5f, [](float t) { return 0.01f * Sine(440.f * t); }, -18.f);
  EXPECT_EQ(quiet.name, "quiet");
  EXPECT_EQ(quiet.samples.size(), static_cast<size_t>(0.5f * kRate));
  EXPECT_NEAR(LoudnessDb(quiet), -18.f, 0.05f) << "a quiet voice is brought up to the level asked for";
  AudioClip silent = Make("silent", 0.1f, [](float) { return 0.f; });
  EXPECT_TRUE(std::all_of(silent.samples.begin(), silent.samples.end(), [](float s) { return s == 0.f; }))
      << "silence is not blown up into noise";
  // One millisecond at full level, then a very faint tone. Reaching -6 dB would need a boost that
  // drives the spike past the ceiling, so here the ceiling has to win over the requested loudness.
  AudioClip spiky = Make("spiky", 0.5f, [](float t) { return t < 0.001f ? 1.f : 0.001f * Sine(440.f * t); }, -6.f);
  float peak = 0.f;
  for (float s : spiky.samples) peak = std::max(peak, std::abs(s));
  EXPECT_LE(peak, kPeakCeiling + 1e-6f) << "loudness never pushes a peak past the ceiling";
}

// Loudness is a clip's power where it sounds: gaps and tails do not make it quieter,
// a bass rumble counts little.
TEST(ClipSynth, LoudnessMeasuresWhereTheClipSounds) {
  // The wanted values follow from a sine's mean power: a half at full scale, 10 * log10(0.5) =
  // -3.01 dB. Half the amplitude is a quarter of the power, 6.02 dB less, giving -9.03.
  struct Case {
    const char* what;
    std::function<float(float)> f;
    float seconds, want;
  } cases[] = {
      {"full-scale 1 kHz sine", [](float t) { return Sine(1000.f * t); }, 1.f, -3.01f},
      {"half-scale sine", [](float t) { return 0.5f * Sine(1000.f * t); }, 1.f, -9.03f},
      {"half a second of sine then silence", [](float t) { return t < 0.5f ? Sine(1000.f * t) : 0.f; }, 1.f, -3.01f},
      {"a 40 ms click", [](float t) { return t < 0.04f ? Sine(1000.f * t) : 0.f; }, 0.04f, -3.01f},
  };
  for (const Case& c : cases) {
    AudioClip clip;
    for (int i = 0; i < static_cast<int>(c.seconds * kRate); ++i) clip.samples.push_back(c.f(i / kRate));
    EXPECT_NEAR(LoudnessDb(clip), c.want, 0.3f) << c.what;
  }
  AudioClip rumble;
  for (int i = 0; i < static_cast<int>(kRate); ++i) rumble.samples.push_back(Sine(20.f * i / kRate));
  // By power alone this sine would also read -3.01 dB, so the limit demands at least 6 dB off for
  // its low pitch.
  EXPECT_LT(LoudnessDb(rumble), -9.f) << "20 Hz is felt more than heard";
  // An empty clip has no power to measure and gives an infinite value, so callers cannot use the
  // result as a gain without checking.
  EXPECT_TRUE(std::isinf(LoudnessDb(AudioClip{})));
}

// Both joins leave the last sample next to the first as close as any two neighbours.
TEST(ClipSynth, LoopsJoinWithoutAStep) {
  // Measures only neighbours inside the clip and leaves out the join from last to first sample,
  // which is compared against it below.
  auto largestStep = [](const AudioClip& c) {
    float worst = 0.f;
    for (size_t i = 1; i < c.samples.size(); ++i) worst = std::max(worst, std::abs(c.samples[i] - c.samples[i - 1]));
    return worst;
  };
  // a note that rings on past the loop's end, and noise through a filter
  AudioClip ringing = MakeLoop("ringing", 1.f, [](float t) { return t > 0.7f ? Sine(300.f * t) * std::exp(-(t - 0.7f)) : 0.f; },
                               LoopJoin::Wrap, -20.f, 0.5f);
  // Generator and filter both carry state from sample to sample, so the lambda captures them by
  // reference; the fixed seed keeps the noise the same on every run.
  Noise n(3);
  LowPass lp(500.f);
  AudioClip noise = MakeLoop("noise", 1.f, [&](float) { return lp(n.Next()); }, LoopJoin::Crossfade);
  for (const AudioClip* c : {&ringing, &noise}) {
    const float join = std::abs(c->samples.front() - c->samples.back());
    EXPECT_LE(join, largestStep(*c)) << c->name;
    EXPECT_EQ(c->samples.size(), static_cast<size_t>(kRate)) << c->name;
  }
  // The function returns 0 up to 0.7 s, so sound at sample 100 can only be the part past the
  // loop's end, folded back onto the start.
  EXPECT_GT(std::abs(ringing.samples[100]), 0.01f) << "the ringing tail sounds again at the start";
}

TEST(ClipSynth, EnvelopeRisesHoldsAndEndsAtZero) {
  struct Case {
    float t, want;
  } cases[] = {{-0.1f, 0.f}, {0.f, 0.f}, {0.05f, 0.5f}, {0.1f, 1.f}, {0.5f, 0.5f}, {1.f, 0.f}, {1.1f, 0.f}};
  // A 1 s envelope: halfway up the 0.1 s rise it is at 0.5, at 0.1 s it peaks at 1, then it falls
  // to the held level of 0.5, and the release has reached 0 by 1 s. Times outside the note give 0.
  for (const Case& c : cases) {
    EXPECT_NEAR(Adsr(c.t, 1.f, 0.1f, 0.1f, 0.5f, 0.2f), c.want, 1e-4f) << "t=" << c.t;
  }
}

TEST(ClipSynth, NotesAndArpeggios) {
  EXPECT_NEAR(Midi(69), 440.f, 1e-3f);
  // Twelve semitones above note 69 is one octave, so the frequency doubles.
  EXPECT_NEAR(Midi(81), 880.f, 1e-2f);
  std::vector<Note> notes = Arpeggio({{60, 64, 67}, {57, 60}}, 0.25f, 0.2f);
  // Three notes and two notes, each chord twice: (3 + 2) * 2 = 10. Index 3 is therefore the first
  // chord starting over at note 60, and index 9, the last note, starts at 2.25 s.
  ASSERT_EQ(notes.size(), 10u) << "each chord is played twice";
  EXPECT_NEAR(notes[3].freq, Midi(60), 1e-3f);
  EXPECT_NEAR(notes[9].start, 9 * 0.25f, 1e-5f);
  EXPECT_EQ(PlayNotes(notes, 100.f, 0.5f), 0.f) << "nothing sounds after the last note";
}

}  // namespace
}  // namespace zv::synth
