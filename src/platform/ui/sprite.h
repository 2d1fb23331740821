#pragma once
// A picture by name; the client's art registry turns the name into pixels.
#include <string>

#include "platform/core/math.h"

namespace zv::ui {

struct Sprite {
  std::string name;
  Vec2 size{0.f, 0.f};  // pixels of the source picture; 0 when unknown

  bool empty() const { return name.empty(); }
  bool operator==(const Sprite&) const = default;
};

}  // namespace zv::ui
