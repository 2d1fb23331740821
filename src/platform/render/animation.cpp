/*
 * Advances named clip states and writes their key-framed poses onto the transforms of the object
 * and its children. Update passes the frame time to Step, which moves the time of each enabled
 * state, deals with clip ends and then calls Sample to evaluate and blend the tracks. Playback
 * lives in each state's time and enabled flag; Play, Stop and Rewind change these without touching
 * a transform, so a stopped object keeps its last written pose.
 */
#include "platform/render/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/app.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"

namespace zv {

Vec3 AnimationTrack::Evaluate(float t) const {
  if (keys.empty()) return Vec3(0.f);
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The early returns ensure that a key later than t and one before it both exist. With keys at 0,
  // 1 and 3, t = 2 picks 1 and 3 and gives f = 0.5. The search depends on the keys being in time
  // order.
  auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimationKey& k) { return v < k.time; });
  const AnimationKey& b = *it;
  const AnimationKey& a = *(it - 1);
  float span = b.time - a.time;
  float f = span > 0.f ? (t - a.time) / span : 1.f;
  return a.value + (b.value - a.value) * f;
}

void Animation::AddClip(AnimationClip c) {
  // Copied before c is moved from, since the name is still needed below.
  std::string name = c.name;
  auto ptr = std::make_shared<const AnimationClip>(std::move(c));
  for (auto& s : states_) {
    if (s->name() == name) {
      // Only the clip is swapped: time, speed, weight and enabled stay, so a playing state carries
      // on in the new clip.
      s->clip_ = ptr;
      return;
    }
  }
  states_.push_back(std::unique_ptr<AnimationState>(new AnimationState(ptr)));
  if (clip.empty()) clip = name;
}

void Animation::RemoveClip(const std::string& name) {
  // Destroys the state, so pointers got from State for this name end here. The default clip name
  // is left alone.
  states_.erase(std::remove_if(states_.begin(), states_.end(), [&](auto& s) { return s->name() == name; }),
                states_.end());
}

const AnimationClip* Animation::GetClip(const std::string& name) const {
  const AnimationState* s = State(name);
  return s ? &s->clip() : nullptr;
}

AnimationState* Animation::State(const std::string& name) {
  for (auto& s : states_) {
    if (s->name() == name) return s.get();
  }
  return nullptr;
}

const AnimationState* Animation::State(const std::string& name) const {
  for (auto& s : states_) {
    if (s->name() == name) return s.get();
  }
  return nullptr;
}

bool Animation::Play() { return Play(clip); }

bool Animation::Play(const std::string& name) {
  AnimationState* target = State(name);
  // An unknown name leaves whatever is playing undisturbed.
  if (!target) return false;
  for (auto& s : states_) {
    if (s.get() != target && s->enabled) {
      s->enabled = false;
      s->time = 0.f;
    }
  }
  target->enabled = true;
  current_ = name;
  return true;
}

void Animation::Stop() {
  for (auto& s : states_) {
    s->enabled = false;
    s->time = 0.f;
  }
}

void Animation::Stop(const std::string& name) {
  if (AnimationState* s = State(name)) {
    s->enabled = false;
    s->time = 0.f;
  }
}

void Animation::Rewind(const std::string& name) {
  if (AnimationState* s = State(name)) s->time = 0.f;
}

bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](auto& s) { return s->enabled; });
}

bool Animation::IsPlaying(const std::string& name) const {
  const AnimationState* s = State(name);
  return s && s->enabled;
}

// The state's own mode wins, then the clip's, then the component's. The result is never Default,
// so callers need not handle it.
WrapMode Animation::EffectiveWrap(const AnimationState& s) const {
  if (s.wrapMode != WrapMode::Default) return s.wrapMode;
  if (s.clip().wrapMode != WrapMode::Default) return s.clip().wrapMode;
  return wrapMode == WrapMode::Default ? WrapMode::Once : wrapMode;
}

void Animation::Sample() {
  for (auto& s : states_) {
    if (!s->enabled || s->weight <= 0.f) continue;
    float t = s->time;
    WrapMode w = EffectiveWrap(*s);
    float len = s->length();
    if (len > 0.f) {
      if (w == WrapMode::Loop) {
        // fmod keeps the sign of t: with length 2, -0.5 stays -0.5 and is shifted to 1.5.
        t = std::fmod(t, len);
        if (t < 0.f) t += len;
      } else if (w == WrapMode::PingPong) {
        // Folds time over a there-and-back trip of twice the length: with length 2, t = 3 gives 4
        // - 3 = 1 on the way back.
        float m = std::fmod(std::abs(t), 2.f * len);
        t = m > len ? 2.f * len - m : m;
      } else {
        t = std::clamp(t, 0.f, len);
      }
    }
    // Each track blends from the transform's current value, so a later state mixes over what
    // earlier ones wrote, and at weight 1 replaces it. A partial weight moves closer to the pose
    // with every call.
    float weight = std::min(s->weight, 1.f);
    for (const AnimationTrack& track : s->clip().tracks) {
      Transform* target = track.path.empty() ? &transform() : transform().Find(track.path);
      if (!target) continue;
      Vec3 v = track.Evaluate(t);
      switch (track.property) {
        case TrackProperty::LocalPosition:
          target->SetLocalPosition(Lerp(target->localPosition(), v, weight));
          break;
        case TrackProperty::LocalScale: target->SetLocalScale(Lerp(target->localScale(), v, weight)); break;
        case TrackProperty::LocalEuler:
          // Keys are interpolated as angles in Evaluate; only the blend with the current rotation
          // is spherical.
          target->SetLocalRotation(Slerp(target->localRotation(), Euler(v), weight));
          break;
      }
    }
  }
}

void Animation::Step(float dt) {
  bool any = false;
  for (auto& s : states_) {
    if (!s->enabled) continue;
    any = true;
    s->time += dt * s->speed;
    float len = s->length();
    WrapMode w = EffectiveWrap(*s);
    // Backward play ends at 0, so a Once state started backwards from time 0 finishes in its first
    // step. Loop and PingPong times run on past the end and are folded in Sample.
    bool pastEnd = s->speed >= 0.f ? s->time >= len : s->time <= 0.f;
    if (!pastEnd) continue;
    if (w == WrapMode::Once) {
      // show the last pose, then stop and rewind
      s->time = s->speed >= 0.f ? len : 0.f;
      // Must come before the state is disabled, because Sample skips disabled states. It writes
      // the other enabled states too; the call after the loop writes them again at their final
      // times.
      Sample();
      s->enabled = false;
      s->time = 0.f;
    } else if (w == WrapMode::ClampForever) {
      s->time = std::clamp(s->time, 0.f, len);
    }
  }
  if (any) Sample();
}

void Animation::Start() {
  if (playAutomatically) Play();
}

void Animation::Update() { Step(app().time().deltaTime()); }

}  // namespace zv
