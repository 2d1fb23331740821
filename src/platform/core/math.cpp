#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {
constexpr float kEpsilon = 1e-6f;

// fmod keeps the sign of its input, so -90 stays -90 and then becomes 270. Results within 1e-4 of
// 360 snap to 0, so a tiny negative angle does not read as a full turn.
float Wrap360(float deg) {
  float r = std::fmod(deg, 360.f);
  if (r < 0.f) r += 360.f;
  if (r >= 360.f - 1e-4f) r = 0.f;
  return r;
}
}  // namespace

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = Normalized(forward);
  if (SqrMagnitude(f) < kEpsilon) return kIdentity;
  // With forward = +z and up = +y this gives +x, and f x r below gives +y back.
  Vec3 r = glm::cross(up, f);
  if (SqrMagnitude(r) < kEpsilon) {
    // forward parallel to up: pick any right vector perpendicular to forward
    r = glm::cross(std::abs(f.y) < 0.99f ? vec3::up : vec3::forward, f);
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);  // columns: x, y, z axes
  return glm::normalize(glm::quat_cast(m));
}

Quat AngleAxis(float degrees, const Vec3& axis) {
  return glm::angleAxis(glm::radians(degrees), Normalized(axis));
}

Quat Euler(float x, float y, float z) {
  return AngleAxis(y, vec3::up) * AngleAxis(x, vec3::right) * AngleAxis(z, vec3::forward);
}

Vec3 ToEuler(const Quat& qIn) {
  Quat q = glm::normalize(qIn);
  // Decompose R = Ry * Rx * Rz.
  glm::mat3 m = glm::mat3_cast(q);
  // m[col][row]; element (row 1, col 2) = -sin(x)
  float sx = -m[2][1];
  // Rounding can push the entry just past 1, where asin returns NaN.
  sx = Clamp(sx, -1.f, 1.f);
  float x = std::asin(sx);
  float y, z;
  // The four entries read here all carry a factor cos(x), which nearly vanishes within about 0.8
  // degrees of x = ±90.
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // gimbal lock: fold z into y
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }
float Magnitude(const Vec3& v) { return glm::length(v); }
float SqrMagnitude(const Vec3& v) { return glm::dot(v, v); }
Vec3 Normalized(const Vec3& v) {
  float len = glm::length(v);
  return len > 1e-5f ? v / len : vec3::zero;
}
float Dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }
Vec3 Cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }

float Angle(const Vec3& from, const Vec3& to) {
  float denom = std::sqrt(SqrMagnitude(from) * SqrMagnitude(to));
  if (denom < 1e-15f) return 0.f;
  float c = Clamp(glm::dot(from, to) / denom, -1.f, 1.f);
  return glm::degrees(std::acos(c));
}

Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::normalize(glm::slerp(a, b, Clamp01(t))); }
Quat Lerp(const Quat& a, const Quat& b, float t) {
  t = Clamp01(t);
  // b and -b are the same rotation; flipping the sign takes the shorter way round.
  Quat bb = glm::dot(a, b) < 0.f ? -b : b;
  return glm::normalize(Quat(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                             a.z + (bb.z - a.z) * t));
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  Vec3 d = target - current;
  float dist = glm::length(d);
  // Landing exactly on target prevents overshoot: from 0 to 10 in steps of 3 gives 3, 6, 9, 10.
  if (dist <= maxDelta || dist < kEpsilon) return target;
  return current + d / dist * maxDelta;
}

float AngleBetween(const Quat& a, const Quat& b) {
  // The absolute value treats q and -q as equal, which keeps the result within 0 to 180.
  float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
  return glm::degrees(2.f * std::acos(d));
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = AngleBetween(from, to);
  if (angle < 1e-4f) return to;
  // 90 degrees apart with 30 allowed gives t = 1/3.
  return Slerp(from, to, std::min(1.f, maxDegrees / angle));
}

Vec3 ClampMagnitude(const Vec3& v, float maxLength) {
  float len = glm::length(v);
  return len > maxLength && len > 0.f ? v / len * maxLength : v;
}

// The upper bound is applied last, so hi wins if lo > hi.
float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }

bool IsFinite(float v) { return std::isfinite(v); }
bool IsFinite(const Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool IsFinite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFinite(const Quat& q) {
  return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}
float FiniteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace zv
