#pragma once
// Where the markers' name labels go on screen: each stays above its marker unless it
// would run into another label or into the scoreboard, and then it moves down just
// clear of it.
#include <vector>

#include "platform/ui/rect.h"

namespace zv::game {

// The boxes moved apart, in the order given; `keepOut` (the scoreboard) is kept clear too.
std::vector<ui::Rect> SpreadLabels(const std::vector<ui::Rect>& boxes, const ui::Rect& keepOut);

}  // namespace zv::game
