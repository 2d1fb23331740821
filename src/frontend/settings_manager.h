#pragma once
// The match's pause-panel copy of the device settings; each change plays the selector sound.
#include "frontend/settings_panel.h"

namespace zv::game {

class SettingsManager : public SettingsPanel {
 public:
  static SettingsManager* Instance();
  Ref<GameObject> pausePanel;

 protected:
  void BeforeChange() override;
};

// The settings rows of the pause panel, wired to a SettingsManager on `pausePanel`.
void BuildPauseSettings(Scene& scene, GameObject& pausePanel);

}  // namespace zv::game
