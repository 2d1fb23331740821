#include "characters/skins.h"

namespace zv::game {

bool ShowSkin(const std::vector<Ref<GameObject>>& skins, int i) {
  if (i < 0 || i >= static_cast<int>(skins.size())) return false;
  // every other one hidden: a second choice must not leave the first model showing too
  for (size_t s = 0; s < skins.size(); ++s) {
    if (GameObject* skin = skins[s].get()) skin->SetActive(static_cast<int>(s) == i);
  }
  return true;
}

}  // namespace zv::game
