/*
 * Asks the script on every call while one is set, otherwise the devices.
 */
#include "characters/player_input.h"

#include "platform/input/input.h"

namespace zv::game {

InputState PlayerInput::Read() const {
  if (script_) return script_();
  return app_.Service<Input>().ReadState();
}

}  // namespace zv::game
