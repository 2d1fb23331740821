#pragma once
// Material and outline fades on a 0.01 s tick: the dissolve that removes an object, the
// dissolve-and-reappear of a body, and an outline that fades as the camera comes near.
#include <array>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/render/material.h"

namespace zv {
class MeshRenderer;
class Outline;
}  // namespace zv

namespace zv::game {

// The tick of every fade here; each step uses the last frame's duration.
inline constexpr double kFadeTick = 0.01;

class Timed : public Component {
 public:
  float destructionSpeed = 0.1f;
  std::array<MaterialPtr, 2> m_Mats{};
  MaterialPtr m_Mat;  // whose "_Color" the second material takes
  float m_fTime = 0.f;
  bool isDone = false;

 protected:
  void Start() override;

 private:
  void Tick();
};

class TimedRespawn : public Component {
 public:
  Ref<MeshRenderer> mainBody;
  Ref<MeshRenderer> myBody;
  float destructionSpeed = 0.1f;
  MaterialPtr m_Mat;  // takes "_cutoff"
  float m_fTime = 1.f;
  bool isDone = false;

  // Fades `myBody` out and back in, with `mainBody` hidden meanwhile.
  void Enable();

 private:
  void FadeOut();
  void FadeIn();
  void Write();
};

class LensFlareBrightnessControl : public Component {
 public:
  static constexpr float kFarWidth = 1.5f;
  // The camera counts as near within this square-rooted distance (36 m).
  static constexpr float kNearRoot = 6.f;
  Ref<Outline> outline;
  float fadeDuration = 1.f;
  bool inDistance = false;

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Fade();
};

}  // namespace zv::game
