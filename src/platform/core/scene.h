#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace zv {

class App;
class Scene;

// Something that lives as long as its scene and takes part in the fixed step
// (the physics world is one).
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  // After the components' FixedUpdate, once per fixed step.
  virtual void FixedStep(double dt) {}
  // After the late updates and end-of-frame routines of every frame.
  virtual void FrameEnd() {}
  // Before any object of the scene is removed, so references can be dropped.
  virtual void OnObjectRemoved(GameObject&) {}
};

class Scene {
 public:
  Scene(App& app, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  App& app() const { return app_; }
  const std::string& name() const { return name_; }

  // A new object, active, at the origin, optionally under `parent`.
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Builds an object from the template registered under `templateName` (null if none).
  // `configure` runs after the template is built and before its components wake up.
  GameObject* Instantiate(const std::string& templateName, const Vec3& position = vec3::zero,
                          const Quat& rotation = kIdentity, GameObject* parent = nullptr,
                          const std::function<void(GameObject&)>& configure = {});
  // Removes the object (and its children) at the end of this frame, or after `delay` seconds.
  void Destroy(GameObject* obj, double delay = 0.0);
  void Destroy(Component* c);
  // Removes at once, running OnDisable and OnDestroy now. Not for use inside a physics callback.
  void DestroyImmediate(GameObject* obj);

  GameObject* Find(const std::string& name) const;  // active objects only
  std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag) const;
  GameObject* FindWithTag(const std::string& tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const TypeHit& h : HitsOf<T>()) {
      if (h.component->destroyed()) continue;
      if (!includeInactive && !h.component->gameObject().activeInHierarchy()) continue;
      return static_cast<T*>(h.cast);
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const TypeHit& h : HitsOf<T>()) {
      if (h.component->destroyed()) continue;
      if (!includeInactive && !h.component->gameObject().activeInHierarchy()) continue;
      out.push_back(static_cast<T*>(h.cast));
    }
    return out;
  }
  // The scene's one manager of class T, found on first use and kept (also if inactive).
  template <class T>
  T* Instance() {
    auto& ref = instances_[std::type_index(typeid(T))];
    if (Component* c = ref.get()) return static_cast<T*>(c);
    T* found = FindObjectOfType<T>(true);
    ref.Reset(found);
    return found;
  }

  template <class T>
  T& System() {
    auto key = std::type_index(typeid(T));
    for (auto& [k, sys] : systems_) {
      if (k == key) return static_cast<T&>(*sys);
    }
    systems_.emplace_back(key, std::make_unique<T>(*this));
    return static_cast<T&>(*systems_.back().second);
  }
  template <class T>
  T* FindSystem() const {
    auto key = std::type_index(typeid(T));
    for (auto& [k, sys] : systems_) {
      if (k == key) return static_cast<T*>(sys.get());
    }
    return nullptr;
  }

  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
  std::vector<GameObject*> rootObjects() const;
  size_t componentCount() const;

  // While a construction is open, new components wait to wake up until it closes, so a
  // builder can set their fields first (as a scene file would).
  void BeginConstruction() { ++constructionDepth_; }
  void EndConstruction();

  // The frame, as App::Step runs it.
  void RunStarts();
  void RunUpdates();
  void RunFixedUpdates();
  void RunSystemsFixedStep(double dt);
  void RunLateUpdates();
  void RunSystemsFrameEnd();
  void RunRemovals();
  // Removes every object (scene change or shutdown).
  void Clear();

  // Checks the declared references of every component (of `root`'s subtree only, when
  // given); each one missing is a failed check. Returns how many are missing.
  size_t ValidateReferences(GameObject* root = nullptr);

  // Moves a root object and its subtree to another scene (objects that survive loads).
  void MoveObjectTo(GameObject* obj, Scene& target);

 private:
  friend class GameObject;
  friend class Component;
  void Register(Component* c);
  // Called whenever a component's started, enabled, active or removed state changes.
  void NoteLiveness(const Component& c);
  void QueueStart(Component* c) { pendingStart_.push_back(c); }
  void QueueAwake(Component* c) { pendingAwake_.push_back(c); }
  bool constructing() const { return constructionDepth_ > 0; }
  void MarkForRemoval(GameObject* obj);
  void RemoveNow(GameObject* obj);
  void RemoveComponentNow(Component* c);
  // OnDisable, OnDestroy (if it woke), routines and named calls stopped.
  void Retire(Component* c);
  template <class F>
  void ForEachLive(uint8_t hook, F&& f);

  // The components of one class, in registration order: a class's search casts each
  // component once, when it is first searched after the component arrived.
  struct TypeHit {
    Component* component;
    void* cast;  // the component as the searched class
  };
  struct TypeHits {
    std::vector<TypeHit> hits;
    size_t scanned = 0;  // components_ looked at so far
  };
  template <class T>
  const std::vector<TypeHit>& HitsOf() const {
    TypeHits& h = typeHits_[std::type_index(typeid(T))];
    for (; h.scanned < components_.size(); ++h.scanned) {
      Component* c = components_[h.scanned];
      if (!c) continue;
      if (T* t = dynamic_cast<T*>(c)) h.hits.push_back({c, t});
    }
    return h.hits;
  }
  template <class Dead>
  void ForgetHits(Dead&& dead);
  // Objects by tag, each list in the order of objects_ (GameObject::order_).
  void IndexTag(GameObject* obj);
  void UnindexTag(GameObject* obj);

  App& app_;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // registration order; null where removed
  // Per place in components_: whether its component is started, active and enabled
  // (kLiveSlot), and the per-frame calls it leaves to the defaults (learnt from the first
  // call), so a frame's passes skip the rest without touching them.
  std::vector<uint8_t> slotState_;
  static constexpr uint8_t kLiveSlot = 0x80;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> pendingAwake_;
  std::vector<GameObject*> pendingRemoval_;
  std::vector<Component*> pendingComponentRemoval_;
  struct DelayedRemoval {
    Ref<GameObject> obj;
    int64_t dueNs;
  };
  std::vector<DelayedRemoval> delayedRemovals_;
  std::vector<std::pair<std::type_index, std::unique_ptr<SceneSystem>>> systems_;
  std::unordered_map<std::type_index, Ref<Component>> instances_;
  mutable std::unordered_map<std::type_index, TypeHits> typeHits_;
  std::unordered_map<std::string, std::vector<GameObject*>> tagged_;
  uint64_t nextOrder_ = 0;
  int constructionDepth_ = 0;
  bool clearing_ = false;
};

}  // namespace zv
