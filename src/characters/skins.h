#pragma once
// A character's looks: child models of which one shows at a time, on players and bots alike.
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/ref.h"

namespace zv::game {

// Shows skins[i] and hides every other; false, with nothing changed, when i names none.
bool ShowSkin(const std::vector<Ref<GameObject>>& skins, int i);

}  // namespace zv::game
