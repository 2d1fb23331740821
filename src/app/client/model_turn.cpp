/*
 * Derives a heading for each body from its movement and turns its model's meshes towards it.
 * Update rebuilds the turns from the positions it stored on its previous call, and Turned then
 * looks them up by object pointer, so Update has to come first in a frame.
 */
#include "app/client/model_turn.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh_renderer.h"

namespace zv::client {

namespace {

constexpr const char* kModelName = "Model";

float YawOf(Vec3 v) { return std::atan2(v.x, v.z); }

// Brings an angle into the range from -pi to pi: 3.5 becomes about -2.78. fmod keeps the sign of
// its input, hence the correction for negative results.
float WrapPi(float a) {
  constexpr float kTwoPi = 6.28318530718f;
  a = std::fmod(a + 3.14159265359f, kTwoPi);
  if (a < 0.f) a += kTwoPi;
  return a - 3.14159265359f;
}

GameObject* ModelChild(GameObject& body) {
  for (Transform* t : body.transform().children()) {
    if (t->gameObject().name() == kModelName) return &t->gameObject();
  }
  return nullptr;
}

}  // namespace

void ModelTurns::Update(Scene& scene, float dt) {
  ++frame_;
  turns_.clear();
  for (Rigidbody* rb : scene.FindObjectsOfType<Rigidbody>()) {
    GameObject& body = rb->gameObject();
    GameObject* model = ModelChild(body);
    if (!model) continue;
    const Transform& t = body.transform();
    Vec3 pos = t.position();
    State& s = bodies_[body.id()];
    float rootYaw = YawOf(t.rotation() * Vec3(0.f, 0.f, 1.f));
    if (!s.seen) {
      s.heading = rootYaw;
      s.seen = true;
    } else if (dt > 0.f) {
      Vec3 step = pos - s.lastPos;
      step.y = 0.f;
      float speed = glm::length(step) / dt;
      if (speed >= kMinSpeed) {
        float target = YawOf(step);
        // The inner wrap picks the short way round: from 3.0 to -3.0 it turns by +0.28, not -6.
        // The exponential makes the smoothing independent of the frame rate; at 1/60 s it covers
        // about 21% of the gap.
        s.heading = WrapPi(s.heading + WrapPi(target - s.heading) * (1.f - std::exp(-kResponse * dt)));
      }
    }
    s.lastPos = pos;
    s.frame = frame_;
    float delta = WrapPi(s.heading - rootYaw);
    if (std::abs(delta) < 1e-4f) continue;
    // Read from right to left: move the body's position to the origin, turn about the vertical,
    // move back.
    turns_[model] = glm::translate(Mat4(1.f), pos) * glm::rotate(Mat4(1.f), delta, Vec3(0.f, 1.f, 0.f)) *
                    glm::translate(Mat4(1.f), -pos);
  }
  // bodies gone from the scene
  for (auto it = bodies_.begin(); it != bodies_.end();) {
    it = it->second.frame == frame_ ? std::next(it) : bodies_.erase(it);
  }
}

Mat4 ModelTurns::Turned(const MeshRenderer& r, const Mat4& world) const {
  if (turns_.empty()) return world;
  for (const Transform* t = &r.transform(); t; t = t->parent()) {
    auto it = turns_.find(&t->gameObject());
    if (it != turns_.end()) return it->second * world;
  }
  return world;
}

float ModelTurns::HeadingOf(const GameObject& body) const {
  auto it = bodies_.find(body.id());
  return it == bodies_.end() ? 0.f : it->second.heading;
}

}  // namespace zv::client
