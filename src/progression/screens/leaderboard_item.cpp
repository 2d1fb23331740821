/*
 * Switches a leaderboard row between a medal badge and a written place.
 */
#include "progression/screens/leaderboard_item.h"

#include "platform/core/game_object.h"
#include "platform/ui/text.h"

namespace zv::game {

namespace {
void Show(Ref<GameObject>& badge, bool on) {
  if (GameObject* b = badge.get()) b->SetActive(on);
}
}  // namespace

void LeaderboardItem::Ranks(int i) {
  Show(rank1, i == 1);
  Show(rank2, i == 2);
  Show(rank3, i == 3);
  if (ui::Text* t = rankText.get()) {
    // Hidden for places 1 to 3, where a badge stands in the same spot: 2 shows only rank2, 4 only
    // the number.
    t->gameObject().SetActive(i < 1 || i > 3);
    t->text = std::to_string(i);
  }
}

void LeaderboardItem::ShowPlaceText(const std::string& place) {
  Show(rank1, false);
  Show(rank2, false);
  Show(rank3, false);
  if (ui::Text* t = rankText.get()) {
    t->gameObject().SetActive(true);
    t->text = place;
  }
}

}  // namespace zv::game
