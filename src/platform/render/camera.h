#pragma once
// Perspective camera. Camera space: +x right, +y up, +z forward (the object's forward).
// Viewport: (0, 0) bottom left to (1, 1) top right, z = distance along forward.
// Screen: pixels from the bottom left, z as in the viewport.
#include "platform/core/component.h"
#include "platform/render/color.h"

namespace zv {

class Scene;

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClear { Skybox, SolidColor };

class Camera : public Component {
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.f;
  CameraClear clearFlags = CameraClear::Skybox;
  Color backgroundColor = Color::Bytes(49, 77, 121);
  int depth = 0;

  // Pixel size of what the camera draws into: the app's Screen unless set here.
  int pixelWidth() const;
  int pixelHeight() const;
  void SetTargetSize(int w, int h) {
    targetW_ = w;
    targetH_ = h;
  }
  float aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

  Vec3 WorldToCameraPoint(const Vec3& world) const;
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 ViewportToScreenPoint(const Vec3& v) const;
  Vec3 ScreenToViewportPoint(const Vec3& s) const;
  Ray ViewportPointToRay(const Vec3& viewport) const;
  Ray ScreenPointToRay(const Vec3& screen) const;

 private:
  int targetW_ = 0;
  int targetH_ = 0;
};

// The first enabled camera on an active object tagged "MainCamera", or null.
Camera* MainCamera(const Scene& scene);
// The main camera, else the enabled camera with the highest depth, else null.
Camera* CurrentCamera(const Scene& scene);

}  // namespace zv
