#pragma once
// Turns a character's model to face where it runs: a visual turn of the "Model" child of a
// body, smoothed over a few frames, drawn only; the body and its physics stay as they are.
// Works from the body's movement between frames, so remote characters turn too.
#include <cstdint>
#include <unordered_map>

#include "platform/core/app.h"

namespace zv {
class GameObject;
class MeshRenderer;
}

namespace zv::client {

class ModelTurns {
 public:
  // Slower than this (m/s, across the ground) the model keeps its heading: a standing
  // character does not spin on jitter.
  static constexpr float kMinSpeed = 0.6f;
  // How quickly the heading catches up with the running direction (1/s): about a tenth
  // of a second for most of a turn, quick but not a snap.
  static constexpr float kResponse = 14.f;

  void Update(Scene& scene, float dt);
  // The world matrix of a mesh, turned with its model when it is part of one.
  Mat4 Turned(const MeshRenderer& r, const Mat4& world) const;
  // The heading (radians, 0 along +z, towards +x) drawn for the body's model; 0 if unknown.
  float HeadingOf(const GameObject& body) const;

 private:
  struct State {
    Vec3 lastPos{0.f};
    float heading = 0.f;
    bool seen = false;
    uint64_t frame = 0;
  };
  std::unordered_map<uint64_t, State> bodies_;
  // model node -> its extra world transform this frame
  std::unordered_map<const GameObject*, Mat4> turns_;
  uint64_t frame_ = 0;
};

}  // namespace zv::client
