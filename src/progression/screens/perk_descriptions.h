#pragma once
// What each perk does, in the interface's rich text, for the perk screen.
#include <string>

#include "common/weapons.h"

namespace zv::game {

// The description of perk `index`; "Description String" outside 0 to 23.
std::string GetDescription(int index);

}  // namespace zv::game
