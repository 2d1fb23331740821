#pragma once
// Shapes and facings: an object that always faces the camera, one that keeps a set
// heading (the camera's, the ball's, straight up or none), and a ring drawn as a line.
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv {
class LineRenderer;
class Transform;
}  // namespace zv

namespace zv::game {

class AlwaysRotate : public Component {
 public:
  Ref<GameObject> target;  // the main camera's object at creation; the ball for bots
  bool isCamForward = false;
  bool isAI = false;
  bool isAxisX = false;
  Vec3 scaleForward{1.f, 0.f, 1.f};

 protected:
  void Awake() override;
  void Update() override;
};

class LookAtCameraAlways : public Component {
 public:
  Ref<GameObject> m_transform;  // the main camera's object

 protected:
  void Awake() override;
  void LateUpdate() override;
};

class CircleWithLine : public Component {
 public:
  int segments = 50;
  float xradius = 1.f;
  float yradius = 1.f;
  Ref<LineRenderer> line;

 protected:
  void Start() override;
};

}  // namespace zv::game
