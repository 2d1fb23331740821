/*
 * Mixes the playing voices into one interleaved stereo buffer. Update rebuilds the playing set
 * from the frame's voice list, keeping a known voice's cursor so that its sound runs on; Mix moves
 * those cursors on as it fills the output. The two are called from different threads, so both hold
 * the mutex while they touch the set.
 */
#include "app/client/audio_mixer.h"

#include <algorithm>
#include <cmath>

namespace zv::client {

void AudioMixer::Update(const std::vector<AudioVoice>& voices) {
  std::lock_guard lock(mutex_);
  std::unordered_map<uint64_t, Playing> next;
  for (const AudioVoice& v : voices) {
    if (!v.clip || v.clip->samples.empty()) continue;
    auto it = playing_.find(v.id);
    Playing p{v, v.time};
    if (it != playing_.end()) {
      double drift = std::abs(it->second.cursor - v.time);
      double len = v.clip->length();
      // On a loop the drift is taken the short way round: in a 10 s clip, cursor 9.9 and time 0.1
      // are 0.2 s apart, not 9.8.
      if (v.loop && len > 0.0) drift = std::min(drift, len - drift);
      if (drift < kResyncSeconds) p.cursor = it->second.cursor;
    }
    next.emplace(v.id, std::move(p));
  }
  playing_ = std::move(next);
}

void AudioMixer::Mix(float* out, int frames) {
  std::fill(out, out + frames * 2, 0.f);
  std::lock_guard lock(mutex_);
  for (auto it = playing_.begin(); it != playing_.end();) {
    Playing& p = it->second;
    const AudioClip& clip = *p.voice.clip;
    const auto& s = clip.samples;
    double step = p.voice.pitch * clip.sampleRate / rate_;
    double pos = p.cursor * clip.sampleRate;
    float pan = std::clamp(p.voice.pan, -1.f, 1.f);
    // constant-power pan
    float angle = (pan + 1.f) * 0.25f * 3.14159265f;
    // At pan 0 the angle is 45 degrees and both factors come to 1; hard left gives about 1.41 and
    // 0.
    float gl = p.voice.gain * std::cos(angle) * 1.41421356f, gr = p.voice.gain * std::sin(angle) * 1.41421356f;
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
      // On a loop the last sample blends into the first, so the seam does not click; otherwise it
      // blends with itself.
      size_t i1 = i0 + 1 < s.size() ? i0 + 1 : (p.voice.loop ? 0 : i0);
      float f = static_cast<float>(pos - static_cast<double>(i0));
      float v = s[i0] + (s[i1] - s[i0]) * f;
      out[i * 2] += v * gl;
      out[i * 2 + 1] += v * gr;
      pos += step;
    }
    p.cursor = pos / clip.sampleRate;
    if (ended) {
      it = playing_.erase(it);
    } else {
      ++it;
    }
  }
  // soft clip so that many voices together do not crackle
  for (int i = 0; i < frames * 2; ++i) out[i] = std::tanh(out[i]);
}

int AudioMixer::activeVoices() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(playing_.size());
}

}  // namespace zv::client
