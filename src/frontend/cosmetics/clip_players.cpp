/*
 * Picks, builds and rewinds animation clips through the shared player and its per-clip state.
 * FinalAnims starts a random clip and schedules its own next call for when that clip ends, so one
 * call keeps the chain going. FinalAnimClips builds clips under the names that chain uses by
 * default. ResetAnimation destroys its object after a clip's length, while ResetMainMenuAnim
 * records in Update whether a clip is part-way, which OnEnable later reads.
 */
#include "frontend/cosmetics/clip_players.h"

#include "platform/core/app.h"
#include "platform/core/random.h"
#include "platform/render/animation.h"

namespace zv::game {

void FinalAnims::Awake() { animation.Reset(GetComponent<Animation>()); }

void FinalAnims::PlayFinalAnimation() {
  Animation* anim = animation.get();
  if (!anim) return;
  const std::string& name = animations[static_cast<size_t>(app().Service<Random>().Range(0, 3))];
  AnimationState* state = anim->State(name);
  if (!state) return;
  // Time goes back to zero before Play, so a clip drawn twice in a row starts over from its first
  // key.
  anim->clip = name;
  state->speed = 1.f;
  state->time = 0.f;
  anim->Play(name);
  // a clip of no length would call itself in the same frame for ever
  if (state->length() > 0.f) Invoke("PlayFinalAnimation", state->length(), [this] { PlayFinalAnimation(); });
}

std::vector<AnimationClip> FinalAnimClips(const std::vector<std::string>& modelPaths) {
  auto clip = [&](const char* name, float length, TrackProperty property, std::vector<AnimationKey> keys) {
    AnimationClip c{name, length, WrapMode::Once, {}};
    // Each model path gets its own track with the same keys, so the models move in step.
    for (const std::string& path : modelPaths) c.tracks.push_back({path, property, keys});
    return c;
  };
  std::vector<AnimationClip> clips;
  clips.push_back(clip("FinalAnim01", 1.2f, TrackProperty::LocalPosition,
                       {{0.f, Vec3(0.f)}, {0.3f, {0.f, 0.8f, 0.f}}, {0.6f, Vec3(0.f)}, {0.9f, {0.f, 0.8f, 0.f}}, {1.2f, Vec3(0.f)}}));
  // The spin ends at 360 degrees, the facing it began with, so the model finishes at rest.
  clips.push_back(clip("FinalAnim02", 1.f, TrackProperty::LocalEuler,
                       {{0.f, Vec3(0.f)}, {0.5f, {0.f, 180.f, 0.f}}, {1.f, {0.f, 360.f, 0.f}}}));
  clips.push_back(clip("FinalAnim03", 1.2f, TrackProperty::LocalScale,
                       {{0.f, Vec3(1.f)}, {0.25f, {1.2f, 0.8f, 1.2f}}, {0.55f, {0.9f, 1.25f, 0.9f}}, {0.9f, Vec3(1.f)}, {1.2f, Vec3(1.f)}}));
  return clips;
}

void ResetAnimation::Awake() { animation.Reset(GetComponent<Animation>()); }

void ResetAnimation::Start() { StartRoutine(Run()); }

Routine ResetAnimation::Run() {
  // Stays zero without a player or a clip named kClip; the object then goes after a zero wait.
  double length = 0.0;
  if (Animation* anim = animation.get()) {
    anim->Play();
    if (const AnimationClip* clip = anim->GetClip(kClip)) length = clip->length;
  }
  co_await Wait(length);
  scene().Destroy(&gameObject());
}

void ResetMainMenuAnim::Awake() { anim.Reset(GetComponent<Animation>()); }

void ResetMainMenuAnim::Update() {
  Animation* a = anim.get();
  const AnimationState* s = a ? a->currentState() : nullptr;
  // Both bounds are strict: a clip at 0.4 sets the flag, one at exactly 0 or 1 does not.
  play = s && s->enabled && s->normalizedTime() > 0.f && s->normalizedTime() < 1.f;
}

void ResetMainMenuAnim::OnEnable() {
  if (!play) return;
  play = false;
  Animation* a = anim.get();
  AnimationState* s = a ? a->currentState() : nullptr;
  if (!s) return;
  // State is enabled and given full weight first, so that Sample can pose the model at the clip's
  // start straight away.
  s->enabled = true;
  s->weight = 1.f;
  s->SetNormalizedTime(0.f);
  a->Sample();
}

}  // namespace zv::game
