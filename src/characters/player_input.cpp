#include "characters/player_input.h"

#include "platform/core/math.h"
#include "platform/input/input.h"

namespace zv::game {

InputState PlayerInput::Read() const {
  InputState s = script_ ? script_() : app_.Service<Input>().ReadState();
  // Whoever drives, the body only ever sees axes in -1..1.
  s.horizontal = Clamp(FiniteOr(s.horizontal, 0.f), -1.f, 1.f);
  s.vertical = Clamp(FiniteOr(s.vertical, 0.f), -1.f, 1.f);
  return s;
}

}  // namespace zv::game
