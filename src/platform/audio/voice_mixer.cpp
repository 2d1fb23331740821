/*
 * Keeps a table of playing voices by id, which Update matches to the frame's list and Mix turns
 * into samples. Update sets each voice's settings and marks the missing ones released; Mix moves
 * the cursors, glides the gains and erases finished entries. Both hold the same mutex, so only one
 * runs at a time.
 */
#include "platform/audio/voice_mixer.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {
// Constant-power pan: equal loudness across the stereo field, unity in the centre.
void PanGains(float gain, float pan, float& left, float& right) {
  // Pan -1..1 maps to an angle of 0..pi/2. Pan 0 gives pi/4, where cos and sin are both 0.707 and
  // the factor 1.414 brings each side back to gain; a full pan gives 1.414 times gain on one side
  // and none on the other.
  float angle = (std::clamp(pan, -1.f, 1.f) + 1.f) * 0.25f * 3.14159265f;
  left = gain * std::cos(angle) * 1.41421356f;
  right = gain * std::sin(angle) * 1.41421356f;
}
}  // namespace

void VoiceMixer::Update(const std::vector<AudioVoice>& voices) {
  std::lock_guard lock(mutex_);
  for (auto& [id, p] : playing_) p.released = true;
  for (const AudioVoice& v : voices) {
    if (!v.clip || v.clip->samples.empty()) continue;
    auto it = playing_.find(v.id);
    if (it == playing_.end()) {
      playing_.emplace(v.id, Playing{v, v.time, 0.f, 0.f, false});
      continue;
    }
    Playing& p = it->second;
    double drift = std::abs(p.cursor - v.time);
    double len = v.clip->length();
    // Around a loop's seam the shorter way counts: in a 10 s loop, cursor 9.95 and time 0.05
    // differ by 9.9, but the drift is 0.1, under kResyncSeconds, so playback does not jump.
    if (v.loop && len > 0.0) drift = std::min(drift, len - drift);
    if (drift >= kResyncSeconds) p.cursor = v.time;
    p.voice = v;
    p.released = false;
  }
}

void VoiceMixer::Mix(float* out, int frames) {
  std::fill(out, out + frames * 2, 0.f);
  std::lock_guard lock(mutex_);
  const auto glide = static_cast<float>(1.0 - std::exp(-1.0 / (kGlideSeconds * rate_)));
  for (auto it = playing_.begin(); it != playing_.end();) {
    Playing& p = it->second;
    const AudioClip& clip = *p.voice.clip;
    const auto& s = clip.samples;
    double step = p.voice.pitch * clip.sampleRate / rate_;
    double pos = p.cursor * clip.sampleRate;
    float targetL = 0.f, targetR = 0.f;
    if (!p.released) PanGains(p.voice.gain, p.voice.pan, targetL, targetR);
    bool ended = false;
    auto n = static_cast<double>(s.size());
    for (int i = 0; i < frames; ++i) {
      if (pos >= n) {
        if (p.voice.loop) {
          pos = std::fmod(pos, n);
        } else {
          ended = true;
          break;
        }
      }
      auto i0 = static_cast<size_t>(pos);
      // The last sample blends into the first in a loop and into itself otherwise, so the read
      // stays inside the clip.
      size_t i1 = i0 + 1 < s.size() ? i0 + 1 : (p.voice.loop ? 0 : i0);
      float f = static_cast<float>(pos - static_cast<double>(i0));
      float v = s[i0] + (s[i1] - s[i0]) * f;
      p.gainL += (targetL - p.gainL) * glide;
      p.gainR += (targetR - p.gainR) * glide;
      out[i * 2] += v * p.gainL;
      out[i * 2 + 1] += v * p.gainR;
      pos += step;
    }
    p.cursor = pos / clip.sampleRate;
    const bool faded = p.released && std::max(std::abs(p.gainL), std::abs(p.gainR)) < kSilentGain;
    if (ended || faded) {
      it = playing_.erase(it);
    } else {
      ++it;
    }
  }
  // soft clip so that many voices together do not crackle
  for (int i = 0; i < frames * 2; ++i) out[i] = std::tanh(out[i]);
}

int VoiceMixer::activeVoices() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(playing_.size());
}

}  // namespace zv
