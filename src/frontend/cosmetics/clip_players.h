#pragma once
// Behaviours that drive a model's animation player: random final animations in a row,
// a one-shot that removes its object when its clip is over, and a model that shows its
// clip's first pose again when it comes back on after being switched off mid-clip.
#include <array>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace zv {
class Animation;
struct AnimationClip;
}

namespace zv::game {

class FinalAnims : public Component {
 public:
  Ref<Animation> animation;
  std::array<std::string, 3> animations{"FinalAnim01", "FinalAnim02", "FinalAnim03"};

  // Plays one of the three at random, then the next when it is over, and so on.
  void PlayFinalAnimation();

 protected:
  void Awake() override;
};

// The three celebrations "FinalAnim01" (hops), "FinalAnim02" (a spin) and "FinalAnim03"
// (a squash and stretch), moving the character models at `modelPaths` from their rest pose.
std::vector<AnimationClip> FinalAnimClips(const std::vector<std::string>& modelPaths);

class ResetAnimation : public Component {
 public:
  static constexpr const char* kClip = "Goal";
  Ref<Animation> animation;

 protected:
  void Awake() override;
  void Start() override;

 private:
  Routine Run();
};

class ResetMainMenuAnim : public Component {
 public:
  Ref<Animation> anim;
  bool play = false;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;
};

}  // namespace zv::game
