#include "frontend/cosmetics/facing.h"

#include <cmath>

#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"

namespace zv::game {

namespace {
// Where the ring's first point sits, in degrees round from the object's forward.
constexpr float kCircleStartDegrees = 20.f;
constexpr float kDegToRad = 3.14159265358979f / 180.f;
}  // namespace

void LookAtCameraAlways::Awake() {
  if (Camera* cam = MainCamera(scene())) m_transform.Reset(&cam->gameObject());
}

void LookAtCameraAlways::LateUpdate() {
  if (GameObject* cam = m_transform.get()) transform().LookAt(cam->transform());
}

void CircleWithLine::Start() {
  LineRenderer* l = GetComponent<LineRenderer>();
  line.Reset(l);
  if (!l || segments <= 0) return;
  l->useWorldSpace = false;
  std::vector<Vec3> points;
  for (int k = 0; k <= segments; ++k) {
    const float a = (kCircleStartDegrees + static_cast<float>(k) * 360.f / static_cast<float>(segments)) * kDegToRad;
    points.push_back({std::sin(a) * xradius, 0.f, std::cos(a) * yradius});
  }
  l->SetPositions(std::move(points));
}

}  // namespace zv::game
