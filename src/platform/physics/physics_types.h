#pragma once
#include <cstdint>

namespace zv {

// How AddForce / AddTorque values are read.
enum class ForceMode : uint8_t {
  Force,           // newtons, over one step: dv = F / m * dt
  Acceleration,    // m/s², over one step, mass ignored: dv = a * dt
  Impulse,         // N·s, at once: dv = J / m
  VelocityChange,  // m/s, at once, mass ignored: dv = v
};

enum class CollisionDetectionMode : uint8_t { Discrete, Continuous, ContinuousDynamic, ContinuousSpeculative };

// Axes a body may not move or turn along (world axes); flags combine.
namespace RigidbodyConstraints {
inline constexpr uint32_t None = 0;
inline constexpr uint32_t FreezePositionX = 1u << 1;
inline constexpr uint32_t FreezePositionY = 1u << 2;
inline constexpr uint32_t FreezePositionZ = 1u << 3;
inline constexpr uint32_t FreezeRotationX = 1u << 4;
inline constexpr uint32_t FreezeRotationY = 1u << 5;
inline constexpr uint32_t FreezeRotationZ = 1u << 6;
inline constexpr uint32_t FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
inline constexpr uint32_t FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
inline constexpr uint32_t FreezeAll = FreezePosition | FreezeRotation;
}  // namespace RigidbodyConstraints

// Surface values of a collider. Two touching surfaces use the average of each value.
struct PhysicMaterial {
  float friction = 0.6f;
  float bounciness = 0.f;  // 0 = no bounce, 1 = no loss
};

// Whether queries report trigger volumes.
enum class QueryTriggers : uint8_t { Collide, Ignore };

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

}  // namespace zv
