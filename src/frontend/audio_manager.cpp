/*
 * Plays music, ambience and interface sounds by name. The constructor fills the clip library if it
 * is empty, pairs each row of a constant table with its clip, and gives each sound its own source
 * on one persistent object, so different sounds can overlap. Play and Stop find the sound by name
 * and apply its fade times. Effect clips sit in a separate list behind GetClip, so Kick can be
 * fetched there but not played here.
 */
#include "frontend/audio_manager.h"

#include "content/audio/game_clips.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/store/preferences_store.h"

namespace zv::game {

namespace {

// Music rises over a breath and sinks when the next scene's takes over.
constexpr float kMusicFadeIn = 1.5f;
constexpr float kMusicFadeOut = 1.5f;
// A result jingle cut by leaving the match sinks quickly rather than clicking off.
constexpr float kCueFadeOut = 0.3f;
// Balance on top of the loudness classes: music a step under the crowd's roar of a goal.
constexpr float kMusicVolume = 0.8f;
constexpr float kAmbienceVolume = 0.9f;

struct SoundRow {
  const char* name;
  float volume;
  bool loop;
  float fadeIn, fadeOut;
};

// The named sounds (clips come from the game's clip library by the same name).
constexpr SoundRow kSounds[] = {
    {"MainMenu", kMusicVolume, true, kMusicFadeIn, kMusicFadeOut},
    {"Morning", kMusicVolume, true, kMusicFadeIn, kMusicFadeOut},
    {"Evening", kMusicVolume, true, kMusicFadeIn, kMusicFadeOut},
    {"Night", kMusicVolume, true, kMusicFadeIn, kMusicFadeOut},
    {"CricketChirping", kAmbienceVolume, true, kMusicFadeIn, kMusicFadeOut},
    {"Crowd", kAmbienceVolume, true, kMusicFadeIn, kMusicFadeOut},
    {"MenuOpen", 1.f, false, 0.f, 0.f},
    {"MenuClose", 1.f, false, 0.f, 0.f},
    {"PopUpOpen", 1.f, false, 0.f, 0.f},
    {"PopUpClose", 1.f, false, 0.f, 0.f},
    {"NextPrevious", 1.f, false, 0.f, 0.f},
    {"Click", 1.f, false, 0.f, 0.f},
    {"Goal", 1.f, false, 0.f, kCueFadeOut},
    {"GoalCheerYahoo", 1.f, false, 0.f, kCueFadeOut},
    {"Win", 1.f, false, 0.f, kCueFadeOut},
    {"Lose", 1.f, false, 0.f, kCueFadeOut},
    {"Cheer", 1.f, false, 0.f, kCueFadeOut},
    {"LevelUp", 1.f, false, 0.f, 0.f},
    {"Beep", 1.f, false, 0.f, 0.f},
    {"GoBeep", 1.f, false, 0.f, 0.f},
    {"Whistle", 1.f, false, 0.f, 0.f},
};

}  // namespace

AudioManager::AudioManager(App& app) : app_(app) {
  // The zv:: is needed because the class has a nested AudioClips that hides the library's type.
  zv::AudioClips& library = app.Service<zv::AudioClips>();
  // Must come before the lookups below. A library that already holds clips is left as it is, which
  // avoids synthesising twice.
  if (library.all().empty()) RegisterSynthClips(library);
  for (const SoundRow& row : kSounds) {
    // The values follow the field order of Sound: pitch 1, spatialBlend 0, and an empty source
    // that the loop below fills in.
    sounds.push_back({row.name, library.Find(row.name), row.volume, 1.f, 0.f, {}, row.loop, row.fadeIn, row.fadeOut});
  }
  // Every effect clip is handed out: the goalpost's shield, weapons and devices.
  for (const SynthClipInfo& info : SynthClipTable()) {
    if (info.clipClass == ClipClass::Effect) clips.push_back({info.name, library.Find(info.name)});
  }

  GameObject* obj = app.persistentScene().CreateObject("AudioManager");
  holder_.Reset(obj);
  // Taken by reference, since the new source is stored back into the sound.
  for (Sound& s : sounds) {
    auto* source = obj->AddComponent<AudioSource>();
    source->clip = s.clip;
    source->volume = s.volume;
    source->pitch = s.pitch;
    source->spatialBlend = s.spatialBlend;
    source->loop = s.loop;
    s.source.Reset(source);
  }
  const int stored = app.Service<PreferencesStore>().GetInt(kSoundPreference, 1);
  // Sound is on when nothing is stored. A stored value other than 0 or 1 leaves the pause state
  // untouched.
  if (stored == 0 || stored == 1) ApplySound(stored == 1);
}

AudioManager& AudioManager::Instance() { return App::Current()->Service<AudioManager>(); }

// The pointer leads into the public sounds vector, so it is good only until that vector changes.
const AudioManager::Sound* AudioManager::Find(const std::string& name) const {
  for (const Sound& s : sounds) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

void AudioManager::Play(const std::string& name) {
  // Recorded before the lookup, so unknown names appear in the log too.
  played_.push_back(name);
  if (const Sound* s = Find(name)) {
    if (AudioSource* src = s->source.get()) src->Play(s->fadeIn);
  }
}

void AudioManager::Stop(const std::string& name) {
  stopped_.push_back(name);
  if (const Sound* s = Find(name)) {
    // The source reference can be empty, in which case the request is only recorded.
    if (AudioSource* src = s->source.get()) src->Stop(s->fadeOut);
  }
}

AudioClipPtr AudioManager::GetClip(const std::string& name) const {
  for (const AudioClips& c : clips) {
    if (c.name == name) return c.clip;
  }
  return nullptr;
}

// Changes only the current state; the stored preference is not written here.
void AudioManager::ApplySound(bool on) { app_.Service<Audio>().SetPaused(!on); }

// Read back from the audio service, so there is no second flag to keep in step.
bool AudioManager::isSoundOn() const { return !app_.Service<Audio>().paused(); }

bool AudioManager::IsPlaying(const std::string& name) const {
  const Sound* s = Find(name);
  return s && s->source && s->source->isPlaying();
}

}  // namespace zv::game
