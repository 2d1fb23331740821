#pragma once
// The app's sound: a global pause and master volume, the listener, and the list of
// what is sounding now, which the client's mixer plays.
#include <cstdint>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/app.h"

namespace zv {

// One playing sound as a mixer needs it.
struct AudioVoice {
  uint64_t id = 0;  // stays the same while one playback runs
  AudioClipPtr clip;
  float time = 0.f;  // seconds into the clip, as the frame sees it
  float gain = 1.f;  // volume after master volume, mute and distance
  float pan = 0.f;   // -1 left .. 1 right
  float pitch = 1.f;
  bool loop = false;
};

class Audio : public AppService {
 public:
  explicit Audio(App& app) : app_(app) {}

  // All sound holds (sources keep their place) while paused.
  bool paused() const { return paused_; }
  void SetPaused(bool p) { paused_ = p; }
  float volume() const { return volume_; }
  void SetVolume(float v) { volume_ = v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

  // Where the ears are; the client sets it from the listener object (the camera) each
  // frame.
  void SetListener(const Vec3& position, const Quat& rotation) {
    listenerPosition_ = position;
    listenerRotation_ = rotation;
  }
  Vec3 listenerPosition() const { return listenerPosition_; }
  // Takes the ears from the scene's enabled AudioListener; false when there is none.
  bool PlaceListenerFromScene();

  // Every playing source and one-shot of the current and the persistent scene.
  std::vector<AudioVoice> CollectVoices() const;
  // A voice id no other playback of this app has had: the mixer tells voices apart by it,
  // so two sources on one object must never share one.
  uint64_t NextVoiceId() { return ++lastVoiceId_; }

 private:
  App& app_;
  bool paused_ = false;
  float volume_ = 1.f;
  uint64_t lastVoiceId_ = 0;
  Vec3 listenerPosition_{0.f};
  Quat listenerRotation_{1.f, 0.f, 0.f, 0.f};
};

// Distance attenuation of a positioned sound: 1 inside minDistance, then min/d, 0 past max.
float DistanceGain(float distance, float minDistance, float maxDistance);

}  // namespace zv
