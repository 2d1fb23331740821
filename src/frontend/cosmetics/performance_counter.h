#pragma once
// The frame-time overlay: a smoothed frame time and its rate, top left, in cyan.
#include <string>

#include "platform/core/component.h"

namespace zv::game {

class PerformanceCounter : public Component {
 public:
  float deltaTime = 0.f;

  // "16.7 ms (60 fps)".
  std::string Text() const;

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace zv::game
