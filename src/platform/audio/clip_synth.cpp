/*
 * Makes audio clips from formulas and brings them to a chosen loudness. Make and MakeLoop sample a
 * function of time in seconds, then pass the result to SetLoudness, which measures it with
 * LoudnessDb and scales it. The note helpers supply such functions: Arpeggio lays out timed notes
 * through Midi, and PlayNotes sums those sounding at a given moment, each shaped by Adsr.
 */
#include "platform/audio/clip_synth.h"

#include <algorithm>
#include <limits>

namespace zv::synth {

// Stages of zero length are never divided by, because their conditions cannot hold. The release
// multiplies whatever level is reached, so a short note still ends at zero even if it is in its
// attack or decay.
float Adsr(float t, float length, float attack, float decay, float sustain, float release) {
  if (t < 0.f || t > length) return 0.f;
  float e;
  if (t < attack) {
    e = t / attack;
  } else if (t < attack + decay) {
    e = 1.f - (1.f - sustain) * (t - attack) / decay;
  } else {
    e = sustain;
  }
  float tail = length - t;
  if (tail < release) e *= tail / release;
  return e;
}

float LoudnessDb(const AudioClip& clip) {
  const auto& s = clip.samples;
  if (s.empty() || clip.sampleRate <= 0) return -std::numeric_limits<float>::infinity();
  // 60 Hz one-pole high-pass, then squared
  std::vector<double> power(s.size());
  // About 0.0085 at 44100 Hz: low follows the slow part of the signal, and subtracting it leaves
  // the rest.
  const double a = 1.0 - std::exp(-2.0 * 3.141592653589793 * 60.0 / clip.sampleRate);
  double low = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    low += a * (s[i] - low);
    double x = s[i] - low;
    power[i] = x * x;
  }
  // At 44100 Hz a block is 2205 samples and the hop 551, so neighbours overlap by about three
  // quarters. A clip shorter than that is measured as one block.
  const size_t block = std::min(s.size(), static_cast<size_t>(0.05 * clip.sampleRate));
  const size_t hop = std::max<size_t>(1, block / 4);
  std::vector<double> blocks;
  double window = 0.0;
  for (size_t i = 0; i < block; ++i) window += power[i];
  for (size_t start = 0;; start += hop) {
    blocks.push_back(window / static_cast<double>(block));
    if (start + hop + block > s.size()) break;
    // Slides the sum by adding the samples that enter and taking off those that leave, instead of
    // summing each block anew.
    for (size_t i = 0; i < hop; ++i) window += power[start + block + i] - power[start + i];
  }
  // The mean covers only blocks louder than the floor, so pauses do not pull the figure down. The
  // second pass sets its floor from the first one's mean.
  auto gatedMean = [&](double floor) {
    double sum = 0.0;
    size_t n = 0;
    for (double b : blocks) {
      if (b > floor) {
        sum += b;
        ++n;
      }
    }
    return n ? sum / static_cast<double>(n) : 0.0;
  };
  const double absolute = gatedMean(1e-7);  // -70 dB
  if (absolute <= 0.0) return -std::numeric_limits<float>::infinity();
  const double gated = gatedMean(absolute * 0.1);  // 10 dB below
  return static_cast<float>(10.0 * std::log10(gated > 0.0 ? gated : absolute));
}

void SetLoudness(AudioClip& clip, float targetDb) {
  const float now = LoudnessDb(clip);
  // Silence has no finite loudness and is left as it is.
  if (!std::isfinite(now)) return;
  float peak = 0.f;
  for (float v : clip.samples) peak = std::max(peak, std::abs(v));
  // From -30 dB to -20 dB the gain is 10^(10/20), about 3.16. Where that would lift the peak over
  // the ceiling, the smaller gain wins and the clip ends up quieter than asked.
  float gain = std::pow(10.f, (targetDb - now) / 20.f);
  if (peak * gain > kPeakCeiling) gain = kPeakCeiling / peak;
  for (float& v : clip.samples) v *= gain;
}

AudioClip Make(const std::string& name, float seconds, const std::function<float(float)>& f, float loudnessDb) {
  AudioClip c;
  c.name = name;
  auto n = static_cast<size_t>(seconds * kRate);
  c.samples.resize(n);
  for (size_t i = 0; i < n; ++i) c.samples[i] = f(static_cast<float>(i) / kRate);
  SetLoudness(c, loudnessDb);
  return c;
}

AudioClip MakeLoop(const std::string& name, float seconds, const std::function<float(float)>& f, LoopJoin join,
                   float loudnessDb, float tailSeconds) {
  AudioClip c;
  c.name = name;
  const auto n = static_cast<size_t>(seconds * kRate);
  const auto tail = std::min(n, static_cast<size_t>(tailSeconds * kRate));
  // The sound is rendered past the loop's end, and this surplus is worked into the start. Wrap
  // adds it there, letting a decay ring over the join. The blend begins with r[n], the sample that
  // follows the loop's last one, so the jump back is continuous.
  std::vector<float> r(n + tail);
  for (size_t i = 0; i < r.size(); ++i) r[i] = f(static_cast<float>(i) / kRate);
  c.samples.assign(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
  for (size_t i = 0; i < tail; ++i) {
    if (join == LoopJoin::Wrap) {
      c.samples[i] += r[n + i];
    } else {
      // equal-power blend: noise keeps its level through the join
      float w = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(tail);
      c.samples[i] = r[i] * std::sin(w) + r[n + i] * std::cos(w);
    }
  }
  SetLoudness(c, loudnessDb);
  return c;
}

float PlayNotes(const std::vector<Note>& notes, float t, float brightness) {
  float v = 0.f;
  for (const Note& n : notes) {
    float lt = t - n.start;
    if (lt < 0.f || lt > n.length) continue;
    // The release takes at most half the note: 0.05 seconds for a note of 0.1.
    float env = Adsr(lt, n.length, 0.01f, 0.12f, 0.6f, std::min(0.15f, n.length * 0.5f));
    float ph = n.freq * lt;
    v += env * ((1.f - brightness) * Sine(ph) + brightness * 0.5f * Square(ph) + 0.2f * Sine(2.f * ph));
  }
  return v;
}

// Note 69 is 440 Hz and 12 steps double it, so 81 gives 880.
float Midi(int note) { return 440.f * std::pow(2.f, (note - 69) / 12.f); }

// Each chord is run through twice: two chords of three notes at a beat of 0.25 give 12 notes, the
// last starting at 2.75. A noteLen longer than the beat makes neighbours overlap.
std::vector<Note> Arpeggio(const std::vector<std::vector<int>>& chords, float beat, float noteLen) {
  std::vector<Note> out;
  float t = 0.f;
  for (const auto& chord : chords) {
    for (int rep = 0; rep < 2; ++rep)
      for (int n : chord) {
        out.push_back({t, noteLen, Midi(n)});
        t += beat;
      }
  }
  return out;
}

}  // namespace zv::synth
