#pragma once
#include <vector>

#include "platform/core/math.h"

namespace zv {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
  Vec3 point{0.f};
  Vec3 normal{0.f};  // points from the other collider towards this one
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
  float separation = 0.f;  // negative while the two overlap
};

// What a component hears of a contact; `collider` and its relatives are the other side.
struct Collision {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the other side's body, null for a static collider
  GameObject* gameObject = nullptr;
  Transform* transform = nullptr;
  Vec3 relativeVelocity{0.f};  // the other side's velocity minus this side's, before the step
  Vec3 impulse{0.f};           // total the solver applied to this side during the step
  std::vector<ContactPoint> contacts;  // empty on exit

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int i) const { return contacts.at(static_cast<size_t>(i)); }
};

}  // namespace zv
