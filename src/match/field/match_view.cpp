/*
 * Finds the current match through the shared SceneInstance lookup.
 */
#include "match/field/match_view.h"

#include "platform/core/app.h"

namespace zv::game {

MatchView* MatchView::Instance() { return SceneInstance<MatchView>(); }

}  // namespace zv::game
