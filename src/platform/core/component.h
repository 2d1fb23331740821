#pragma once
#include <functional>
#include <string>

#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace zv {

class App;
class GameObject;
class Scene;
class Transform;
class Collider;
class ReferenceCheck;
struct Collision;

// A behaviour attached to a scene object. The scene calls, in this order of a life:
// Awake (when the object is first active), OnEnable, Start (before the first update),
// Update / FixedUpdate / LateUpdate while active and enabled, OnDisable, OnDestroy.
class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Scene& scene() const;
  App& app() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool destroyed() const { return destroyed_; }
  const LifeToken& lifeToken() const { return token_; }

  template <class T>
  T* GetComponent() const;

  // Routines run until they end, are stopped, or this component is disabled, its
  // object deactivated or removed.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId& id);
  void StopAllRoutines();
  bool IsRunning(RoutineId id) const;

  // Named calls; they outlive disabling but not removal.
  void Invoke(std::string name, double delay, std::function<void()> fn);
  void InvokeRepeating(std::string name, double delay, double rate, std::function<void()> fn);
  void CancelInvoke(const std::string& name);
  void CancelInvoke();
  bool IsInvoking(const std::string& name) const;
  bool IsInvoking() const;

 protected:
  virtual void Awake() {}
  virtual void Start() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDestroy() {}

 public:
  // Physics notifications, delivered after each fixed step.
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}

  // The references a builder must set; checked once when the scene or template is built.
  virtual void DeclareReferences(ReferenceCheck&) const {}

 private:
  friend class GameObject;
  friend class Scene;
  void CallAwake();
  void CallEnable();
  void CallDisable();

  GameObject* owner_ = nullptr;
  LifeToken token_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool onEnableCalled_ = false;  // between OnEnable and OnDisable
  bool started_ = false;
  bool destroyed_ = false;
};

}  // namespace zv

// Component::GetComponent needs the whole GameObject.
#include "platform/core/game_object.h"
