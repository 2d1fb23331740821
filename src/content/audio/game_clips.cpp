/*
 * Synthesises the game's sounds as sample buffers and hands them out by name. Each builder passes
 * a function of time to Make or MakeLoop, and many of those functions carry noise, filter or phase
 * state from sample to sample, so they rely on being called once per sample in time order. Table
 * pairs a name and loudness class with a builder, and Build runs the builder and then levels the
 * result to its class. SynthesizeClip does this for one name, while RegisterSynthClips does it for
 * the whole table in parallel and adds the clips in table order.
 */
#include "content/audio/game_clips.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>

#include "platform/audio/clip_synth.h"

namespace zv {

namespace {
using namespace synth;

// A looping music bed: arpeggiated chords over a bass line.
AudioClip Music(const std::string& name, const std::vector<std::vector<int>>& chords, float beat, float brightness) {
  // The notes last 1.6 beats, and the same span is given to MakeLoop as its last argument, so
  // change the two together.
  auto notes = Arpeggio(chords, beat, beat * 1.6f);
  // The length is taken from the first chord's size, so chords must not be empty and each needs
  // the same number of notes. MainMenu has 4 chords of 4 notes at 0.15 s, giving 0.15 * 2 * 16 =
  // 4.8 s.
  float length = beat * 2.f * static_cast<float>(chords.size() * chords[0].size());
  std::vector<Note> bass;
  float per = length / static_cast<float>(chords.size());
  // One bass note per chord, an octave (12 semitones) under the chord's first note. It stops at
  // 95% of its slot, which leaves a small gap before the next one.
  for (size_t i = 0; i < chords.size(); ++i) bass.push_back({per * i, per * 0.95f, Midi(chords[i][0] - 12)});
  return MakeLoop(
      name, length, [=](float t) { return 0.6f * PlayNotes(notes, t, brightness) + 0.5f * PlayNotes(bass, t, 0.f); },
      LoopJoin::Wrap, ClassLoudnessDb(ClipClass::Music), beat * 1.6f);
}

// Returns a stateful voice: noise, filters and murmur are copied into the closure and advance on
// each call. A swell of 0 gives a steady crowd for looping; a positive swell gives one that rises,
// holds until that time and dies away by the end.
std::function<float(float)> CrowdVoice(float seconds, float swell, uint32_t seed) {
  Noise noise(seed);
  LowPass lp1(1800.f), lp2(2200.f);
  HighPass hp(350.f);
  // A second seed derived from the first keeps the loudness drift from following the hiss itself;
  // seed 29 gives 206.
  Noise chatter(seed * 7 + 3);
  float murmur = 0.f;
  return [=](float t) mutable {
    float x = hp(lp2(lp1(noise.Next())));
    // slow random loudness of many voices
    murmur += (chatter.Next() * 0.5f - murmur) * 0.0005f;
    float env = 0.7f + 0.3f * std::sin(2.f * kPi * 0.23f * t) + murmur;
    // Rises over 0.25 s, holds until swell, then falls in a straight line to zero at seconds. With
    // 3 s and a swell of 2.2 s, the level at 2.6 s is 1 - 0.4 / 0.8 = 0.5. The 0.01 floor prevents
    // a division by zero when swell equals seconds.
    if (swell > 0.f) env *= std::min(1.f, t / 0.25f) * (1.f - std::max(0.f, t - swell) / std::max(0.01f, seconds - swell));
    return x * env;
  };
}

AudioClip CrowdBed() {
  // the murmur's slow swell repeats twice per loop, so both ends of the loop sit alike
  return MakeLoop("Crowd", 8.7f, CrowdVoice(8.7f, 0.f, 29u), LoopJoin::Crossfade, ClassLoudnessDb(ClipClass::Ambience));
}

AudioClip Horn() {
  LowPass lp(2500.f);
  return Make("Goal", 2.2f, [=](float t) mutable {
    float env = Adsr(t, 2.2f, 0.06f, 0.2f, 0.85f, 0.35f);
    float vib = 1.f + 0.006f * std::sin(2.f * kPi * 5.5f * t);
    float v = 0.f;
    // The three pitches stand at about 1 : 1.26 : 1.5, a major triad. Each adds its own octave at
    // 0.4 for bite, and the low-pass then dulls the harsh top of the saw waves.
    for (float f : {185.f, 233.f, 277.f}) v += Saw(f * vib * t) + 0.4f * Saw(2.f * f * vib * t);
    return lp(v) * env;
  });
}

AudioClip Cheer(const std::string& name, bool yahoo) {
  // Different seeds keep the two cheers from sharing the same crowd noise.
  AudioClip crowd = Make(name, 3.f, CrowdVoice(3.f, 2.2f, yahoo ? 77u : 41u));
  if (yahoo) {
    // a voice-like rising "ya-hoo" glide on top
    for (size_t i = 0; i < crowd.samples.size(); ++i) {
      float t = static_cast<float>(i) / kRate;
      float v = 0.f;
      if (t > 0.1f && t < 0.5f) {
        // Time restarts at zero for each syllable, so both its envelope and its wave begin from
        // silence. Between and after the syllables v stays 0 and only the crowd is heard.
        float lt = t - 0.1f;
        float f = 300.f + 250.f * lt / 0.4f;
        v = Adsr(lt, 0.4f, 0.03f, 0.1f, 0.8f, 0.1f) * (Saw(f * lt) * 0.5f + Sine(2.f * f * lt));
      } else if (t > 0.55f && t < 1.2f) {
        float lt = t - 0.55f;
        float f = 620.f - 180.f * lt / 0.65f;
        v = Adsr(lt, 0.65f, 0.03f, 0.2f, 0.7f, 0.2f) * (Saw(f * lt) * 0.5f + Sine(2.f * f * lt));
      }
      // The crowd is turned down to 0.6 so the voice stands out of it.
      crowd.samples[i] = crowd.samples[i] * 0.6f + v * 0.5f;
    }
  }
  // Mixing in the voice changes the level that Make left, so the finished mix is measured and set
  // again.
  SetLoudness(crowd, ClassLoudnessDb(ClipClass::Cue));
  return crowd;
}

AudioClip Kick() {
  Noise n(5);
  return Make("Kick", 0.25f, [=](float t) mutable {
    float f = 50.f + 110.f * std::exp(-t * 30.f);
    // Phase in cycles is the integral of a pitch that falls from 160 Hz towards 50 Hz: 50 + 110 *
    // exp(-30t). At 0.1 s it is 5 + 3.48 = 8.48 cycles. If the decay rate of 30 changes, the
    // divisor must change with it.
    float phase = 50.f * t + 110.f * (1.f - std::exp(-t * 30.f)) / 30.f;
    (void)f;
    float thump = Sine(phase) * std::exp(-t * 14.f);
    // The slap dies far sooner than the thump: at 0.05 s its decay is down to about 0.002 while
    // the thump's is still near 0.5.
    float slap = n.Next() * std::exp(-t * 120.f) * 0.6f;
    return thump + slap;
  });
}

AudioClip Click(const std::string& name, float freq) {
  Noise n(11);
  return Make(name, 0.06f, [=](float t) mutable {
    // No envelope is needed, because the tone has decayed to about 0.005 by the end at 0.06 s. The
    // noise is gone within about 5 ms and gives only the tick at the front.
    return Sine(freq * t) * std::exp(-t * 90.f) + n.Next() * std::exp(-t * 900.f) * 0.5f;
  });
}

AudioClip Whistle() {
  Noise n(13);
  HighPass hp(3000.f);
  return Make("Whistle", 0.9f, [=](float t) mutable {
    float env = Adsr(t, 0.9f, 0.02f, 0.05f, 0.9f, 0.08f);
    // Switches the tone between half and full level 28 times a second, which gives the rattle of a
    // pea whistle.
    float trill = 0.75f + 0.25f * Square(28.f * t);
    float f = 2900.f + 60.f * Sine(28.f * t);
    // The breath noise stays outside the trill, so it runs evenly under the pulsing tone.
    return env * (Sine(f * t) * trill + 0.15f * hp(n.Next()));
  });
}

AudioClip Beep(const std::string& name, float freq, float seconds) {
  return Make(name, seconds, [=](float t) {
    // Attack, decay and release take 55 ms together, so a beep must last longer than that to reach
    // its held level; TimeBeep at 0.08 s still holds for 25 ms.
    float env = Adsr(t, seconds, 0.005f, 0.02f, 0.8f, 0.03f);
    return env * (0.6f * Sine(freq * t) + 0.25f * Square(freq * t));
  });
}

AudioClip Sweep(const std::string& name, float from, float to, float seconds, float noiseMix, uint32_t seed) {
  Noise n(seed);
  LowPass lp(3000.f);
  return Make(name, seconds, [=](float t) mutable {
    float k = t / seconds;
    // Integral of a straight glide, in cycles. For 400 to 900 Hz over 0.25 s it ends at 100 + 62.5
    // = 162.5 cycles, the mean 650 Hz times 0.25 s. Multiplying the current pitch by t instead
    // would overshoot to 1400 Hz.
    float phase = from * t + (to - from) * t * k * 0.5f;
    // Decay and release scale with the length so that short sweeps still fit them; only the 10 ms
    // attack is fixed.
    float env = Adsr(t, seconds, 0.01f, seconds * 0.3f, 0.6f, seconds * 0.3f);
    // noiseMix is a crossfade from 0 to 1: 0 leaves a pure tone, 1 only filtered noise.
    return env * ((1.f - noiseMix) * Sine(phase) + noiseMix * lp(n.Next()));
  });
}

AudioClip Wind() {
  Noise n(17);
  LowPass lp1(400.f), lp2(500.f);
  // The gusts repeat within the loop but the noise does not, hence the crossfaded join. The tonal
  // loops can use Wrap because their waves meet at the ends.
  return MakeLoop("Wind", 6.f, [=](float t) mutable {
    // gusts whose period divides the loop length, so the loop joins without a seam
    float gust = 0.55f + 0.3f * std::sin(2.f * kPi * t / 3.f) + 0.15f * std::sin(2.f * kPi * t / 1.5f + 1.f);
    return lp2(lp1(n.Next())) * gust;
  }, LoopJoin::Crossfade);
}

AudioClip Rain() {
  Noise n(19), drops(23);
  HighPass hp(1200.f);
  LowPass lp(6000.f);
  // dropT starts a full second on, where exp(-120) is as good as silent, so no drop sounds until
  // the first one is triggered.
  float drop = 0.f, dropFreq = 0.f, dropT = 1.f;
  return MakeLoop("Rain", 4.f, [=](float t) mutable {
    float hiss = lp(hp(n.Next())) * 0.5f;
    // There is only one drop voice, so a new drop restarts it and cuts off the tail of the last
    // one.
    if (drops.Next() > 0.9993f) {
      dropT = 0.f;
      // A second draw from the same generator picks the pitch; noise from -1 to 1 maps to 1500 to
      // 4500 Hz.
      dropFreq = 1500.f + 1500.f * (drops.Next() + 1.f);
    }
    // The drop keeps its own clock, stepped by one sample per call, because t does not restart
    // with each drop.
    dropT += 1.f / kRate;
    drop = Sine(dropFreq * dropT) * std::exp(-dropT * 120.f);
    return hiss + drop * 0.6f;
  }, LoopJoin::Crossfade);
}

AudioClip Crickets() {
  // chirps end silent before each half second, so the loop wraps exactly
  return MakeLoop("CricketChirping", 4.f, [](float t) {
    // chirps of four pulses, twice a second
    float cycle = std::fmod(t, 0.5f);
    float v = 0.f;
    if (cycle < 0.12f) {
      float pulse = std::fmod(cycle, 0.03f);
      // The half-sine gate is zero at both ends of each 0.03 s pulse, so the tone, which runs on
      // through t, is never switched on or off at full level.
      v = Sine(4400.f * t) * std::sin(kPi * pulse / 0.03f);
    }
    return v;
  }, LoopJoin::Wrap, kDefaultLoudnessDb, 0.f);
}

AudioClip Clang(const std::string& name, float base, uint32_t seed, float noiseMix) {
  Noise n(seed);
  HighPass hp(2500.f);
  return Make(name, 1.2f, [=](float t) mutable {
    float v = 0.f;
    const float ratios[] = {1.f, 2.76f, 5.40f, 8.93f};
    // Partials off the whole-number series ring like struck metal. Higher ones are weaker (1, 1/2,
    // 1/3, 1/4) and die faster (rates 3, 5, 7, 9). The top one is base * 8.93, 14288 Hz for
    // Freeze, and must stay under half of kRate or it folds back as a false tone.
    for (int i = 0; i < 4; ++i) v += Sine(base * ratios[i] * t) * std::exp(-t * (3.f + i * 2.f)) / (1.f + i);
    // Here noiseMix is an added level and not a crossfade, so it may exceed 1, as for
    // FrostExplosion.
    return v + noiseMix * hp(n.Next()) * std::exp(-t * 8.f);
  });
}

AudioClip Fanfare(const std::string& name, const std::vector<int>& notes, float step, float last) {
  std::vector<Note> ns;
  float t = 0.f;
  for (size_t i = 0; i < notes.size(); ++i) {
    // Each note but the last overlaps the next by a fifth of a step, which joins them smoothly.
    float len = i + 1 == notes.size() ? last : step * 1.2f;
    ns.push_back({t, len, Midi(notes[i])});
    t += step;
  }
  // After the loop t is one step past the last note's start, so that step is taken back. Win has 6
  // notes: 5 * 0.14 + 0.9 + 0.05 = 1.65 s.
  float total = t - step + last + 0.05f;
  return Make(name, total, [=](float tt) { return PlayNotes(ns, tt, 0.6f); });
}

// A weapon or device sound: a tone glide over coloured noise.
AudioClip Effect(const std::string& name, float from, float to, float seconds, float noiseMix, uint32_t seed) {
  // Shares all its sound with Sweep, so a change there alters the menu sounds too.
  return Sweep(name, from, to, seconds, noiseMix, seed);
}

// A held hum that loops (frozen ball, reverse magnet): partials whose periods divide
// the loop, with a slow wobble that does too.
AudioClip Hum(const std::string& name, float base, float seconds) {
  // Rounds to a whole number of cycles per loop, which makes the doubled and tripled partials
  // whole as well. A base of 100.3 Hz over 2 s is 200.6 cycles, rounded to 201, so 100.5 Hz is
  // played.
  const float f = std::round(base * seconds) / seconds;
  return MakeLoop(name, seconds, [=](float t) {
    float wobble = 0.8f + 0.2f * Sine(2.f * t / seconds);
    return wobble * (Sine(f * t) + 0.5f * Sine(2.f * f * t) + 0.25f * Sine(3.f * f * t));
  }, LoopJoin::Wrap, kDefaultLoudnessDb, 0.f);
}

using Builder = AudioClip (*)();
struct Row {
  SynthClipInfo info;
  // A plain function pointer, so the table's lambdas can capture nothing and spell out their
  // arguments.
  Builder build;
};

// Built on first use and constant afterwards, so references to its rows stay valid. A row writes
// its name twice, for lookup and for the clip itself, and the two must agree. The loops flag does
// not choose the builder: it has to match whether the builder uses MakeLoop.
const std::vector<Row>& Table() {
  using C = ClipClass;
  static const std::vector<Row> table = {
      {{"Goal", C::Cue, false}, [] { return Horn(); }},
      {{"GoalCheerYahoo", C::Cue, false}, [] { return Cheer("GoalCheerYahoo", true); }},
      {{"Cheer", C::Cue, false}, [] { return Cheer("Cheer", false); }},
      {{"Win", C::Cue, false}, [] { return Fanfare("Win", {60, 64, 67, 72, 76, 79}, 0.14f, 0.9f); }},
      {{"Lose", C::Cue, false}, [] { return Fanfare("Lose", {67, 63, 60, 55}, 0.3f, 1.0f); }},
      {{"LevelUp", C::Cue, false}, [] { return Fanfare("LevelUp", {72, 76, 79, 84, 88}, 0.07f, 0.5f); }},
      {{"Whistle", C::Cue, false}, [] { return Whistle(); }},
      {{"Beep", C::Cue, false}, [] { return Beep("Beep", 880.f, 0.18f); }},
      {{"GoBeep", C::Cue, false}, [] { return Beep("GoBeep", 1320.f, 0.5f); }},
      {{"Click", C::Interface, false}, [] { return Click("Click", 1800.f); }},
      {{"NextPrevious", C::Interface, false}, [] { return Click("NextPrevious", 1200.f); }},
      {{"MenuOpen", C::Interface, false}, [] { return Sweep("MenuOpen", 400.f, 900.f, 0.25f, 0.35f, 31u); }},
      {{"MenuClose", C::Interface, false}, [] { return Sweep("MenuClose", 900.f, 400.f, 0.25f, 0.35f, 37u); }},
      {{"PopUpOpen", C::Interface, false}, [] { return Sweep("PopUpOpen", 700.f, 1400.f, 0.12f, 0.f, 41u); }},
      {{"PopUpClose", C::Interface, false}, [] { return Sweep("PopUpClose", 1400.f, 700.f, 0.12f, 0.f, 43u); }},
      {{"Kick", C::Effect, false}, [] { return Kick(); }},
      {{"Jump", C::Effect, false}, [] { return Sweep("Jump", 300.f, 700.f, 0.2f, 0.1f, 47u); }},
      {{"Land", C::Effect, false}, [] { return Sweep("Land", 140.f, 60.f, 0.15f, 0.4f, 53u); }},
      {{"Dodge", C::Effect, false}, [] { return Sweep("Dodge", 200.f, 200.f, 0.3f, 0.9f, 59u); }},
      {{"Block", C::Effect, false}, [] { return Clang("Block", 420.f, 61u, 0.2f); }},
      {{"FrostExplosion", C::Effect, false}, [] { return Clang("FrostExplosion", 1250.f, 67u, 1.2f); }},
      {{"Dash", C::Effect, false}, [] { return Effect("Dash", 250.f, 120.f, 0.35f, 0.7f, 71u); }},
      {{"Teleport", C::Effect, false}, [] { return Effect("Teleport", 500.f, 1600.f, 0.4f, 0.1f, 73u); }},
      {{"SwapPlayer", C::Effect, false}, [] { return Effect("SwapPlayer", 1200.f, 500.f, 0.35f, 0.15f, 79u); }},
      {{"Speed", C::Effect, false}, [] { return Effect("Speed", 300.f, 900.f, 0.5f, 0.3f, 83u); }},
      {{"PowerCharge", C::Effect, false}, [] { return Effect("PowerCharge", 150.f, 600.f, 0.6f, 0.2f, 89u); }},
      {{"Blind", C::Effect, false}, [] { return Effect("Blind", 900.f, 200.f, 0.5f, 0.4f, 97u); }},
      {{"PortalTrigger", C::Effect, false}, [] { return Effect("PortalTrigger", 800.f, 300.f, 0.3f, 0.05f, 101u); }},
      {{"Shockwave", C::Effect, false}, [] { return Effect("Shockwave", 90.f, 40.f, 0.6f, 0.8f, 103u); }},
      {{"BallShockwave", C::Effect, false}, [] { return Effect("BallShockwave", 120.f, 50.f, 0.6f, 0.8f, 107u); }},
      {{"TimeBeep", C::Effect, false}, [] { return Beep("TimeBeep", 1760.f, 0.08f); }},
      {{"Launch", C::Effect, false}, [] { return Effect("Launch", 400.f, 800.f, 0.15f, 0.6f, 127u); }},
      {{"Impact", C::Effect, false}, [] { return Clang("Impact", 300.f, 109u, 0.3f); }},
      {{"Freeze", C::Effect, false}, [] { return Clang("Freeze", 1600.f, 113u, 0.6f); }},
      {{"Spring", C::Effect, false}, [] { return Effect("Spring", 200.f, 900.f, 0.3f, 0.5f, 127u); }},
      {{"ReverseMagnet", C::Effect, true}, [] { return Hum("ReverseMagnet", 180.f, 2.f); }},
      {{"FreezeLoop", C::Effect, true}, [] { return Hum("FreezeLoop", 660.f, 2.f); }},
      {{"Crowd", C::Ambience, true}, [] { return CrowdBed(); }},
      {{"Wind", C::Ambience, true}, [] { return Wind(); }},
      {{"Rain", C::Ambience, true}, [] { return Rain(); }},
      {{"CricketChirping", C::Ambience, true}, [] { return Crickets(); }},
      {{"MainMenu", C::Music, true}, [] { return Music("MainMenu", {{60, 64, 67, 72}, {57, 60, 64, 69}, {65, 69, 72, 77}, {67, 71, 74, 79}}, 0.15f, 0.5f); }},
      {{"Morning", C::Music, true}, [] { return Music("Morning", {{62, 66, 69, 74}, {67, 71, 74, 79}, {64, 67, 71, 76}, {69, 73, 76, 81}}, 0.2f, 0.3f); }},
      {{"Evening", C::Music, true}, [] { return Music("Evening", {{57, 60, 64, 67}, {53, 57, 60, 64}, {55, 59, 62, 65}, {52, 55, 59, 64}}, 0.25f, 0.15f); }},
      {{"Night", C::Music, true}, [] { return Music("Night", {{57, 60, 64}, {53, 57, 60}, {50, 53, 57}, {52, 56, 59}}, 0.35f, 0.f); }},
  };
  return table;
}

AudioClip Build(const Row& row) {
  AudioClip c = row.build();
  // The row's class has the last word on level, whatever the builder set. Wind is built at the
  // default loudness and leaves here at the Ambience level.
  SetLoudness(c, ClassLoudnessDb(row.info.clipClass));
  return c;
}
}  // namespace

// Quietest and loudest class lie 8 dB apart, about 2.5 times in amplitude.
float ClassLoudnessDb(ClipClass c) {
  switch (c) {
    case ClipClass::Music: return -21.f;     // a bed under play, never over the cues
    case ClipClass::Ambience: return -25.f;  // heard when nothing else is
    case ClipClass::Interface: return -22.f; // answers a touch, stays small
    case ClipClass::Effect: return -19.f;    // the game's own actions
    case ClipClass::Cue: return -17.f;       // goal, countdown, result: the loudest moments
  }
  // Reached only by a value outside the enum.
  return synth::kDefaultLoudnessDb;
}

// Copies the rows without their builders once, in table order; the reference stays valid for the
// rest of the run.
const std::vector<SynthClipInfo>& SynthClipTable() {
  static const std::vector<SynthClipInfo> infos = [] {
    std::vector<SynthClipInfo> v;
    for (const Row& r : Table()) v.push_back(r.info);
    return v;
  }();
  return infos;
}

const std::vector<std::string>& SynthClipNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const Row& r : Table()) v.push_back(r.info.name);
    return v;
  }();
  return names;
}

// Synthesises afresh on each call and keeps nothing, so callers that need a clip repeatedly should
// hold on to it.
AudioClip SynthesizeClip(const std::string& name) {
  for (const Row& r : Table()) {
    if (r.info.name == name) return Build(r);
  }
  AudioClip empty;
  empty.name = name;
  return empty;
}

void RegisterSynthClips(AudioClips& clips) {
  // each clip is made on its own from its own seeds, so they are built side by side:
  // start-up waits for the longest music loop, not for all of them in turn
  std::vector<std::future<AudioClip>> made;
  // The async policy forces real threads; the default one may put the work off until get.
  // Capturing r by reference works because it names a row of the static table, which outlives the
  // tasks.
  for (const Row& r : Table()) made.push_back(std::async(std::launch::async, [&r] { return Build(r); }));
  // Clips are collected in table order on the calling thread, so the registry is never touched by
  // the workers. An exception thrown in a build surfaces here.
  for (auto& f : made) clips.Add(f.get());
}

}  // namespace zv
