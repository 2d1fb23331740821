#pragma once
// Renders what an app would sound like: steps it frame by frame and mixes each frame's
// voices into a buffer, as the client's audio device would, without a device.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/voice_mixer.h"
#include "platform/core/app.h"

namespace zv::test_support {

class MixRender {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kFps = 60;

  explicit MixRender(App& app) : app_(app), mixer_(kRate) {}

  // Steps the app for `seconds` and appends the left channel of the mix.
  void Run(double seconds) {
    const int frames = static_cast<int>(seconds * kFps + 0.5);
    std::vector<float> stereo(2 * (kRate / kFps));
    for (int f = 0; f < frames; ++f) {
      app_.Step(1.0 / kFps);
      Audio& audio = app_.Service<Audio>();
      audio.PlaceListenerFromScene();
      mixer_.Update(audio.CollectVoices());
      mixer_.Mix(stereo.data(), kRate / kFps);
      for (size_t i = 0; i < stereo.size(); i += 2) left_.push_back(stereo[i]);
    }
  }
  size_t mark() const { return left_.size(); }
  const std::vector<float>& left() const { return left_; }
  VoiceMixer& mixer() { return mixer_; }

  // Largest change between neighbouring samples in [from, to).
  float LargestStep(size_t from, size_t to) const {
    float worst = 0.f;
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, left_.size()); ++i)
      worst = std::max(worst, std::abs(left_[i] - left_[i - 1]));
    return worst;
  }
  float Rms(size_t from, size_t to) const {
    double sum = 0.0;
    to = std::min(to, left_.size());
    for (size_t i = from; i < to; ++i) sum += double(left_[i]) * left_[i];
    return to > from ? static_cast<float>(std::sqrt(sum / static_cast<double>(to - from))) : 0.f;
  }
  float Peak(size_t from, size_t to) const {
    float p = 0.f;
    for (size_t i = from; i < std::min(to, left_.size()); ++i) p = std::max(p, std::abs(left_[i]));
    return p;
  }
  static size_t Samples(double seconds) { return static_cast<size_t>(seconds * kRate); }

 private:
  App& app_;
  VoiceMixer mixer_;
  std::vector<float> left_;
};

}  // namespace zv::test_support
