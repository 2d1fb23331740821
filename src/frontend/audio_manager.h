#pragma once
// The game's named music and interface sounds, played from one object that lives for the
// whole run and survives scene changes, and the named clips other parts play through
// their own sources. Every request is also recorded, so a headless match can be checked.
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/app.h"
#include "platform/core/ref.h"

namespace zv {
class AudioSource;
}

namespace zv::game {

// The preferences key of the sound setting: 1 on, 0 off.
inline constexpr const char* kSoundPreference = "Sound";

class AudioManager : public AppService {
 public:
  // One named sound with its own source.
  struct Sound {
    std::string name;
    AudioClipPtr clip;
    float volume = 1.f;
    float pitch = 1.f;
    float spatialBlend = 0.f;
    Ref<AudioSource> source;
    bool loop = false;
    // Music and ambience rise and sink; a cue starts at once.
    float fadeIn = 0.f;
    float fadeOut = 0.f;
  };
  // A named clip handed out for another part's own source.
  struct AudioClips {
    std::string name;
    AudioClipPtr clip;
  };

  // Builds the tables and one source per sound, on the app's object that outlives
  // scenes, and applies the stored sound setting.
  explicit AudioManager(App& app);
  static AudioManager& Instance();

  std::vector<Sound> sounds;
  std::vector<AudioClips> clips;

  // The first sound of that name from its start; nothing for an unknown name.
  void Play(const std::string& name);
  // The first sound of that name sinks away; nothing for an unknown name.
  void Stop(const std::string& name);
  // The clip of the first entry of that name, or none.
  AudioClipPtr GetClip(const std::string& name) const;

  // What the settings call: off pauses every source of the app (held in place, nothing
  // new heard), on resumes them.
  void ApplySound(bool on);
  bool isSoundOn() const;

  const std::vector<std::string>& played() const { return played_; }
  const std::vector<std::string>& stopped() const { return stopped_; }
  bool IsPlaying(const std::string& name) const;

 private:
  const Sound* Find(const std::string& name) const;

  App& app_;
  Ref<GameObject> holder_;
  std::vector<std::string> played_;
  std::vector<std::string> stopped_;
};

}  // namespace zv::game
