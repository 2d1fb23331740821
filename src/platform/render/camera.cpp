/*
 * Converts points between world, camera, viewport and screen space, builds picking rays and
 * chooses the scene's camera. World points go through camera space and the perspective divide to
 * the viewport, then scale by the pixel size to the screen; the opposite direction undoes these
 * steps. Field of view and aspect are read on each call, so changes apply at once.
 */
#include "platform/render/camera.h"

#include <cmath>

#include "platform/core/app.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/render/screen.h"

namespace zv {

int Camera::pixelWidth() const { return targetW_ > 0 ? targetW_ : app().Service<Screen>().width(); }
int Camera::pixelHeight() const { return targetH_ > 0 ? targetH_ : app().Service<Screen>().height(); }

Vec3 Camera::WorldToCameraPoint(const Vec3& world) const {
  const Transform& t = transform();
  // Only position and rotation are undone, so z remains a distance in world units whatever the
  // object's scale.
  return glm::inverse(t.rotation()) * (world - t.position());
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  Vec3 c = WorldToCameraPoint(world);
  float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  // Points on the camera plane have no projection; keep them finite.
  float z = std::abs(c.z) < 1e-6f ? (c.z < 0.f ? -1e-6f : 1e-6f) : c.z;
  // At 90 degrees tanHalf is 1, so camera point (0, 5, 10) gives y = 0.5 and viewport height 0.75.
  float x = c.x / (z * tanHalf * aspect());
  float y = c.y / (z * tanHalf);
  // The unadjusted z is returned: a negative value marks a point behind the camera, whose x and y
  // come out mirrored.
  return {0.5f + 0.5f * x, 0.5f + 0.5f * y, c.z};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const {
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
  return {s.x / static_cast<float>(pixelWidth()), s.y / static_cast<float>(pixelHeight()), s.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
  float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  // Scales by the depth that projection divided by, so depth 0 yields the camera position for any
  // x and y.
  Vec3 c{(v.x * 2.f - 1.f) * tanHalf * aspect() * v.z, (v.y * 2.f - 1.f) * tanHalf * v.z, v.z};
  const Transform& t = transform();
  return t.position() + t.rotation() * c;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(const Vec3& v) const {
  // The z of v is ignored; the ray starts on the near plane, and the second point one unit deeper
  // gives its direction.
  Vec3 nearPoint = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
  Vec3 farPoint = ViewportToWorldPoint({v.x, v.y, nearClipPlane + 1.f});
  return {nearPoint, Normalized(farPoint - nearPoint)};
}

Ray Camera::ScreenPointToRay(const Vec3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

Camera* MainCamera(const Scene& scene) {
  for (GameObject* go : scene.FindGameObjectsWithTag("MainCamera")) {
    if (auto* cam = go->GetComponent<Camera>(); cam && cam->isActiveAndEnabled()) return cam;
  }
  return nullptr;
}

Camera* CurrentCamera(const Scene& scene) {
  if (Camera* main = MainCamera(scene)) return main;
  Camera* best = nullptr;
  for (Camera* cam : scene.FindObjectsOfType<Camera>()) {
    if (!cam->enabled()) continue;
    // The strict comparison keeps the first camera found when depths tie.
    if (!best || cam->depth > best->depth) best = cam;
  }
  return best;
}

}  // namespace zv
