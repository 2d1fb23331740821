#pragma once
// A sound source on a scene object, as plain state: what plays, how loud, and where
// playback is. The playback position moves with the frame time; the client's mixer
// follows it.
#include <cstdint>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace zv {

class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  float volume = 1.f;
  float pitch = 1.f;
  float spatialBlend = 0.f;  // 0 flat, 1 fully positioned
  bool loop = false;
  bool playOnAwake = false;
  bool mute = false;
  // Distances of the positioned part: full volume inside minDistance, fading beyond.
  float minDistance = 1.f;
  float maxDistance = 500.f;

  void Play();
  void Stop();
  void Pause();
  void UnPause();
  // Plays `c` once on top of whatever plays, at volume x scale.
  void PlayOneShot(AudioClipPtr c, float volumeScale = 1.f);
  bool isPlaying() const { return playing_ && !paused_; }
  // Seconds into the clip.
  float time() const { return time_; }
  void SetTime(float t);
  // Changes whenever playback restarts, so a mixer knows to jump.
  uint64_t playId() const { return playId_; }

  struct OneShot {
    AudioClipPtr clip;
    float volumeScale = 1.f;
    float time = 0.f;
    uint64_t id = 0;
  };
  const std::vector<OneShot>& oneShots() const { return oneShots_; }

  // Advances playback by `dt` seconds (the frame does it unless the app's audio is paused).
  void Advance(float dt);

 protected:
  // The first play-on-awake waits for Start, so a builder can set the clip after AddComponent.
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  uint64_t NextId();
  float time_ = 0.f;
  bool playing_ = false;
  bool paused_ = false;
  uint64_t playId_ = 0;
  uint64_t playCount_ = 0;
  bool started_ = false;
  std::vector<OneShot> oneShots_;
};

}  // namespace zv
