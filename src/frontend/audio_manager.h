#pragma once
// Named sounds of the whole app (goal horn, cheers, menu clicks, ambience), played from
// one object that survives scene changes. Every request is also recorded, so a headless
// match can be checked; the music and weather mix grows with the audio screens.
#include <map>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/ref.h"

namespace zv {
class AudioSource;
}

namespace zv::game {

class AudioManager : public AppService {
 public:
  explicit AudioManager(App& app) : app_(app) {}
  static AudioManager& Instance();

  // Plays the clip of that name from the start; unknown names are only recorded.
  void Play(const std::string& name);
  void Stop(const std::string& name);
  void StopAmbience();

  const std::vector<std::string>& played() const { return played_; }
  const std::vector<std::string>& stopped() const { return stopped_; }
  bool ambienceStopped() const { return ambienceStopped_; }
  bool IsPlaying(const std::string& name) const;

 private:
  AudioSource* SourceFor(const std::string& name);

  App& app_;
  Ref<GameObject> holder_;
  std::map<std::string, Ref<AudioSource>> sources_;
  std::vector<std::string> played_;
  std::vector<std::string> stopped_;
  bool ambienceStopped_ = false;
};

}  // namespace zv::game
