#pragma once
// Where the local character's control comes from each step: the devices by default, or
// a script (the headless runner's and the tests' players).
#include <functional>

#include "platform/core/app.h"
#include "platform/input/input_state.h"

namespace zv::game {

class PlayerInput : public AppService {
 public:
  explicit PlayerInput(App& app) : app_(app) {}
  InputState Read() const;
  // Replaces the devices; an empty function gives them back.
  void SetScript(std::function<InputState()> script) { script_ = std::move(script); }

 private:
  App& app_;
  std::function<InputState()> script_;
};

}  // namespace zv::game
