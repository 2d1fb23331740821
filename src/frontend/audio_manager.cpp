#include "frontend/audio_manager.h"

namespace zv::game {

AudioManager& AudioManager::Instance() { return App::Current()->Service<AudioManager>(); }
void AudioManager::Play(const std::string& name) { played_.push_back(name); }
void AudioManager::Stop(const std::string& name) { stopped_.push_back(name); }
void AudioManager::StopAmbience() { ambienceStopped_ = true; }

}  // namespace zv::game
