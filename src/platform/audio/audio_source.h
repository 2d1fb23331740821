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

  // Starts from the beginning, rising from silence over `fadeInSeconds` (0: at once).
  // While the app's sound is paused a clip that does not loop is not started at all, so
  // turning sound on later does not bring back every cue asked for meanwhile.
  void Play(float fadeInSeconds = 0.f);
  // Stops now as far as the game sees; what was playing sinks to silence over
  // `fadeOutSeconds` (the mixer's own few milliseconds when 0).
  void Stop(float fadeOutSeconds = 0.f);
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
  // A stopped playback still fading out.
  struct Tail {
    AudioClipPtr clip;
    float time = 0.f;
    float gain = 1.f;
    float fadePerSecond = 0.f;
    bool loop = false;
    uint64_t id = 0;
  };
  const std::vector<Tail>& tails() const { return tails_; }
  // The fade-in multiplier of the main playback (1 once risen).
  float fadeGain() const { return fadeGain_; }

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
  bool SoundPaused() const;
  float time_ = 0.f;
  bool playing_ = false;
  bool paused_ = false;
  uint64_t playId_ = 0;
  bool started_ = false;
  float fadeGain_ = 1.f;
  float fadeInPerSecond_ = 0.f;
  std::vector<OneShot> oneShots_;
  std::vector<Tail> tails_;
};

}  // namespace zv
