#pragma once
// What drives one character for one step, whoever decides it: a human through the
// keyboard and touch controls, a bot, a scripted test player or a replay.
namespace zv {

struct InputState {
  float horizontal = 0.f;  // -1 left .. 1 right
  float vertical = 0.f;    // -1 back .. 1 forward
  bool jump = false;       // "Fire1" held
  bool dodge = false;      // "Fire2" held
};

}  // namespace zv
