#include "platform/core/game_object.h"

#include <algorithm>

#include "platform/core/app.h"
#include "platform/core/scene.h"

namespace zv {

GameObject::GameObject(Scene& scene, std::string name, uint64_t id)
    : scene_(&scene), name_(std::move(name)), id_(id), transform_(*this) {}

GameObject::~GameObject() = default;

App& GameObject::app() const { return scene_->app(); }

void GameObject::SetTag(std::string t) {
  if (t == tag_) return;
  if (!tagIndexed_) {
    tag_ = std::move(t);
    return;
  }
  scene_->UnindexTag(this);
  tag_ = std::move(t);
  scene_->IndexTag(this);
}

void GameObject::SetLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent()) {
    if (!t->gameObject().activeSelf_) return false;
  }
  return true;
}

void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  // Read before the flag changes: under an inactive parent both readings are false, so no callback
  // runs.
  bool was = activeInHierarchy();
  activeSelf_ = active;
  OnHierarchyActiveMaybeChanged(was);
}

void GameObject::OnHierarchyActiveMaybeChanged(bool wasActiveInHierarchy) {
  bool now = activeInHierarchy();
  if (now != wasActiveInHierarchy) ApplyActivation(now);
}

void GameObject::ApplyActivation(bool nowActive) {
  // Index loops: callbacks may add components or children.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyed()) continue;
    if (nowActive) {
      if (!c->awoken_) {
        if (scene_->constructing()) {
          scene_->QueueAwake(c);
          continue;
        }
        c->CallAwake();
      }
      if (c->enabled_) c->CallEnable();
    } else {
      c->CallDisable();
    }
    if (nowActive != activeInHierarchy()) return;  // a callback flipped it back
  }
  // A copy, as callbacks may change the child list during the loop.
  std::vector<Transform*> kids = transform_.children();
  for (Transform* child : kids) {
    GameObject& go = child->gameObject();
    // A child that is itself switched off was inactive before and stays so, with its whole
    // subtree.
    if (go.activeSelf_) go.ApplyActivation(nowActive);
  }
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = this;
  components_.push_back(std::move(c));
  scene_->Register(raw);
  if (!activeInHierarchy()) return;
  if (scene_->constructing()) {
    scene_->QueueAwake(raw);
    return;
  }
  raw->CallAwake();
  // Tested again because Awake may have disabled the component or deactivated the object.
  if (raw->enabled_ && activeInHierarchy()) raw->CallEnable();
}

}  // namespace zv
