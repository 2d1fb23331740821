#pragma once
// Named sounds of the whole app (goal horn, cheers, menu clicks, ambience). The match
// asks for them by name; the full mixer of music and weather grows with the audio
// screens. Every request is recorded, so a headless match can be checked.
#include <string>
#include <vector>

#include "platform/core/app.h"

namespace zv::game {

class AudioManager : public AppService {
 public:
  explicit AudioManager(App&) {}
  static AudioManager& Instance();

  void Play(const std::string& name);
  void Stop(const std::string& name);
  void StopAmbience();

  const std::vector<std::string>& played() const { return played_; }
  const std::vector<std::string>& stopped() const { return stopped_; }
  bool ambienceStopped() const { return ambienceStopped_; }

 private:
  std::vector<std::string> played_;
  std::vector<std::string> stopped_;
  bool ambienceStopped_ = false;
};

}  // namespace zv::game
