#pragma once
// An animation player with named clips, as plain state stepped by the frame time. A
// clip may carry key-framed tracks on the transforms of the object and its children;
// sampling writes them.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace zv {

enum class WrapMode { Default, Once, Loop, PingPong, ClampForever };

enum class TrackProperty { LocalPosition, LocalScale, LocalEuler };

struct AnimationKey {
  float time = 0.f;
  Vec3 value{0.f};
};

struct AnimationTrack {
  std::string path;  // child path from the animated object ("Body/Head"); empty for itself
  TrackProperty property = TrackProperty::LocalPosition;
  std::vector<AnimationKey> keys;  // in time order
  Vec3 Evaluate(float time) const;
};

struct AnimationClip {
  std::string name;
  float length = 1.f;
  WrapMode wrapMode = WrapMode::Default;
  std::vector<AnimationTrack> tracks;
};

class AnimationState {
 public:
  const std::string& name() const { return clip_->name; }
  const AnimationClip& clip() const { return *clip_; }
  float length() const { return clip_->length; }

  float time = 0.f;
  float speed = 1.f;
  float weight = 1.f;
  bool enabled = false;  // advancing and applied when sampled
  WrapMode wrapMode = WrapMode::Default;

  float normalizedTime() const { return clip_->length > 0.f ? time / clip_->length : 0.f; }
  void SetNormalizedTime(float t) { time = t * clip_->length; }

 private:
  friend class Animation;
  explicit AnimationState(std::shared_ptr<const AnimationClip> clip) : clip_(std::move(clip)) {}
  std::shared_ptr<const AnimationClip> clip_;
};

class Animation : public Component {
 public:
  std::string clip;  // the default clip's name
  bool playAutomatically = false;
  WrapMode wrapMode = WrapMode::Once;  // for states whose clip and state say Default

  void AddClip(AnimationClip clip);
  void RemoveClip(const std::string& name);
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  const AnimationClip* GetClip(const std::string& name) const;
  AnimationState* operator[](const std::string& name) { return State(name); }
  AnimationState* State(const std::string& name);
  const AnimationState* State(const std::string& name) const;

  // Plays the named clip (the default clip without a name) and stops the others; a clip
  // already playing goes on from where it is. False when there is no such clip.
  bool Play();
  bool Play(const std::string& name);
  // Stops every clip (or one) and rewinds it to the start.
  void Stop();
  void Stop(const std::string& name);
  void Rewind(const std::string& name);
  bool isPlaying() const;
  bool IsPlaying(const std::string& name) const;
  // The state last started with Play, or null.
  AnimationState* currentState() { return State(current_); }

  // Writes the poses of the enabled states at their current times.
  void Sample();
  // Advances the playing states by `dt` seconds and samples (the frame's Update).
  void Step(float dt);

 protected:
  void Start() override;
  void Update() override;

 private:
  WrapMode EffectiveWrap(const AnimationState& s) const;
  std::vector<std::unique_ptr<AnimationState>> states_;
  std::string current_;
};

}  // namespace zv
