#include "content/audio/game_clips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/audio/clip_synth.h"

namespace zv {

namespace {
using namespace synth;

// A looping music bed: arpeggiated chords over a bass line.
AudioClip Music(const std::string& name, const std::vector<std::vector<int>>& chords, float beat, float brightness) {
  auto notes = Arpeggio(chords, beat, beat * 1.6f);
  float length = beat * 2.f * static_cast<float>(chords.size() * chords[0].size());
  std::vector<Note> bass;
  float per = length / static_cast<float>(chords.size());
  for (size_t i = 0; i < chords.size(); ++i) bass.push_back({per * i, per * 0.95f, Midi(chords[i][0] - 12)});
  return Make(name, length, [=](float t) {
    return 0.6f * PlayNotes(notes, t, brightness) + 0.5f * PlayNotes(bass, t, 0.f);
  });
}

AudioClip Crowd(const std::string& name, float seconds, float swell, uint32_t seed) {
  Noise noise(seed);
  LowPass lp1(1800.f), lp2(2200.f);
  HighPass hp(350.f);
  Noise chatter(seed * 7 + 3);
  float murmur = 0.f;
  return Make(name, seconds, [=](float t) mutable {
    float x = hp(lp2(lp1(noise.Next())));
    // slow random loudness of many voices
    murmur += (chatter.Next() * 0.5f - murmur) * 0.0005f;
    float env = 0.7f + 0.3f * std::sin(2.f * kPi * 0.23f * t) + murmur;
    if (swell > 0.f) env *= std::min(1.f, t / 0.25f) * (1.f - std::max(0.f, t - swell) / std::max(0.01f, seconds - swell));
    return x * env;
  });
}

AudioClip Horn() {
  LowPass lp(2500.f);
  return Make("Goal", 2.2f, [=](float t) mutable {
    float env = Adsr(t, 2.2f, 0.06f, 0.2f, 0.85f, 0.35f);
    float vib = 1.f + 0.006f * std::sin(2.f * kPi * 5.5f * t);
    float v = 0.f;
    for (float f : {185.f, 233.f, 277.f}) v += Saw(f * vib * t) + 0.4f * Saw(2.f * f * vib * t);
    return lp(v) * env;
  });
}

AudioClip Cheer(const std::string& name, bool yahoo) {
  AudioClip crowd = Crowd(name, 3.f, 2.2f, yahoo ? 77u : 41u);
  if (yahoo) {
    // a voice-like rising "ya-hoo" glide on top
    for (size_t i = 0; i < crowd.samples.size(); ++i) {
      float t = static_cast<float>(i) / kRate;
      float v = 0.f;
      if (t > 0.1f && t < 0.5f) {
        float lt = t - 0.1f;
        float f = 300.f + 250.f * lt / 0.4f;
        v = Adsr(lt, 0.4f, 0.03f, 0.1f, 0.8f, 0.1f) * (Saw(f * lt) * 0.5f + Sine(2.f * f * lt));
      } else if (t > 0.55f && t < 1.2f) {
        float lt = t - 0.55f;
        float f = 620.f - 180.f * lt / 0.65f;
        v = Adsr(lt, 0.65f, 0.03f, 0.2f, 0.7f, 0.2f) * (Saw(f * lt) * 0.5f + Sine(2.f * f * lt));
      }
      crowd.samples[i] = crowd.samples[i] * 0.6f + v * 0.5f;
    }
  }
  return crowd;
}

AudioClip Kick() {
  Noise n(5);
  return Make("Kick", 0.25f, [=](float t) mutable {
    float f = 50.f + 110.f * std::exp(-t * 30.f);
    float phase = 50.f * t + 110.f * (1.f - std::exp(-t * 30.f)) / 30.f;
    (void)f;
    float thump = Sine(phase) * std::exp(-t * 14.f);
    float slap = n.Next() * std::exp(-t * 120.f) * 0.6f;
    return thump + slap;
  });
}

AudioClip Click(const std::string& name, float freq) {
  Noise n(11);
  return Make(name, 0.06f, [=](float t) mutable {
    return Sine(freq * t) * std::exp(-t * 90.f) + n.Next() * std::exp(-t * 900.f) * 0.5f;
  });
}

AudioClip Whistle() {
  Noise n(13);
  HighPass hp(3000.f);
  return Make("Whistle", 0.9f, [=](float t) mutable {
    float env = Adsr(t, 0.9f, 0.02f, 0.05f, 0.9f, 0.08f);
    float trill = 0.75f + 0.25f * Square(28.f * t);
    float f = 2900.f + 60.f * Sine(28.f * t);
    return env * (Sine(f * t) * trill + 0.15f * hp(n.Next()));
  });
}

AudioClip Beep(const std::string& name, float freq, float seconds) {
  return Make(name, seconds, [=](float t) {
    float env = Adsr(t, seconds, 0.005f, 0.02f, 0.8f, 0.03f);
    return env * (0.6f * Sine(freq * t) + 0.25f * Square(freq * t));
  });
}

AudioClip Sweep(const std::string& name, float from, float to, float seconds, float noiseMix, uint32_t seed) {
  Noise n(seed);
  LowPass lp(3000.f);
  return Make(name, seconds, [=](float t) mutable {
    float k = t / seconds;
    float phase = from * t + (to - from) * t * k * 0.5f;
    float env = Adsr(t, seconds, 0.01f, seconds * 0.3f, 0.6f, seconds * 0.3f);
    return env * ((1.f - noiseMix) * Sine(phase) + noiseMix * lp(n.Next()));
  });
}

AudioClip Wind() {
  Noise n(17);
  LowPass lp1(400.f), lp2(500.f);
  return Make("Wind", 6.f, [=](float t) mutable {
    // gusts whose period divides the loop length, so the loop joins without a seam
    float gust = 0.55f + 0.3f * std::sin(2.f * kPi * t / 3.f) + 0.15f * std::sin(2.f * kPi * t / 1.5f + 1.f);
    return lp2(lp1(n.Next())) * gust;
  });
}

AudioClip Rain() {
  Noise n(19), drops(23);
  HighPass hp(1200.f);
  LowPass lp(6000.f);
  float drop = 0.f, dropFreq = 0.f, dropT = 1.f;
  return Make("Rain", 4.f, [=](float t) mutable {
    float hiss = lp(hp(n.Next())) * 0.5f;
    if (drops.Next() > 0.9993f) {
      dropT = 0.f;
      dropFreq = 1500.f + 1500.f * (drops.Next() + 1.f);
    }
    dropT += 1.f / kRate;
    drop = Sine(dropFreq * dropT) * std::exp(-dropT * 120.f);
    return hiss + drop * 0.6f;
  });
}

AudioClip Crickets() {
  return Make("CricketChirping", 4.f, [](float t) {
    // chirps of four pulses, twice a second
    float cycle = std::fmod(t, 0.5f);
    float v = 0.f;
    if (cycle < 0.12f) {
      float pulse = std::fmod(cycle, 0.03f);
      v = Sine(4400.f * t) * std::sin(kPi * pulse / 0.03f);
    }
    return v;
  });
}

AudioClip Clang(const std::string& name, float base, uint32_t seed, float noiseMix) {
  Noise n(seed);
  HighPass hp(2500.f);
  return Make(name, 1.2f, [=](float t) mutable {
    float v = 0.f;
    const float ratios[] = {1.f, 2.76f, 5.40f, 8.93f};
    for (int i = 0; i < 4; ++i) v += Sine(base * ratios[i] * t) * std::exp(-t * (3.f + i * 2.f)) / (1.f + i);
    return v + noiseMix * hp(n.Next()) * std::exp(-t * 8.f);
  });
}

AudioClip Fanfare(const std::string& name, const std::vector<int>& notes, float step, float last) {
  std::vector<Note> ns;
  float t = 0.f;
  for (size_t i = 0; i < notes.size(); ++i) {
    float len = i + 1 == notes.size() ? last : step * 1.2f;
    ns.push_back({t, len, Midi(notes[i])});
    t += step;
  }
  float total = t - step + last + 0.05f;
  return Make(name, total, [=](float tt) { return PlayNotes(ns, tt, 0.6f); });
}

using Builder = std::function<AudioClip()>;
const std::vector<std::pair<std::string, Builder>>& Table() {
  static const std::vector<std::pair<std::string, Builder>> table = {
      {"Goal", [] { return Horn(); }},
      {"GoalCheerYahoo", [] { return Cheer("GoalCheerYahoo", true); }},
      {"Cheer", [] { return Cheer("Cheer", false); }},
      {"Crowd", [] { return Crowd("Crowd", 6.f, 0.f, 29u); }},
      {"Kick", [] { return Kick(); }},
      {"Click", [] { return Click("Click", 1800.f); }},
      {"NextPrevious", [] { return Click("NextPrevious", 1200.f); }},
      {"Whistle", [] { return Whistle(); }},
      {"Beep", [] { return Beep("Beep", 880.f, 0.18f); }},
      {"GoBeep", [] { return Beep("GoBeep", 1320.f, 0.5f); }},
      {"MenuOpen", [] { return Sweep("MenuOpen", 400.f, 900.f, 0.25f, 0.35f, 31u); }},
      {"MenuClose", [] { return Sweep("MenuClose", 900.f, 400.f, 0.25f, 0.35f, 37u); }},
      {"PopUpOpen", [] { return Sweep("PopUpOpen", 700.f, 1400.f, 0.12f, 0.f, 41u); }},
      {"PopUpClose", [] { return Sweep("PopUpClose", 1400.f, 700.f, 0.12f, 0.f, 43u); }},
      {"Jump", [] { return Sweep("Jump", 300.f, 700.f, 0.2f, 0.1f, 47u); }},
      {"Land", [] { return Sweep("Land", 140.f, 60.f, 0.15f, 0.4f, 53u); }},
      {"Dodge", [] { return Sweep("Dodge", 200.f, 200.f, 0.3f, 0.9f, 59u); }},
      {"Win", [] { return Fanfare("Win", {60, 64, 67, 72, 76, 79}, 0.14f, 0.9f); }},
      {"Lose", [] { return Fanfare("Lose", {67, 63, 60, 55}, 0.3f, 1.0f); }},
      {"LevelUp", [] { return Fanfare("LevelUp", {72, 76, 79, 84, 88}, 0.07f, 0.5f); }},
      {"Block", [] { return Clang("Block", 420.f, 61u, 0.2f); }},
      {"FrostExplosion", [] { return Clang("FrostExplosion", 1250.f, 67u, 1.2f); }},
      {"SwapPlayer", [] { return Sweep("SwapPlayer", 500.f, 1000.f, 0.35f, 0.2f, 71u); }},
      {"Speed", [] { return Sweep("Speed", 300.f, 1200.f, 0.4f, 0.5f, 73u); }},
      {"PowerCharge", [] { return Sweep("PowerCharge", 150.f, 600.f, 0.6f, 0.3f, 79u); }},
      {"Blind", [] { return Sweep("Blind", 1200.f, 200.f, 0.8f, 0.6f, 83u); }},
      {"PortalTrigger", [] { return Sweep("PortalTrigger", 900.f, 300.f, 0.3f, 0.2f, 89u); }},
      {"Shockwave", [] { return Sweep("Shockwave", 120.f, 40.f, 0.6f, 0.9f, 97u); }},
      {"BallShockwave", [] { return Sweep("BallShockwave", 160.f, 50.f, 0.6f, 0.9f, 101u); }},
      {"ReverseMagnet", [] { return Sweep("ReverseMagnet", 220.f, 260.f, 1.5f, 0.4f, 103u); }},
      {"Launch", [] { return Sweep("Launch", 400.f, 800.f, 0.15f, 0.6f, 127u); }},
      {"Impact", [] { return Clang("Impact", 300.f, 107u, 0.3f); }},
      {"Freeze", [] { return Clang("Freeze", 1600.f, 109u, 0.6f); }},
      {"Spring", [] { return Sweep("Spring", 200.f, 900.f, 0.3f, 0.5f, 113u); }},
      {"TimeBeep", [] { return Beep("TimeBeep", 1000.f, 0.08f); }},
      {"Wind", [] { return Wind(); }},
      {"Rain", [] { return Rain(); }},
      {"CricketChirping", [] { return Crickets(); }},
      {"MainMenu", [] { return Music("MainMenu", {{60, 64, 67, 72}, {57, 60, 64, 69}, {65, 69, 72, 77}, {67, 71, 74, 79}}, 0.15f, 0.5f); }},
      {"Morning", [] { return Music("Morning", {{62, 66, 69, 74}, {67, 71, 74, 79}, {64, 67, 71, 76}, {69, 73, 76, 81}}, 0.2f, 0.3f); }},
      {"Evening", [] { return Music("Evening", {{57, 60, 64, 67}, {53, 57, 60, 64}, {55, 59, 62, 65}, {52, 55, 59, 64}}, 0.25f, 0.15f); }},
      {"Night", [] { return Music("Night", {{57, 60, 64}, {53, 57, 60}, {50, 53, 57}, {52, 56, 59}}, 0.35f, 0.f); }},
  };
  return table;
}
}  // namespace

const std::vector<std::string>& SynthClipNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (auto& [n, b] : Table()) v.push_back(n);
    return v;
  }();
  return names;
}

AudioClip SynthesizeClip(const std::string& name) {
  for (auto& [n, build] : Table()) {
    if (n == name) return build();
  }
  AudioClip empty;
  empty.name = name;
  return empty;
}

void RegisterSynthClips(AudioClips& clips) {
  for (auto& [n, build] : Table()) clips.Add(build());
}

}  // namespace zv
