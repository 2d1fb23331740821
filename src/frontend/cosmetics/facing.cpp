/*
 * Turns objects and draws a ring, working on the component's own transform. The two camera-related
 * components look up the main camera's object once, in Awake, and then use that reference each
 * frame; without a camera at that moment it stays unset. For bots, AlwaysRotate replaces it with
 * the ball, looked up anew in each Update. The ring is computed once, in Start.
 */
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
constexpr const char* kBallTag = "Ball";
constexpr float kDegToRad = 3.14159265358979f / 180.f;
}  // namespace

void AlwaysRotate::Awake() {
  if (Camera* cam = MainCamera(scene())) target.Reset(&cam->gameObject());
}

void AlwaysRotate::Update() {
  auto flat = [](Vec3 v) { return Vec3{v.x, 0.f, v.z}; };
  if (isCamForward && isAI) {
    GameObject* ball = scene().FindWithTag(kBallTag);
    if (!ball) return;
    target.Reset(ball);
    const Vec3 to = ball->transform().position() - transform().position();
    // Normalizing a zero vector gives no usable direction, so the current rotation is kept when
    // both positions coincide.
    if (glm::length(to) <= 0.f) return;
    const Vec3 heading = flat(glm::normalize(to) * scaleForward);
    // A ball straight overhead flattens to zero length, which has no heading to look along.
    if (glm::length(heading) > 0.f) transform().SetRotation(LookRotation(heading));
  } else if (isCamForward) {
    GameObject* t = target.get();
    if (!t) return;
    const Vec3 heading = flat(t->transform().forward());
    if (glm::length(heading) > 0.f) transform().SetRotation(LookRotation(heading));
  } else {
    transform().SetRotation(isAxisX ? Euler({-90.f, 0.f, 0.f}) : kIdentity);
  }
}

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
  // Points are relative to the object, so the ring moves and turns with it.
  l->useWorldSpace = false;
  std::vector<Vec3> points;
  // One point more than there are segments closes the ring: 50 segments give 51 points, the first
  // at 20 degrees and the last at 380.
  for (int k = 0; k <= segments; ++k) {
    const float a = (kCircleStartDegrees + static_cast<float>(k) * 360.f / static_cast<float>(segments)) * kDegToRad;
    points.push_back({std::sin(a) * xradius, 0.f, std::cos(a) * yradius});
  }
  l->SetPositions(std::move(points));
}

}  // namespace zv::game
