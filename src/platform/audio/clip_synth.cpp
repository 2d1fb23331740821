#include "platform/audio/clip_synth.h"

#include <algorithm>

namespace zv::synth {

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

AudioClip Make(const std::string& name, float seconds, const std::function<float(float)>& f) {
  AudioClip c;
  c.name = name;
  auto n = static_cast<size_t>(seconds * kRate);
  c.samples.resize(n);
  for (size_t i = 0; i < n; ++i) c.samples[i] = f(static_cast<float>(i) / kRate);
  // normalise the loudest sample to 0.9 so every clip sits at the same level
  float peak = 0.f;
  for (float s : c.samples) peak = std::max(peak, std::abs(s));
  if (peak > 1e-6f) {
    for (float& s : c.samples) s *= 0.9f / peak;
  }
  return c;
}

float PlayNotes(const std::vector<Note>& notes, float t, float brightness) {
  float v = 0.f;
  for (const Note& n : notes) {
    float lt = t - n.start;
    if (lt < 0.f || lt > n.length) continue;
    float env = Adsr(lt, n.length, 0.01f, 0.12f, 0.6f, std::min(0.15f, n.length * 0.5f));
    float ph = n.freq * lt;
    v += env * ((1.f - brightness) * Sine(ph) + brightness * 0.5f * Square(ph) + 0.2f * Sine(2.f * ph));
  }
  return v;
}

float Midi(int note) { return 440.f * std::pow(2.f, (note - 69) / 12.f); }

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
