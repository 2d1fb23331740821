#pragma once
#include <SDL2/SDL_scancode.h>

#include "platform/input/key.h"

namespace zv::client {

// The game's key for a physical key position; Key::None for keys it does not use.
Key KeyFromScancode(SDL_Scancode sc);

}  // namespace zv::client
