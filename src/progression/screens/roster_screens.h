#pragma once
// Builds the menu's roster ("Characters") and perk loadout ("Perks") screens, the
// character display on the main screen and the main screen's video and share buttons,
// and points the ads glue's toasts and balance updates at the menu.
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/scene.h"

namespace zv::ui {
class Text;
}

namespace zv::game {

class CharacterSelection;

struct RosterPlaces {
  GameObject* canvas = nullptr;
  GameObject* mainScreen = nullptr;  // holds "CharactersButton" and "PerksButton"
  std::vector<Ref<ui::Text>> xpTexts, diamondTexts;
};

CharacterSelection* BuildRosterScreens(Scene& s, const RosterPlaces& places);

}  // namespace zv::game
