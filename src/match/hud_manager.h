#pragma once
// Markers over the camera picture for chosen objects. The match hands it the local
// character; the markers themselves come with the target indicators.
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv::game {

class HUDManager : public Component {
 public:
  static HUDManager* Instance();
  Ref<GameObject> LocalPlayer;
};

}  // namespace zv::game
