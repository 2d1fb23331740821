#pragma once
// Vectors and rotations for the whole game: y up, +z forward, +x right.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace zv {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

namespace vec3 {
inline constexpr Vec3 zero{0.f, 0.f, 0.f};
inline constexpr Vec3 one{1.f, 1.f, 1.f};
inline constexpr Vec3 up{0.f, 1.f, 0.f};
inline constexpr Vec3 down{0.f, -1.f, 0.f};
inline constexpr Vec3 forward{0.f, 0.f, 1.f};
inline constexpr Vec3 back{0.f, 0.f, -1.f};
inline constexpr Vec3 right{1.f, 0.f, 0.f};
inline constexpr Vec3 left{-1.f, 0.f, 0.f};
}  // namespace vec3

inline const Quat kIdentity{1.f, 0.f, 0.f, 0.f};

// Rotation whose +z axis points along `forward` and whose +y is as close to `up` as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = vec3::up);
// Rotation from angles in degrees, applied z first, then x, then y.
Quat Euler(float x, float y, float z);
inline Quat Euler(const Vec3& e) { return Euler(e.x, e.y, e.z); }
// Angles in degrees (each in [0, 360)) that Euler() turns back into `q`.
Vec3 ToEuler(const Quat& q);
Quat AngleAxis(float degrees, const Vec3& axis);

float Distance(const Vec3& a, const Vec3& b);
float Magnitude(const Vec3& v);
float SqrMagnitude(const Vec3& v);
// Unit vector, or zero for a (near) zero vector rather than NaN.
Vec3 Normalized(const Vec3& v);
float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
// Unsigned angle in degrees between two directions.
float Angle(const Vec3& from, const Vec3& to);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat Lerp(const Quat& a, const Quat& b, float t);
float Lerp(float a, float b, float t);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
Vec3 ClampMagnitude(const Vec3& v, float maxLength);
float Clamp(float v, float lo, float hi);
float Clamp01(float v);
float AngleBetween(const Quat& a, const Quat& b);

// No component NaN or infinite: one such value spreads through every sum it joins.
bool IsFinite(float v);
bool IsFinite(const Vec2& v);
bool IsFinite(const Vec3& v);
bool IsFinite(const Quat& q);
// `v`, or `fallback` when `v` is NaN or infinite.
float FiniteOr(float v, float fallback);

}  // namespace zv
