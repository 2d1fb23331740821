#pragma once
// Mixes the voices of the app's playing sources into stereo float samples. Fed from the
// main thread once per frame; read from the audio device's thread.
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio.h"

namespace zv::client {

class AudioMixer {
 public:
  // How far the mixer's own playback may drift from the frame's before it jumps.
  static constexpr double kResyncSeconds = 0.15;

  explicit AudioMixer(int outputRate) : rate_(outputRate) {}

  // The voices sounding after this frame; the ones missing from the list stop.
  void Update(const std::vector<AudioVoice>& voices);
  // Fills `frames` stereo frames (interleaved left, right).
  void Mix(float* out, int frames);
  int activeVoices() const;

 private:
  struct Playing {
    AudioVoice voice;
    double cursor = 0.0;  // seconds into the clip
  };
  int rate_;
  mutable std::mutex mutex_;
  std::unordered_map<uint64_t, Playing> playing_;
};

}  // namespace zv::client
