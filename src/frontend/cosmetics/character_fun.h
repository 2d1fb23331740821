#pragma once
// The menu character the player can spin with a drag and set off with a tap.
#include <array>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/pointer.h"

namespace zv {
class Animation;
class AudioSource;
}  // namespace zv

namespace zv::game {

struct CharAnims {
  std::string name;
  Ref<Animation> animation;
  std::array<std::string, 2> animationClips;
  std::array<AudioClipPtr, 2> voiceClips{};
};

// Sits on the control that takes the pointer; turns `character` (its own object when unset).
class CharacterFun : public Component,
                     public ui::PointerDownHandler,
                     public ui::PointerUpHandler,
                     public ui::DragHandler {
 public:
  // A press held this long (seconds) and no longer is a tap.
  static constexpr float kTapMin = 0.02f, kTapMax = 0.1f;
  static constexpr float kDegreesPerUnit = 0.017453292f;

  Ref<GameObject> character;
  float rotSpeed = 20.f;
  float rotationDamping = 20.f;
  bool isMouseDrag = false;
  Quat defaultRot{1.f, 0.f, 0.f, 0.f};
  Ref<Animation> funAnim;  // the player that played the last tap's clip
  Ref<AudioSource> funAudio;
  bool isMouseEnter = false;
  float timer = 0.f;
  std::vector<CharAnims> charAnims;  // by character index
  bool canAnimate = true;

  void OnPointerDown(const ui::PointerEventData&) override;
  void OnPointerUp(const ui::PointerEventData&) override;
  // Pointer motion in canvas units, y down.
  void OnDrag(const ui::PointerEventData&) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  Transform& Turned() const;
  void PlayFun();
};

}  // namespace zv::game
