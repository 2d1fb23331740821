/*
 * Places scene objects in a parent/child tree. Each node stores position, rotation and scale
 * relative to its parent, and world values are computed on demand by recursing through parent_, so
 * nothing cached can go stale. World setters convert into the parent's space and pass through the
 * local setters, which bump version_. SetParent relinks nodes and keeps parent_ and the parent's
 * children_ in step.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <string>

#include "platform/core/game_object.h"

namespace zv {

Vec3 Transform::position() const {
  // The parent's TransformPoint applies the scale, rotation and offset of the whole chain: under a
  // parent at x=1 with scale 2, a local x of 3 gives 7.
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vec3& p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Quat Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(const Quat& q) {
  // World rotation is parent * local, so the local one is inverse(parent) * world.
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}

Vec3 Transform::lossyScale() const {
  // Multiplies scales per axis and ignores rotation, so a rotated child under an unevenly scaled
  // parent gets an approximation.
  return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  Touch();
}

void Transform::SetLocalRotation(const Quat& q) {
  // Normalising keeps rounding errors from building up over repeated rotations.
  localRotation_ = glm::normalize(q);
  Touch();
}

void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  Touch();
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
  Vec3 dir = target - position();
  // A target within about 1e-6 units gives no usable direction, so the rotation stays as it is.
  if (SqrMagnitude(dir) < 1e-12f) return;
  SetRotation(LookRotation(dir, worldUp));
}

void Transform::Rotate(const Vec3& eulerDegrees, bool selfSpace) {
  Quat delta = Euler(eulerDegrees);
  // The right-hand factor applies first: delta on the right turns about the object's own axes, on
  // the left about the world's.
  SetRotation(selfSpace ? rotation() * delta : delta * rotation());
}

void Transform::Translate(const Vec3& delta, bool selfSpace) {
  SetPosition(position() + (selfSpace ? TransformDirection(delta) : delta));
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  Vec3 p = localPosition_ + localRotation_ * (localScale_ * local);
  return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  // Undoes TransformPoint in reverse, outermost ancestor first, then offset, rotation and scale.
  Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  Vec3 unrotated = glm::inverse(localRotation_) * (p - localPosition_);
  // An axis with zero scale has no inverse; it yields 0 instead of infinity.
  auto safeDiv = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
  return {safeDiv(unrotated.x, localScale_.x), safeDiv(unrotated.y, localScale_.y),
          safeDiv(unrotated.z, localScale_.z)};
}

Mat4 Transform::localToWorldMatrix() const {
  Mat4 local = glm::translate(Mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
               glm::scale(Mat4(1.f), localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  for (Transform* p = parent; p; p = p->parent_) {
    if (p == this) return;  // would make a cycle
  }
  // These values are computed through parent_, so they must be read before the link changes.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  Vec3 worldScale = lossyScale();
  bool wasActive = owner_.activeInHierarchy();
  DetachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    // A world scale of 2 under a parent of scale 4 becomes a local 0.5.
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.f);
    auto safeDiv = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
    localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
  }
  Touch();
  owner_.OnHierarchyActiveMaybeChanged(wasActive);
}

Transform* Transform::Find(const std::string& childName) const {
  // "Body/Head" walks down a child at a time, as animation tracks name their targets.
  const size_t slash = childName.find('/');
  const std::string first = childName.substr(0, slash);
  for (Transform* c : children_) {
    if (c->owner_.name() != first) continue;
    if (slash == std::string::npos) return c;
    // If this child lacks the rest of the path, the search goes on to later siblings of the same
    // name.
    if (Transform* deeper = c->Find(childName.substr(slash + 1))) return deeper;
  }
  return nullptr;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform& other) const {
  // Starts at this node, so a transform counts as a child of itself.
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &other) return true;
  }
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // The index counts positions after removal: moving A to 1 in A, B, C gives B, A, C.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

// The oversized index is clamped to the end of the list.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

uint64_t Transform::version() const {
  uint64_t v = version_;
  // Summing the chain lets an ancestor's change show here without visiting its descendants.
  for (const Transform* p = parent_; p; p = p->parent_) v += p->version_;
  return v;
}

void Transform::Touch() { ++version_; }

}  // namespace zv
