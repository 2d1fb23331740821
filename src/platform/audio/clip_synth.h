#pragma once
// Building blocks for clips synthesised in code (no recorded assets): noise, one-pole
// filters, envelopes, oscillators, notes, loudness, and clip makers that set a clip's
// loudness and make loops that join without a seam.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace zv::synth {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kRate = static_cast<float>(AudioClip::kSampleRate);

class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1u) {}
  float Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_ >> 8) / static_cast<float>(1u << 23) - 1.f;
  }

 private:
  uint32_t s_;
};

// One-pole filters, enough to colour noise.
struct LowPass {
  float a, y = 0.f;
  explicit LowPass(float cutoff) : a(1.f - std::exp(-2.f * kPi * cutoff / kRate)) {}
  float operator()(float x) { return y += a * (x - y); }
};
struct HighPass {
  LowPass lp;
  explicit HighPass(float cutoff) : lp(cutoff) {}
  float operator()(float x) { return x - lp(x); }
};

// Attack-decay-sustain-release envelope over a note of `length` seconds.
float Adsr(float t, float length, float attack, float decay, float sustain, float release);

inline float Saw(float phase) { return 2.f * (phase - std::floor(phase + 0.5f)); }
inline float Square(float phase) { return std::sin(2.f * kPi * phase) >= 0.f ? 1.f : -1.f; }
inline float Sine(float phase) { return std::sin(2.f * kPi * phase); }

// Loudness in dB of full scale: the mean power of the clip's 50 ms blocks (overlapping,
// a short clip is one block), leaving out blocks 10 dB below that mean (gaps, tails) and
// below -70 dB, after a 60 Hz high-pass so rumble and offset count little, as in EBU
// R128 gating without its frequency weighting. -inf for silence.
float LoudnessDb(const AudioClip& clip);
// Scales the clip to `targetDb` loudness; a clip whose peak would pass `kPeakCeiling`
// stops there, a little quieter than asked.
inline constexpr float kPeakCeiling = 0.98f;
void SetLoudness(AudioClip& clip, float targetDb);

inline constexpr float kDefaultLoudnessDb = -20.f;
// `seconds` of f(t) at `loudnessDb`.
AudioClip Make(const std::string& name, float seconds, const std::function<float(float)>& f,
               float loudnessDb = kDefaultLoudnessDb);

// How a loop's end meets its start. Wrap: what sounds past the end (notes ringing on) is
// added onto the start, exact for sums of notes that begin silent. Crossfade: the start
// is blended from the continuation past the end into itself, for noise and filters
// whose state cannot wrap.
enum class LoopJoin { Wrap, Crossfade };
inline constexpr float kLoopCrossfadeSeconds = 0.25f;
// A loop of `seconds` of f(t): f is sampled past the end as far as the join needs.
AudioClip MakeLoop(const std::string& name, float seconds, const std::function<float(float)>& f, LoopJoin join,
                   float loudnessDb = kDefaultLoudnessDb, float tailSeconds = kLoopCrossfadeSeconds);

// A melodic voice: a soft square plus sine for notes given as (start, length, frequency).
struct Note {
  float start, length, freq;
};
float PlayNotes(const std::vector<Note>& notes, float t, float brightness);
float Midi(int note);
// Each chord played twice upwards, one note per beat.
std::vector<Note> Arpeggio(const std::vector<std::vector<int>>& chords, float beat, float noteLen);

}  // namespace zv::synth
