#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace zv {

class GameObject;

// Position, rotation and scale of a scene object, relative to its parent.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }

  Vec3 position() const;
  void SetPosition(const Vec3& p);
  Quat rotation() const;
  void SetRotation(const Quat& q);
  void SetPositionAndRotation(const Vec3& p, const Quat& q);
  Vec3 eulerAngles() const { return ToEuler(rotation()); }
  void SetEulerAngles(const Vec3& e) { SetRotation(Euler(e)); }
  Vec3 lossyScale() const;

  const Vec3& localPosition() const { return localPosition_; }
  void SetLocalPosition(const Vec3& p);
  const Quat& localRotation() const { return localRotation_; }
  void SetLocalRotation(const Quat& q);
  Vec3 localEulerAngles() const { return ToEuler(localRotation_); }
  void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Euler(e)); }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalScale(const Vec3& s);

  Vec3 forward() const { return rotation() * vec3::forward; }
  Vec3 right() const { return rotation() * vec3::right; }
  Vec3 up() const { return rotation() * vec3::up; }
  void SetForward(const Vec3& f) { SetRotation(LookRotation(f, vec3::up)); }

  void LookAt(const Vec3& target, const Vec3& worldUp = vec3::up);
  void LookAt(const Transform& target, const Vec3& worldUp = vec3::up) { LookAt(target.position(), worldUp); }
  // Rotates by euler degrees, about local axes (selfSpace) or world axes.
  void Rotate(const Vec3& eulerDegrees, bool selfSpace = true);
  void Translate(const Vec3& delta, bool selfSpace = true);

  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }
  Mat4 localToWorldMatrix() const;

  Transform* parent() const { return parent_; }
  // worldPositionStays keeps the world pose; otherwise the local values are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<size_t>(i)); }
  // A direct child by name, or a path of names below it ("Body/Head").
  Transform* Find(const std::string& childName) const;
  Transform* root();
  bool IsChildOf(const Transform& other) const;

  // Order among siblings; the last sibling draws on top in the interface.
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();

  // Bumps on every change of this transform or an ancestor's placement of it, so that
  // physics can tell a game-code move from its own write-back.
  uint64_t version() const;

 private:
  friend class GameObject;
  friend class Scene;
  void Touch();
  void DetachFromParent();

  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0.f};
  Quat localRotation_{1.f, 0.f, 0.f, 0.f};
  Vec3 localScale_{1.f};
  uint64_t version_ = 1;
};

}  // namespace zv
