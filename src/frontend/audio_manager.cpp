#include "frontend/audio_manager.h"

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"

namespace zv::game {

namespace {
// The stadium ambience loops under the match.
constexpr const char* kAmbienceClips[] = {"Crowd", "Morning", "Evening", "Night", "Wind", "Rain", "CricketChirping"};
}  // namespace

AudioManager& AudioManager::Instance() { return App::Current()->Service<AudioManager>(); }

AudioSource* AudioManager::SourceFor(const std::string& name) {
  if (auto it = sources_.find(name); it != sources_.end() && it->second) return it->second.get();
  AudioClipPtr clip = app_.Service<AudioClips>().Find(name);
  if (!clip) return nullptr;
  if (!holder_) {
    GameObject* obj = app_.persistentScene().CreateObject("AudioManager");
    holder_.Reset(obj);
  }
  auto* source = holder_->AddComponent<AudioSource>();
  source->clip = clip;
  source->spatialBlend = 0.f;  // interface sounds: heard the same everywhere
  sources_[name].Reset(source);
  return source;
}

void AudioManager::Play(const std::string& name) {
  played_.push_back(name);
  if (AudioSource* s = SourceFor(name)) {
    s->Stop();
    s->Play();
  }
}

void AudioManager::Stop(const std::string& name) {
  stopped_.push_back(name);
  if (auto it = sources_.find(name); it != sources_.end() && it->second) it->second->Stop();
}

void AudioManager::StopAmbience() {
  ambienceStopped_ = true;
  for (const char* name : kAmbienceClips) {
    if (auto it = sources_.find(name); it != sources_.end() && it->second) it->second->Stop();
  }
}

bool AudioManager::IsPlaying(const std::string& name) const {
  auto it = sources_.find(name);
  return it != sources_.end() && it->second && it->second->isPlaying();
}

}  // namespace zv::game
