#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/app.h"

namespace zv {

uint64_t AudioSource::NextId() {
  // object ids are unique per app; the low bits count this source's playbacks
  return (gameObject().id() << 24) + (++playCount_ & 0xFFFFFF);
}

void AudioSource::Play() {
  if (!clip) return;
  playId_ = NextId();
  time_ = 0.f;
  playing_ = true;
  paused_ = false;
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0.f;
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::SetTime(float t) {
  time_ = std::max(0.f, t);
  playId_ = NextId();
}

void AudioSource::PlayOneShot(AudioClipPtr c, float volumeScale) {
  if (!c) return;
  oneShots_.push_back({std::move(c), volumeScale, 0.f, NextId() | (1ull << 63)});
}

void AudioSource::Advance(float dt) {
  float step = dt * std::abs(pitch);
  if (playing_ && !paused_ && clip) {
    time_ += step;
    float len = clip->length();
    if (time_ >= len) {
      if (loop && len > 0.f) {
        time_ = std::fmod(time_, len);
      } else {
        playing_ = false;
        time_ = 0.f;
      }
    }
  }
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
  if (started_ && playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
  oneShots_.clear();
}

void AudioSource::Update() {
  auto* audio = app().FindService<Audio>();
  if (audio && audio->paused()) return;
  Advance(app().time().unscaledDeltaTime());
}

}  // namespace zv
