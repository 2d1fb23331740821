#pragma once
// A reference to a scene object or component that reads null once the target is gone,
// so late callbacks and stored fields never reach a removed object.
#include <memory>
#include <typeinfo>

namespace zv {

// Stops the program with the type's name: a dereference of an empty or stale Ref is a
// programmer error that would otherwise be a null access somewhere later.
[[noreturn]] void StaleRefUsed(const std::type_info& type);

// Held by everything that can be referenced; expires when its owner is removed.
class LifeToken {
 public:
  LifeToken() : alive_(std::make_shared<char>(0)) {}
  LifeToken(const LifeToken&) : alive_(std::make_shared<char>(0)) {}
  LifeToken& operator=(const LifeToken&) { return *this; }
  void Expire() { alive_.reset(); }
  bool alive() const { return alive_ != nullptr; }
  std::weak_ptr<const void> watch() const { return alive_; }

 private:
  std::shared_ptr<char> alive_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  template <class U>
  Ref(const Ref<U>& other) : ptr_(other.ptr_), token_(other.token_) {}

  void Reset(T* target = nullptr) {
    ptr_ = target;
    token_ = target ? target->lifeToken().watch() : std::weak_ptr<const void>{};
  }
  T* get() const { return ptr_ && !token_.expired() ? ptr_ : nullptr; }
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }

 private:
  template <class U>
  friend class Ref;
  T* Checked() const {
    T* p = get();
    if (!p) [[unlikely]] StaleRefUsed(typeid(T));
    return p;
  }
  T* ptr_ = nullptr;
  std::weak_ptr<const void> token_;
};

}  // namespace zv
