#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/app.h"

namespace zv {

uint64_t AudioSource::NextId() {
  // App-wide: the object's id and a count of this source's playbacks gave every source of
  // one object the same ids, and the mixer played only one of them (the music vanished
  // under the crowd, one result jingle under the other).
  return app().Service<Audio>().NextVoiceId();
}

bool AudioSource::SoundPaused() const {
  auto* audio = app().FindService<Audio>();
  return audio && audio->paused();
}

void AudioSource::Play(float fadeInSeconds) {
  // A loop may start during a pause; it waits at its beginning until sound returns.
  if (!clip || (!loop && SoundPaused())) return;
  if (playing_) Stop();  // a restart lets the old playback sink away under the new one
  playId_ = NextId();
  time_ = 0.f;
  playing_ = true;
  paused_ = false;
  fadeGain_ = fadeInSeconds > 0.f ? 0.f : 1.f;
  fadeInPerSecond_ = fadeInSeconds > 0.f ? 1.f / fadeInSeconds : 0.f;
}

void AudioSource::Stop(float fadeOutSeconds) {
  if (playing_ && fadeOutSeconds > 0.f && clip) {
    // The tail keeps the old id, so a mixer sees the same playback going on. It sinks from the
    // level reached: at 0.5 with a 2 second fade it is silent after 1 second.
    tails_.push_back({clip, time_, fadeGain_, 1.f / fadeOutSeconds, loop, playId_});
  }
  playing_ = false;
  paused_ = false;
  time_ = 0.f;
  fadeGain_ = 1.f;
  fadeInPerSecond_ = 0.f;
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::SetTime(float t) {
  time_ = std::max(0.f, t);
  // The new id tells a mixer that the position has jumped.
  playId_ = NextId();
}

void AudioSource::PlayOneShot(AudioClipPtr c, float volumeScale) {
  if (!c || SoundPaused()) return;
  // The top bit marks the ids of one-shots.
  oneShots_.push_back({std::move(c), volumeScale, 0.f, NextId() | (1ull << 63)});
}

void AudioSource::Advance(float dt) {
  // Pitch scales the position but not the fades: at pitch 2, a 0.1 second frame moves 0.2 seconds
  // into the clip. The sign is dropped, so the position never runs backwards.
  float step = dt * std::abs(pitch);
  if (playing_ && !paused_ && clip) {
    fadeGain_ = std::min(1.f, fadeGain_ + dt * fadeInPerSecond_);
    time_ += step;
    float len = clip->length();
    if (time_ >= len) {
      if (loop && len > 0.f) {
        // Keeping the remainder holds the loop in time: 3.2 in a 3 second clip becomes 0.2.
        time_ = std::fmod(time_, len);
      } else {
        playing_ = false;
        time_ = 0.f;
      }
    }
  }
  for (Tail& t : tails_) {
    t.time += step;
    t.gain -= dt * t.fadePerSecond;
    float len = t.clip->length();
    if (t.loop && len > 0.f && t.time >= len) t.time = std::fmod(t.time, len);
  }
  tails_.erase(std::remove_if(tails_.begin(), tails_.end(),
                              [](const Tail& t) { return t.gain <= 0.f || t.time >= t.clip->length(); }),
               tails_.end());
  for (auto& s : oneShots_) s.time += step;
  oneShots_.erase(std::remove_if(oneShots_.begin(), oneShots_.end(),
                                 [](const OneShot& s) { return s.time >= s.clip->length(); }),
                  oneShots_.end());
}

void AudioSource::Start() {
  started_ = true;
  if (playOnAwake) Play();
}

void AudioSource::OnEnable() {
  // Before Start this does nothing; later, enabling plays from the beginning, as OnDisable stopped
  // the source.
  if (started_ && playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
  oneShots_.clear();
  tails_.clear();
}

void AudioSource::Update() {
  auto* audio = app().FindService<Audio>();
  if (audio && audio->paused()) return;
  Advance(app().time().unscaledDeltaTime());
}

}  // namespace zv
