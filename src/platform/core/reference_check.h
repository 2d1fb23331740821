#pragma once
// The references a component needs from whoever builds it, declared in
// Component::DeclareReferences and checked once after its scene (or template) is built:
//   void DeclareReferences(ReferenceCheck& refs) const override { refs.Require(ball, "ball"); }
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ref.h"

namespace zv {

class ReferenceCheck {
 public:
  template <class T>
  void Require(const Ref<T>& ref, std::string_view name) {
    if (!ref) missing_.emplace_back(name);
  }
  void Require(const void* ptr, std::string_view name) {
    if (!ptr) missing_.emplace_back(name);
  }
  // A list of references that must all be set (for example one per team).
  template <class Range>
  void RequireEach(const Range& refs, std::string_view name) {
    size_t i = 0;
    for (const auto& r : refs) Require(r, std::string(name) + "[" + std::to_string(i++) + "]");
  }
  const std::vector<std::string>& missing() const { return missing_; }

 private:
  std::vector<std::string> missing_;
};

}  // namespace zv
