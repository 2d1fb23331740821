#pragma once
// Mixes the voices of the app's playing sources into stereo float samples. Fed from the
// main thread once per frame; read from the audio device's thread (or a test's buffer).
// No voice ever starts, stops or changes level in one sample: gains glide, a new voice
// rises from silence and a voice that leaves the frame's list fades out before it goes.
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"

namespace zv {

class VoiceMixer {
 public:
  // How far the mixer's own playback may drift from the frame's before it jumps.
  static constexpr double kResyncSeconds = 0.15;
  // Time constant of every gain change; a few ms is below hearing a fade, above a click.
  static constexpr double kGlideSeconds = 0.004;
  // A released voice below this gain is gone (-100 dB).
  static constexpr float kSilentGain = 1e-5f;

  explicit VoiceMixer(int outputRate) : rate_(outputRate) {}

  // The voices sounding after this frame; the ones missing from the list fade out.
  void Update(const std::vector<AudioVoice>& voices);
  // Fills `frames` stereo frames (interleaved left, right).
  void Mix(float* out, int frames);
  // Voices still heard, fading ones included.
  int activeVoices() const;
  int outputRate() const { return rate_; }

 private:
  struct Playing {
    AudioVoice voice;
    double cursor = 0.0;  // seconds into the clip
    float gainL = 0.f, gainR = 0.f;  // what is applied now, gliding to the voice's
    bool released = false;
  };
  int rate_;
  mutable std::mutex mutex_;
  std::unordered_map<uint64_t, Playing> playing_;
};

}  // namespace zv
