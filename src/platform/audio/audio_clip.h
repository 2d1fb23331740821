/*
 * Defines a sound clip as raw samples with a rate, and the registry that shares clips by name.
 * Clips are handed out as shared pointers to const, so a holder keeps its clip even after the name
 * is given to another.
 */
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/app.h"

namespace zv {

// Mono samples in -1..1 at a fixed rate.
struct AudioClip {
  static constexpr int kSampleRate = 44100;
  std::string name;
  int sampleRate = kSampleRate;
  std::vector<float> samples;
  // 22050 samples at 44100 give 0.5 seconds; a rate of zero or less counts as empty.
  float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.f; }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// The app's clips by name.
class AudioClips : public AppService {
 public:
  explicit AudioClips(App&) {}
  AudioClipPtr Add(AudioClip clip);
  AudioClipPtr Find(const std::string& name) const;
  const std::map<std::string, AudioClipPtr>& all() const { return clips_; }

 private:
  std::map<std::string, AudioClipPtr> clips_;
};

}  // namespace zv
